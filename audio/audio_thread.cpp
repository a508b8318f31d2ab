// The audio thread: the only caller of the sound library once it runs. It iterates the main
// loop, carries out the uncork the main thread asks for and keeps the playing state for it.
#include <poll.h>

#include "audio.h"
#include "internal.h"

bool stream_reports_playing(pa_stream* stream)
{
    return stream != nullptr && pa_stream_is_corked(stream) == 0;
}

bool audio_stream_playing()
{
    return sound.playing.load(std::memory_order_acquire);
}

void audio_stream_uncork()
{
    if (sound.stream == nullptr) return;
    sound.uncork_requested.store(true, std::memory_order_release);
    pa_mainloop_wakeup(sound.main_loop); // the one call meant for other threads
}

// A wake-up that lands between two iterations is swallowed when the next one starts;
// polling without delay while a request waits makes sure it is seen at once.
int poll_without_delay_when_asked(pollfd* fds, unsigned long count, int timeout, void*)
{
    if (sound.uncork_requested.load(std::memory_order_acquire)) timeout = 0;
    return poll(fds, count, timeout);
}

namespace {

void carry_out_uncork_request()
{
    if (!sound.uncork_requested.exchange(false, std::memory_order_acq_rel)) return;
    if (sound.uncork_issued) return;
    sound.uncork_issued = true;
    pa_operation* operation = pa_stream_cork(sound.stream, 0, nullptr, nullptr);
    if (operation != nullptr) pa_operation_unref(operation);
    // The requests that came while corked went unanswered; answer them now, so that the
    // music does not wait for the server's next request to begin.
    size_t writable = pa_stream_writable_size(sound.stream);
    if (writable != static_cast<size_t>(-1)) stream_write_callback(sound.stream, writable, nullptr);
}

void keep_playing_state()
{
    sound.playing.store(stream_reports_playing(sound.stream), std::memory_order_release);
}

} // namespace

void* audio_thread_main(void*)
{
    pthread_setname_np(pthread_self(), "intro-audio");
    while (sound.audio_thread_running.load()) {
        carry_out_uncork_request();
        keep_playing_state();
        // A failing poll would return at once for ever; stop rather than spin.
        if (pa_mainloop_iterate(sound.main_loop, 1, nullptr) < 0) break;
        keep_playing_state();
    }
    sound.playing.store(false, std::memory_order_release);
    return nullptr;
}
