// The intro in a web page: the picture's driver on the browser's frame callback. The page's
// script calls in here once at start-up and once for every frame. The music plays in the
// page's audio worklet from a WebAssembly module of the engine alone (audio_engine.cpp), whose
// Player is the one advanced; its order position comes back here, into the picture's Player,
// which the picture reads once per frame as on the desktop. Where no worklet is to be had the
// page plays this module's own Player instead, a block at a time as Web Audio asks.
//
// The page's test mode drives the same picture offline, as intro-capture does: frame n at
// n / 60 s, with the music rendered up to that time before it is composed.
#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/release.h"
#include "fixed_function.h"
#include "player/player.h"
#include "scene/scene.h"

std::atomic<Player*> active_player{nullptr};

namespace {

// Frames of sound rendered at a time: the blocks the page asks Web Audio for when it plays
// the music from here, and the steps of the offline music.
constexpr uint32_t AUDIO_BLOCK_FRAMES = RENDER_BLOCK_FRAMES;
constexpr uint32_t OFFLINE_FPS = 60;
// The still shown until the viewer starts the intro: its first scene, the welcome page typed
// out and the object come to rest.
constexpr uint64_t PREVIEW_FRAMES = 3 * OFFLINE_FPS;

struct BrowserIntro {
    bool offline;          // frames at n / 60 s, music rendered by the driver
    bool previewing;       // composing the still shown before the start: no music
    bool playing;          // the music plays from the first frame on
    double start_ms;       // the start, on the page's clock
    double frame_ms;       // the frame being composed, on the page's clock
    uint64_t frame;        // offline: the frame being composed
    uint64_t music_frames; // offline: audio frames rendered so far
    float block[2 * AUDIO_BLOCK_FRAMES];
    uint8_t* pixels; // the last picture read back, RGBA, bottom row first
};

BrowserIntro intro;

// The picture's own state, kept while the still is composed and put back after, so that the
// intro's first frame is the one a fresh start draws.
struct SceneSnapshot {
    FrameClock clock;
    SceneState scene;
    TextPageState page;
    ScrollerState scroller;
    StarfieldState stars;
    ObjectState object;
    Mesh mesh;
};

void save_scene(SceneSnapshot& snapshot)
{
    snapshot = {frame_clock, scene, text_page, scroller, starfield, object, {}};
    if (object.scene_mesh != nullptr) snapshot.mesh = *object.scene_mesh;
}

void restore_scene(const SceneSnapshot& snapshot)
{
    frame_clock = snapshot.clock;
    scene = snapshot.scene;
    text_page = snapshot.page;
    scroller = snapshot.scroller;
    starfield = snapshot.stars;
    object = snapshot.object;
    if (object.scene_mesh != nullptr) *object.scene_mesh = snapshot.mesh;
}

void render_music_until(uint64_t frames)
{
    Player& player = *active_player.load(std::memory_order_acquire);
    while (intro.music_frames < frames) {
        const auto count = static_cast<uint32_t>(
            std::min<uint64_t>(frames - intro.music_frames, AUDIO_BLOCK_FRAMES));
        render_frames(player, intro.block, count);
        intro.music_frames += count;
    }
}

void compose_offline_frame(uint64_t n)
{
    if (!intro.previewing) render_music_until(music_frames_before(n, OFFLINE_FPS));
    intro.frame = n;
    compose_frame();
}

void show_preview()
{
    SceneSnapshot snapshot;
    save_scene(snapshot);
    intro.previewing = true;
    intro.offline = true;
    for (uint64_t n = 0; n < PREVIEW_FRAMES; n++)
        compose_offline_frame(n);
    intro.offline = false;
    intro.previewing = false;
    intro.frame = 0;
    restore_scene(snapshot);
}

} // namespace

// The picture's driver.

float driver_time()
{
    if (intro.offline) return frame_time(intro.frame, OFFLINE_FPS);
    return static_cast<float>(std::max(0.0, intro.frame_ms - intro.start_ms) / 1000.0);
}

bool sound_stream_is_playing()
{
    return intro.playing;
}

// The music starts: the page tells its worklet to play, or from here on renders every block
// Web Audio asks for with this module's Player.
void sound_stream_start()
{
    if (!intro.previewing) intro.playing = true;
}

void font_texture_failed()
{
    EM_ASM(intro_page.fail("The font cannot be made, so the intro cannot show its text."));
    emscripten_force_exit(1);
}

extern "C" {

// Start-up in the intro's order, from its GL context on. Returns 0, or 1 when the page has no
// WebGL, or 2 when the built-in module cannot be loaded.
EMSCRIPTEN_KEEPALIVE int web_start_up(int offline)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.majorVersion = 1;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#picture", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return 1;
    init_fixed_function();

    // The window's title is the page's.
    EM_ASM({ document.title = UTF8ToString($0); }, WINDOW_TITLE);

    start_scene();
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr) return 2;
    start_playback(*loaded.player);
    publish_player(loaded.player);

    intro.offline = offline != 0;
    if (!intro.offline) show_preview();
    return 0;
}

// The intro starts: its clock counts from this time on the page's clock, in milliseconds.
EMSCRIPTEN_KEEPALIVE void web_begin(double start_ms)
{
    intro.start_ms = start_ms;
}

// One frame of the live intro, at the frame callback's time.
EMSCRIPTEN_KEEPALIVE void web_frame(double now_ms)
{
    intro.frame_ms = now_ms;
    compose_frame();
}

// Whether the intro's first frame has asked for the music to start.
EMSCRIPTEN_KEEPALIVE int web_sound_requested()
{
    return intro.playing ? 1 : 0;
}

// Where the music is, when the Player that plays it runs in the page's audio worklet: the
// picture reads it from here once per frame.
EMSCRIPTEN_KEEPALIVE void web_set_order_position(uint32_t position)
{
    if (scene.scene_player != nullptr)
        store_order_position(*scene.scene_player, static_cast<uint16_t>(position));
}

// Without an audio worklet the page plays the music from here: the next block of sound,
// interleaved left and right, or null while the music does not play (the page then hands
// Web Audio silence).
EMSCRIPTEN_KEEPALIVE float* web_render_audio(uint32_t frames)
{
    Player* player = active_player.load(std::memory_order_acquire);
    if (!intro.playing || player == nullptr || frames > AUDIO_BLOCK_FRAMES) return nullptr;
    render_frames(*player, intro.block, frames);
    return intro.block;
}

EMSCRIPTEN_KEEPALIVE uint32_t web_audio_block_frames()
{
    return AUDIO_BLOCK_FRAMES;
}

// Waits until the GL work of the frame just composed is done, for the page's measurements:
// reading back a pixel waits for the drawing, where a browser may return from glFinish at once.
EMSCRIPTEN_KEEPALIVE void web_finish()
{
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// Test mode: composes every frame up to frame n, as intro-capture does for a still.
EMSCRIPTEN_KEEPALIVE void web_offline_until(uint32_t n)
{
    for (uint64_t k = intro.frame == 0 && !scene.started ? 0 : intro.frame + 1; k <= n; k++)
        compose_offline_frame(k);
}

// The picture just composed, RGBA, bottom row first.
EMSCRIPTEN_KEEPALIVE uint8_t* web_read_pixels()
{
    if (intro.pixels == nullptr)
        intro.pixels = static_cast<uint8_t*>(std::malloc(4 * WINDOW_WIDTH * WINDOW_HEIGHT));
    if (intro.pixels == nullptr) return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, intro.pixels);
    return intro.pixels;
}

} // extern "C"
