// Opening the playback stream: the first attempt to reach the default server and make the
// corked stream is waited for on the main thread, so that the music can start with the first
// frame; then the main loop goes to the audio thread, which keeps trying if it failed.
#include <pulse/rtclock.h>

#include "audio.h"
#include "internal.h"

SoundStream sound;

namespace {

// One pass of the main loop that waits no later than the deadline. False once the deadline
// has passed or the loop failed: either way the server is not had at start-up.
bool iterate_until(pa_mainloop* main_loop, pa_usec_t deadline)
{
    pa_usec_t now = pa_rtclock_now();
    if (now >= deadline) return false;
    if (pa_mainloop_prepare(main_loop, static_cast<int>(deadline - now)) < 0) return false;
    return pa_mainloop_poll(main_loop) >= 0 && pa_mainloop_dispatch(main_loop) >= 0;
}

} // namespace

void sound_stream_open(const std::atomic<Player*>& player)
{
    sound.player = &player;
    sound.main_loop = pa_mainloop_new();
    if (sound.main_loop == nullptr) return;
    pa_mainloop_set_poll_func(sound.main_loop, poll_without_delay_when_asked, nullptr);
    tend_connection();
    pa_usec_t deadline = sound.attempt_deadline;
    while (sound.context != nullptr && !sound.stream_ready &&
           iterate_until(sound.main_loop, deadline))
        tend_connection();
    sound.audio_thread_running.store(true);
    pthread_create(&sound.audio_thread, nullptr, audio_thread_main, nullptr);
}
