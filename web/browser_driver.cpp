// The intro in a web page: the picture's driver on the browser's frame callback. The page's
// script calls in here once at start-up and once for every frame. The music plays in the
// page's audio worklet from a WebAssembly module of the engine alone (audio_engine.cpp), whose
// Player is the one advanced; its order position comes back here, into the picture's Player,
// which the picture reads once per frame as on the desktop. Where no worklet is to be had the
// page renders the music on its own thread from a second Player of this module, and hands
// the picture the order position of the music being heard in the same way.
//
// The page's test mode drives the same picture offline, on intro-capture's clock: frame n at
// n / 60 s, with the music rendered up to that time before it is composed.
#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "assets/release.h"
#include "fixed_function.h"
#include "player/player.h"
#include "scene/scene.h"

std::atomic<Player*> active_player{nullptr};

namespace {

// The most frames of sound rendered at a time: the pieces the page renders when it plays the
// music from here, and the steps of the offline music.
constexpr uint32_t AUDIO_BLOCK_FRAMES = RENDER_BLOCK_FRAMES;
// The still shown until the viewer starts the intro: its first scene, the welcome page typed
// out and the object come to rest.
constexpr uint64_t PREVIEW_FRAME = 3 * DEFAULT_FPS - 1;

struct BrowserIntro {
    bool offline;       // frames on the offline clock, music rendered by the driver
    bool previewing;    // composing the still shown before the start: no music
    bool playing;       // the music plays from the first frame on
    double start_ms;    // the start, on the page's clock
    double frame_ms;    // the frame being composed, on the page's clock
    OfflineClock clock; // offline: the frame being composed and the music rendered so far
    float block[2 * AUDIO_BLOCK_FRAMES];
    uint8_t* pixels; // the last picture read back, RGBA, bottom row first
    Player* music;   // live: the Player the page renders when it has no audio worklet
};

BrowserIntro intro;

// The picture's state before its first frame, which the still shown before the start and
// every start after the end go back to.
SceneSnapshot fresh_scene;

// Frame n on the offline clock: after the music up to its time, unless the frame belongs to
// the still shown before the start, which has none.
void offline_frame_to(uint64_t n)
{
    if (intro.previewing)
        intro.clock.frame = n;
    else
        offline_clock_to(intro.clock, n);
}

// The frames before the last one are advanced without being drawn: only the last is shown.
void compose_offline_frames(uint64_t from, uint64_t to)
{
    for (uint64_t n = from; n < to; n++) {
        offline_frame_to(n);
        advance_frame();
    }
    offline_frame_to(to);
    compose_frame();
}

void show_preview()
{
    intro.previewing = true;
    intro.offline = true;
    compose_offline_frames(0, PREVIEW_FRAME);
    intro.offline = false;
    intro.previewing = false;
    intro.clock.frame = 0;
    restore_scene_state(fresh_scene);
}

// Loads the built-in module into a started Player for the picture, which offline is also
// the music's; live it only carries the order position of the music heard. Returns false
// when it cannot be loaded.
bool start_music()
{
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr) return false;
    start_playback(*loaded.player);
    publish_player(loaded.player);
    intro.clock = {loaded.player, DEFAULT_FPS, 0, 0};
    return true;
}

} // namespace

// The picture's driver.

float driver_time()
{
    if (intro.offline) return offline_time(intro.clock);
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
    // The picture needs WebGL 1 alone: enabling every extension the browser offers, as the
    // default does, costs tens of milliseconds before the first scene in some browsers.
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#picture", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return 1;
    intro.offline = offline != 0;
    init_fixed_function(intro.offline);

    start_scene();
    if (!start_music()) return 2;
    fresh_scene = save_scene_state();
    if (!intro.offline) show_preview();
    return 0;
}

// After the end, the intro is made ready to start again from its first frame: the picture's
// state from before that frame, and the song from its start in a Player of its own. Returns 0,
// or 2 when the built-in module cannot be loaded.
EMSCRIPTEN_KEEPALIVE int web_restart()
{
    Player* shown = active_player.exchange(nullptr, std::memory_order_acq_rel);
    intro.playing = false;
    restore_scene_state(fresh_scene);
    if (shown != nullptr) free_player(shown);
    if (intro.music != nullptr) free_player(intro.music);
    intro.music = nullptr;
    return start_music() ? 0 : 2;
}

// The intro starts: its clock counts from this time, in milliseconds of the times that
// web_frame is given.
EMSCRIPTEN_KEEPALIVE void web_begin(double start_ms)
{
    intro.start_ms = start_ms;
}

// One frame of the live intro, at the time of the music heard that the page gives it, in
// milliseconds.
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

// Where the music being heard is: the picture reads it from here once per frame.
EMSCRIPTEN_KEEPALIVE void web_set_order_position(uint32_t position)
{
    if (scene.scene_player != nullptr)
        store_order_position(*scene.scene_player, static_cast<uint16_t>(position));
}

// Without an audio worklet the page renders the music from here, from a Player of its own,
// loaded when the page takes that path. Returns 0, or 2 when the built-in module cannot be
// loaded.
EMSCRIPTEN_KEEPALIVE int web_load_music()
{
    if (intro.music != nullptr) return 0;
    LoadResult music = load_builtin_module();
    if (music.player == nullptr) return 2;
    start_playback(*music.player);
    intro.music = music.player;
    return 0;
}

// The next `frames` frames of that Player, interleaved left and right, or null while the
// music does not play.
EMSCRIPTEN_KEEPALIVE float* web_render_audio(uint32_t frames)
{
    if (!intro.playing || intro.music == nullptr || frames > AUDIO_BLOCK_FRAMES) return nullptr;
    render_frames(*intro.music, intro.block, frames);
    return intro.block;
}

// The order position of the music rendered so far by web_render_audio.
EMSCRIPTEN_KEEPALIVE uint32_t web_music_order_position()
{
    return intro.music != nullptr ? load_order_position(*intro.music) : 0;
}

// Waits until the GL work of the frame just composed is done, for the page's measurements:
// reading back a pixel waits for the drawing, where a browser may return from glFinish at once.
EMSCRIPTEN_KEEPALIVE void web_finish()
{
    uint8_t pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// Test mode: the still at `seconds` as intro-capture --still finds it, the frame at or just
// before that time on the offline clock: every frame before it advanced, only it composed.
EMSCRIPTEN_KEEPALIVE void web_offline_at(double seconds)
{
    const uint64_t n = frame_at(seconds, DEFAULT_FPS);
    const uint64_t next = scene.started ? intro.clock.frame + 1 : 0;
    if (n >= next) compose_offline_frames(next, n);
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
