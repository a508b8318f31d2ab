// The audio thread: the only caller of the sound library once it runs. It iterates the main
// loop, keeps a stream on a server, carries out the uncork the main thread asks for and
// keeps the playing state for it.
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

bool audio_stream_awaiting_server()
{
    return sound.answer_awaited.load(std::memory_order_acquire);
}

void audio_stream_uncork()
{
    if (sound.main_loop == nullptr) return;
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

// Once the music has been asked for, every stream plays as soon as it is ready: the first
// one, and each one made again after the server came back.
void start_music_when_asked()
{
    if (sound.uncork_requested.exchange(false, std::memory_order_acq_rel))
        sound.music_started = true;
    if (!sound.music_started || !sound.stream_ready || sound.stream_uncorked) return;
    sound.stream_uncorked = true;
    pa_operation* operation = pa_stream_cork(sound.stream, 0, nullptr, nullptr);
    if (operation != nullptr) pa_operation_unref(operation);
    // The requests that came while corked went unanswered; answer them now, so that the
    // music does not wait for the server's next request to begin.
    size_t writable = pa_stream_writable_size(sound.stream);
    if (writable != static_cast<size_t>(-1)) stream_write_callback(sound.stream, writable, nullptr);
}

void keep_playing_state()
{
    bool playing = sound.stream_ready && stream_reports_playing(sound.stream);
    sound.playing.store(playing, std::memory_order_release);
    sound.answer_awaited.store(sound.context != nullptr && !sound.stream_ready,
                               std::memory_order_release);
}

bool iterate(pa_mainloop* main_loop)
{
    return pa_mainloop_prepare(main_loop, connection_wait_time()) >= 0 &&
           pa_mainloop_poll(main_loop) >= 0 && pa_mainloop_dispatch(main_loop) >= 0;
}

} // namespace

void* audio_thread_main(void*)
{
    pthread_setname_np(pthread_self(), "intro-audio");
    while (sound.audio_thread_running.load()) {
        tend_connection();
        start_music_when_asked();
        keep_playing_state();
        // A failing poll would return at once for ever; stop rather than spin.
        if (!iterate(sound.main_loop)) break;
    }
    sound.playing.store(false, std::memory_order_release);
    sound.answer_awaited.store(false, std::memory_order_release);
    return nullptr;
}
