// Reaching the sound server and keeping a playback stream on it. A server may go away at any
// time (a crash, an update, a removed sink) and come back later, or appear only after the
// program started: whatever failed is thrown away and made again, as at start-up, while the
// Player waits where its music stopped.
#include <pulse/rtclock.h>

#include "audio.h"
#include "internal.h"

namespace {

constexpr pa_sample_spec STREAM_FORMAT = {PA_SAMPLE_FLOAT32LE, OUTPUT_RATE, OUTPUT_CHANNELS};

// 50 ms of sound in the server's buffer: room for a busy machine, too short to notice.
constexpr uint32_t TARGET_LENGTH = OUTPUT_RATE / 20 * FRAME_BYTES;
constexpr uint32_t LEFT_TO_SERVER = static_cast<uint32_t>(-1);
constexpr pa_buffer_attr BUFFER_ATTRIBUTES = {LEFT_TO_SERVER, TARGET_LENGTH, 0, LEFT_TO_SERVER, 0};

constexpr pa_stream_flags_t STREAM_FLAGS =
    static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                   PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

// A server that has stopped answering would hold an attempt for the library's own
// half-minute timeout; a working one answers within milliseconds.
constexpr pa_usec_t ANSWER_TIME_LIMIT = 5 * PA_USEC_PER_SEC;

// Often enough that the music is back well within a second or two of the server's return;
// an attempt without a server fails within a millisecond, so trying costs next to nothing.
constexpr pa_usec_t RETRY_INTERVAL = PA_USEC_PER_SEC / 2;

// Requests arrive well before the buffer runs dry; this much beyond its length is lateness.
constexpr pa_usec_t SCHEDULING_SLACK = 20 * PA_USEC_PER_MSEC;

void drop_stream()
{
    if (sound.stall_timing != nullptr) {
        pa_operation_cancel(sound.stall_timing);
        pa_operation_unref(sound.stall_timing);
        sound.stall_timing = nullptr;
    }
    if (sound.stream == nullptr) return;
    pa_stream_set_write_callback(sound.stream, nullptr, nullptr);
    pa_stream_disconnect(sound.stream);
    pa_stream_unref(sound.stream);
    sound.stream = nullptr;
    sound.stream_ready = false;
    sound.stream_uncorked = false;
    sound.stalled = false;
    sound.last_write = 0;
}

void drop_connection(pa_usec_t now)
{
    drop_stream();
    pa_context_disconnect(sound.context);
    pa_context_unref(sound.context);
    sound.context = nullptr;
    sound.next_attempt = now + RETRY_INTERVAL;
}

void begin_connection(pa_usec_t now)
{
    sound.context = pa_context_new(pa_mainloop_get_api(sound.main_loop), nullptr);
    if (sound.context == nullptr) {
        sound.next_attempt = now + RETRY_INTERVAL;
        return;
    }
    sound.attempt_deadline = now + ANSWER_TIME_LIMIT;
    // A failure shows as the context's failed state, which ends this attempt.
    pa_context_connect(sound.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
}

// False when the stream cannot even be asked for.
bool make_stream(pa_usec_t now)
{
    sound.stream = pa_stream_new(sound.context, "Playback", &STREAM_FORMAT, nullptr);
    if (sound.stream == nullptr) return false;
    sound.attempt_deadline = now + ANSWER_TIME_LIMIT;
    pa_stream_set_write_callback(sound.stream, stream_write_callback, nullptr);
    return pa_stream_connect_playback(sound.stream, nullptr, &BUFFER_ATTRIBUTES, STREAM_FLAGS,
                                      nullptr, nullptr) >= 0;
}

void stream_became_ready()
{
    sound.stream_ready = true;
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(sound.stream);
    uint32_t length = granted != nullptr ? granted->tlength : TARGET_LENGTH;
    sound.buffer_time = pa_bytes_to_usec(length, &STREAM_FORMAT) + SCHEDULING_SLACK;
}

// A late request means the server's buffer ran dry, unless the server itself paused (a
// suspended sink), which its read and write indexes tell apart. False while its answer is
// awaited.
bool stall_judged(bool& ran_dry)
{
    if (sound.stall_timing == nullptr) {
        sound.stall_timing = pa_stream_update_timing_info(sound.stream, nullptr, nullptr);
        ran_dry = true;
        return sound.stall_timing == nullptr;
    }
    if (pa_operation_get_state(sound.stall_timing) == PA_OPERATION_RUNNING) return false;
    pa_operation_unref(sound.stall_timing);
    sound.stall_timing = nullptr;
    const pa_timing_info* timing = pa_stream_get_timing_info(sound.stream);
    ran_dry = timing == nullptr || timing->read_index_corrupt || timing->write_index_corrupt ||
              timing->read_index >= timing->write_index;
    return true;
}

// A server that played on into silence asks for all it skipped and would drop it again on
// arrival, its two indexes apart for good: a new stream plays on from the Player's next frame
// instead. A buffer that still holds music plays on, and the waiting requests are answered.
void resolve_stall(pa_usec_t now)
{
    bool ran_dry = true;
    if (!stall_judged(ran_dry)) return;
    if (ran_dry) return drop_stream();
    sound.stalled = false;
    sound.last_write = now;
    size_t writable = pa_stream_writable_size(sound.stream);
    if (writable != static_cast<size_t>(-1)) stream_write_callback(sound.stream, writable, nullptr);
}

bool connection_failed()
{
    pa_context_state_t context = pa_context_get_state(sound.context);
    if (context == PA_CONTEXT_FAILED || context == PA_CONTEXT_TERMINATED) return true;
    if (sound.stream == nullptr) return false;
    pa_stream_state_t stream = pa_stream_get_state(sound.stream);
    return stream == PA_STREAM_FAILED || stream == PA_STREAM_TERMINATED;
}

} // namespace

void tend_connection()
{
    pa_usec_t now = pa_rtclock_now();
    if (sound.context == nullptr && now >= sound.next_attempt) begin_connection(now);
    if (sound.context == nullptr) return;
    if (connection_failed() || (!sound.stream_ready && now >= sound.attempt_deadline))
        return drop_connection(now);
    if (sound.stalled) resolve_stall(now);
    if (sound.stream == nullptr && pa_context_get_state(sound.context) == PA_CONTEXT_READY &&
        !make_stream(now))
        return drop_connection(now);
    if (sound.stream != nullptr && !sound.stream_ready &&
        pa_stream_get_state(sound.stream) == PA_STREAM_READY)
        stream_became_ready();
}

int connection_wait_time()
{
    if (sound.stream_ready) return -1;
    pa_usec_t due = sound.context == nullptr ? sound.next_attempt : sound.attempt_deadline;
    pa_usec_t now = pa_rtclock_now();
    return due > now ? static_cast<int>(due - now) : 0;
}
