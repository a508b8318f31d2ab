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
    pa_mainloop* main_loop;
    pa_context* context;
    pa_stream* stream; // null unless it reached the ready state
    pthread_t audio_thread;
    std::atomic<bool> audio_thread_running;
    std::atomic<bool> uncork_requested;    // set by the main thread, taken by the audio thread
    std::atomic<bool> playing;             // kept by the audio thread
    bool uncork_issued;                    // audio thread only
    bool music_written;                    // audio thread only: the first block has gone out
    const std::atomic<Player*>* player;    // set before the audio thread starts
    float frames[2 * RENDER_BLOCK_FRAMES]; // audio thread only: left, right, left, ...
};

extern SoundStream sound;

void stream_write_callback(pa_stream* stream, size_t nbytes, void* userdata);
void* audio_thread_main(void* argument);
int poll_without_delay_when_asked(pollfd* fds, unsigned long count, int timeout, void* userdata);
bool stream_reports_playing(pa_stream* stream);
