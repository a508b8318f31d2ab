// The intro driven offline: the picture's driver with a frame clock that reads n / fps and a
// player that has rendered exactly the music up to that time, so that frame n shows what the
// live intro shows n / fps seconds after its first frame.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets/release.h"
#include "intro_capture.h"
#include "module/module.h"
#include "player/player.h"
#include "scene/scene.h"

OfflineIntro offline;
std::atomic<Player*> active_player{nullptr};

// The picture's driver.

float driver_time()
{
    // As the live clock: a double of seconds, narrowed to float once per frame.
    return static_cast<float>(static_cast<double>(offline.frame) / offline.fps);
}

// The live intro's stream starts corked and plays from the uncork its first frame asks for:
// the first frame reads no position, every later one does.
bool sound_stream_is_playing()
{
    return offline.playing;
}

void sound_stream_start()
{
    offline.playing = true;
}

void font_texture_failed()
{
    end_progress_line();
    std::fputs("intro-capture: the font texture cannot be made\n", stderr);
    stop_encoder();
    discard_output();
    std::exit(1);
}

// Start-up and frames.

uint64_t music_frames_before(uint64_t n, uint32_t fps)
{
    return n * PLAYBACK_RATE / fps;
}

// The intro's start-up from the logo on, in its order; the window and the sound stream have
// no part here.
std::string start_offline_intro(uint32_t fps)
{
    offline = OfflineIntro{fps, 0, 0, false};
    scene.logo_texture = load_texture(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE));
    set_resting_gl_state();
    init_scene();
    LoadResult loaded = load_player(RELEASE_MODULE, RELEASE_MODULE_SIZE);
    if (loaded.player == nullptr)
        return std::string("the built-in module cannot be loaded: ") + loaded.reason;
    start_playback(*loaded.player);
    active_player.store(loaded.player, std::memory_order_release);
    scene.scene_player = loaded.player;
    return "";
}

void render_music_until(uint64_t frames, std::vector<float>* music)
{
    Player& player = *active_player.load(std::memory_order_acquire);
    constexpr uint32_t BLOCK_FRAMES = 4096;
    static float block[2 * BLOCK_FRAMES];
    while (offline.music_frames < frames) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(frames - offline.music_frames, BLOCK_FRAMES));
        render_frames(player, block, count);
        if (music != nullptr) music->insert(music->end(), block, block + 2 * count);
        offline.music_frames += count;
    }
}

void compose_offline_frame(uint64_t n)
{
    render_music_until(music_frames_before(n, offline.fps), nullptr);
    offline.frame = n;
    compose_frame();
}

void read_picture(uint32_t scale, std::vector<uint32_t>& picture)
{
    // The pbuffer's own layout, which GL hands over without converting it.
    static std::vector<uint32_t> bottom_up(WINDOW_WIDTH * WINDOW_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());

    // GL's row 0 is the bottom one; a picture file's row 0 is the top.
    const size_t out_width = static_cast<size_t>(WINDOW_WIDTH) * scale;
    picture.resize(out_width * WINDOW_HEIGHT * scale);
    uint32_t* out = picture.data();
    for (int y = WINDOW_HEIGHT - 1; y >= 0; y--) {
        const uint32_t* row = bottom_up.data() + static_cast<size_t>(y) * WINDOW_WIDTH;
        uint32_t* first = out;
        for (int x = 0; x < WINDOW_WIDTH; x++)
            out = std::fill_n(out, scale, row[x]);
        for (uint32_t copy = 1; copy < scale; copy++)
            out = std::copy(first, first + out_width, out);
    }
}
