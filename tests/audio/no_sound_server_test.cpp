// Without a sound server start-up goes on quietly and at once: nothing plays, asking for the
// music plays nothing until a server appears, and a request that reaches the callback
// without a stream writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "audio/audio.h"
#include "audio/internal.h"

TEST(NoSoundServer, TheProgramRunsSilent)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/intro-test/pulse.sock", 1);
    auto before = std::chrono::steady_clock::now();
    const std::atomic<Player*> no_player{nullptr};
    sound_stream_open(no_player);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(audio_stream_playing());
    audio_stream_uncork();
    EXPECT_FALSE(audio_stream_playing());
    stream_write_callback(nullptr, 16, nullptr);
    stream_write_callback(nullptr, 0, nullptr);
}
