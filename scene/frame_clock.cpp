// The frame clock: the one time value every layer of a frame animates by.
#include "scene.h"

FrameClock frame_clock;

void refresh_frame_clock()
{
    float previous = frame_clock.time;
    frame_clock.time = driver_time();
    frame_clock.delta = frame_clock.time - previous;
}
