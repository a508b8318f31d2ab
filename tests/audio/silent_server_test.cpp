// A sound server that takes the connection and never answers (hung, or stopped) costs the
// program's start nothing: opening returns at once, the attempt stays under way in the
// background, and the music asked for waits for the server's answer instead of playing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/audio.h"

TEST(SilentSoundServer, OpeningReturnsAtOnceAndTheAttemptGoesOn)
{
    char pattern[] = "/tmp/XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string directory = pattern, socket_path = directory + "/s";
    setenv("HOME", directory.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("PULSE_SERVER", ("unix:" + socket_path).c_str(), 1);
    // Listening without ever accepting: the kernel completes the client's connection, and
    // nothing reads or answers it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    const std::atomic<Player*> no_player{nullptr};
    auto before = std::chrono::steady_clock::now();
    sound_stream_open(no_player);
    auto took = std::chrono::steady_clock::now() - before;
    // A wait for the server's answer would last seconds.
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

    audio_stream_uncork();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(audio_stream_awaiting_server());
    EXPECT_FALSE(audio_stream_playing());

    close(listener);
    unlink(socket_path.c_str());
    rmdir(directory.c_str());
}
