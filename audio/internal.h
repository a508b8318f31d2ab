// What the sound stream's source files share: the one record of sound-library handles.
#pragma once

#include <poll.h>
#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstddef>

#include "module/model.h"
#include "player/player.h"

struct SoundStream {
    pa_mainloop* main_loop;     // made once; iterated by the audio thread once that runs
    pa_context* context;        // null between attempts to reach a server
    pa_stream* stream;          // null until made on a ready context
    bool stream_ready;          // the stream reached the ready state
    bool stream_uncorked;       // this stream's uncork has been issued
    bool stalled;               // the write callback found a request later than the buffer lasts
    pa_operation* stall_timing; // the indexes asked of the server, to judge a stall by
    pa_usec_t attempt_deadline; // a connection or stream not ready by then is given up
    pa_usec_t next_attempt;     // without a context: when to try to reach a server again
    pa_usec_t buffer_time;      // what the server's buffer holds, as the server granted it
    pa_usec_t last_write;       // when this stream's last block went out; 0 before its first
    pthread_t audio_thread;
    std::atomic<bool> audio_thread_running;
    std::atomic<bool> uncork_requested;    // set by the main thread, taken by the audio thread
    std::atomic<bool> playing;             // kept by the audio thread
    std::atomic<bool> answer_awaited;      // kept by the audio thread
    bool music_started;                    // audio thread: asked for, so every stream plays
    const std::atomic<Player*>* player;    // set before the audio thread starts
    float frames[2 * RENDER_BLOCK_FRAMES]; // audio thread only: left, right, left, ...
};

extern SoundStream sound;

void stream_write_callback(pa_stream* stream, size_t nbytes, void* userdata);
void* audio_thread_main(void* argument);
int poll_without_delay_when_asked(pollfd* fds, unsigned long count, int timeout, void* userdata);
bool stream_reports_playing(pa_stream* stream);

// Keeps a stream on a server: reaches one, makes the stream, and after a failure, the end of
// either, or a stall throws away what failed and makes it again. Called after every pass of
// the main loop, never from a library callback.
void tend_connection();
// How long the next pass of the main loop may wait, in microseconds (-1: until an event),
// so that tend_connection runs when an attempt falls due or runs out of time.
int connection_wait_time();
