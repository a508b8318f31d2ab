// The intro driven offline: the picture's driver with a frame clock that reads n / fps and a
// player that has rendered exactly the music up to that time, so that frame n shows what the
// live intro shows n / fps seconds after its first frame.
#include "assets/release.h"
#include "intro_capture.h"
#include "player/player.h"
#include "scene/scene.h"

OfflineIntro offline;
std::atomic<Player*> active_player{nullptr};

// The picture's driver.

float driver_time()
{
    return offline_time(offline.clock);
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
    abandon_capture("the font texture cannot be made");
}

// Start-up and frames.

// The intro's start-up from the logo on, in its order; the window and the sound stream have
// no part here.
std::string start_offline_intro(uint32_t fps)
{
    offline = OfflineIntro{{nullptr, fps, 0, 0}, false};
    start_scene();
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr)
        return std::string("the built-in module cannot be loaded: ") + loaded.reason;
    start_playback(*loaded.player);
    publish_player(loaded.player);
    offline.clock.player = loaded.player;
    return "";
}

void compose_offline_frame(uint64_t n)
{
    offline_clock_to(offline.clock, n);
    compose_frame();
}

void advance_offline_frame(uint64_t n)
{
    offline_clock_to(offline.clock, n);
    advance_frame();
}
