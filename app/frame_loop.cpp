// The frame loop: draw, show, handle events, until the window is asked to close. Where the
// buffer swap does not wait for the display (no vertical sync: software rendering, a virtual
// X server, a virtual machine), the loop waits out the rest of the display's refresh interval
// itself instead of drawing frames nobody can see.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the monitor does not say its refresh rate (a virtual X server reports 0), the
// commonest one.
constexpr int ASSUMED_REFRESH_RATE = 60;

// A swap that waits for the display returns within a fraction of a millisecond of the
// interval; a frame this much shorter did not wait.
constexpr Clock::duration SWAP_WAIT_TOLERANCE = std::chrono::milliseconds(2);

Clock::duration refresh_interval()
{
    int rate = shell.has_primary_mode && shell.primary_mode.refreshRate > 0
                   ? shell.primary_mode.refreshRate
                   : ASSUMED_REFRESH_RATE;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
}

// Waits until one refresh interval has passed since the frame began, unless drawing and
// swapping already took about that long.
void wait_out_interval(Clock::time_point frame_start, Clock::duration interval)
{
    if (Clock::now() - frame_start < interval - SWAP_WAIT_TOLERANCE)
        std::this_thread::sleep_until(frame_start + interval);
}

} // namespace

void frame_loop()
{
    const Clock::duration interval = refresh_interval();
    while (!glfwWindowShouldClose(shell.window)) {
        Clock::time_point frame_start = Clock::now();
        compose_frame();
        glfwSwapBuffers(shell.window);
        wait_out_interval(frame_start, interval);
        glfwPollEvents(); // runs the key callback
    }
    std::exit(0);
}
