// Drives the picture in its unit tests: the tests set the frame clock themselves, and no
// music plays unless a test lets it, so the scene stays on what the test puts in front of it.
#include "scene_driver.h"

#include <cstdio>
#include <cstdlib>

#include "scene/driver.h"
#include "scene/scene.h"

std::atomic<Player*> active_player{nullptr};
TestStream test_stream = {false, false};

float driver_time()
{
    return frame_clock.time;
}

bool sound_stream_is_playing()
{
    return test_stream.playing;
}

void sound_stream_start()
{
    test_stream.playing = test_stream.music;
}

void font_texture_failed()
{
    std::fputs("the font texture cannot be made\n", stderr);
    std::abort();
}
