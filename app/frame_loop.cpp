// The frame loop: draw, show, handle events, until the window is asked to close. Where the
// buffer swap does not wait for the display (no vertical sync: software rendering, a virtual
// X server, a virtual machine), the loop waits out the rest of the display's refresh interval
// itself instead of drawing frames nobody can see.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app.h"
#include "audio/audio.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the monitor does not say its refresh rate (a virtual X server reports 0), the
// commonest one.
constexpr int ASSUMED_REFRESH_RATE = 60;

// How often window events are handled while the first frame is held: Escape acts at once.
constexpr Clock::duration HOLD_EVENT_INTERVAL = std::chrono::milliseconds(5);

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

// The first frame asks for the music. While the sound server has yet to answer, that frame
// stays on screen, so that a server that answers soon starts the music with the moving
// picture; one that does not answer in time is left to the audio thread, and the music
// starts whenever it answers. The window's events are handled all the while.
void hold_first_frame_for_music()
{
    while (!glfwWindowShouldClose(shell.window) && Clock::now() < shell.sound_server_wait_end &&
           audio_stream_awaiting_server() && !audio_stream_playing()) {
        std::this_thread::sleep_for(HOLD_EVENT_INTERVAL);
        glfwPollEvents();
    }
}

} // namespace

void frame_loop()
{
    const Clock::duration interval = refresh_interval();
    bool first_frame = true;
    while (!glfwWindowShouldClose(shell.window)) {
        Clock::time_point frame_start = Clock::now();
        compose_frame();
        glfwSwapBuffers(shell.window);
        wait_out_interval(frame_start, interval);
        glfwPollEvents(); // runs the key callback
        if (first_frame) hold_first_frame_for_music();
        first_frame = false;
    }
    std::exit(0);
}
