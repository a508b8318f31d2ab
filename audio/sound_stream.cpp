// Opening the playback stream: connect to the default server, create the corked stream,
// wait for both to be ready, then hand the main loop to the audio thread.
#include <pulse/rtclock.h>

#include "audio.h"
#include "internal.h"

SoundStream sound;

namespace {

constexpr pa_sample_spec STREAM_FORMAT = {PA_SAMPLE_FLOAT32LE, OUTPUT_RATE, OUTPUT_CHANNELS};

// 50 ms of sound in the server's buffer: room for a busy machine, too short to notice.
constexpr uint32_t TARGET_LENGTH = OUTPUT_RATE / 20 * FRAME_BYTES;
constexpr uint32_t LEFT_TO_SERVER = static_cast<uint32_t>(-1);
constexpr pa_buffer_attr BUFFER_ATTRIBUTES = {LEFT_TO_SERVER, TARGET_LENGTH, 0, LEFT_TO_SERVER, 0};

constexpr pa_stream_flags_t STREAM_FLAGS =
    static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                   PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

// A server that has stopped answering would hold start-up, and the first picture, for the
// library's own half-minute timeout; a working one answers within milliseconds.
constexpr pa_usec_t ANSWER_TIME_LIMIT = 5 * PA_USEC_PER_SEC;

// One pass of the main loop that waits no later than the deadline. False once the deadline
// has passed or the loop failed: either way the server will not be had.
bool iterate_until(pa_mainloop* main_loop, pa_usec_t deadline)
{
    pa_usec_t now = pa_rtclock_now();
    if (now >= deadline) return false;
    if (pa_mainloop_prepare(main_loop, static_cast<int>(deadline - now)) < 0) return false;
    return pa_mainloop_poll(main_loop) >= 0 && pa_mainloop_dispatch(main_loop) >= 0;
}

bool wait_for_context(pa_context* context, pa_mainloop* main_loop, pa_usec_t deadline)
{
    for (;;) {
        pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) return true;
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
        if (!iterate_until(main_loop, deadline)) return false;
    }
}

bool wait_for_stream(pa_stream* stream, pa_mainloop* main_loop, pa_usec_t deadline)
{
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) return true;
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) return false;
        if (!iterate_until(main_loop, deadline)) return false;
    }
}

pa_stream* create_stream(pa_context* context, pa_mainloop* main_loop, pa_usec_t deadline)
{
    pa_stream* stream = pa_stream_new(context, "Playback", &STREAM_FORMAT, nullptr);
    if (stream == nullptr) return nullptr;
    pa_stream_set_write_callback(stream, stream_write_callback, nullptr);
    if (pa_stream_connect_playback(stream, nullptr, &BUFFER_ATTRIBUTES, STREAM_FLAGS, nullptr,
                                   nullptr) >= 0 &&
        wait_for_stream(stream, main_loop, deadline))
        return stream;
    pa_stream_unref(stream);
    return nullptr;
}

// Without sound the program runs on silent; what the library had is released.
void give_up(pa_context* context, pa_mainloop* main_loop)
{
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(main_loop);
}

} // namespace

void sound_stream_open(const std::atomic<Player*>& player)
{
    sound.player = &player;
    pa_mainloop* main_loop = pa_mainloop_new();
    if (main_loop == nullptr) return;
    pa_context* context = pa_context_new(pa_mainloop_get_api(main_loop), nullptr);
    if (context == nullptr) {
        pa_mainloop_free(main_loop);
        return;
    }
    pa_usec_t deadline = pa_rtclock_now() + ANSWER_TIME_LIMIT;
    pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    if (!wait_for_context(context, main_loop, deadline)) return give_up(context, main_loop);
    pa_stream* stream = create_stream(context, main_loop, deadline);
    if (stream == nullptr) return give_up(context, main_loop);

    sound.main_loop = main_loop;
    sound.context = context;
    sound.stream = stream;
    pa_mainloop_set_poll_func(main_loop, poll_without_delay_when_asked, nullptr);
    sound.audio_thread_running.store(true);
    pthread_create(&sound.audio_thread, nullptr, audio_thread_main, nullptr);
}
