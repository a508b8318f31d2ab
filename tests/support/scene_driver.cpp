// Drives the picture in its unit tests: the tests set the frame clock themselves, and no
// music plays, so the scene stays on what the test puts in front of it.
#include <cstdio>
#include <cstdlib>

#include "scene/driver.h"
#include "scene/scene.h"

std::atomic<Player*> active_player{nullptr};

float driver_time()
{
    return frame_clock.time;
}

bool sound_stream_is_playing()
{
    return false;
}

void sound_stream_start() {}

void font_texture_failed()
{
    std::fputs("the font texture cannot be made\n", stderr);
    std::abort();
}
