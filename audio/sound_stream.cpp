// Opening the playback stream: the main loop is made and the first attempt to reach the
// default server begun on the main thread, then the main loop goes to the audio thread, which
// carries the attempt on and keeps trying if it fails. Nothing here waits for the server: one
// that takes the connection and never answers must not hold the program's start.
#include "audio.h"
#include "internal.h"

SoundStream sound;

void sound_stream_open(const std::atomic<Player*>& player)
{
    sound.player = &player;
    sound.main_loop = pa_mainloop_new();
    if (sound.main_loop == nullptr) return;
    pa_mainloop_set_poll_func(sound.main_loop, poll_without_delay_when_asked, nullptr);
    tend_connection();
    sound.answer_awaited.store(sound.context != nullptr, std::memory_order_release);
    sound.audio_thread_running.store(true);
    pthread_create(&sound.audio_thread, nullptr, audio_thread_main, nullptr);
}
