// The sound stream against a real sound server of the test's own (a null sink): corked until
// asked, uncorked at once when asked, and the player advanced only by the stream's requests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "assets/release.h"
#include "audio/audio.h"
#include "module/module.h"
#include "player/player.h"

namespace {

using Clock = std::chrono::steady_clock;

class SoundServer : public testing::Environment {
  public:
    void SetUp() override
    {
        char pattern[] = "/tmp/intro-sound-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        std::string home = directory + "/home", runtime = directory + "/xdg";
        mkdir(home.c_str(), 0700);
        mkdir(runtime.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        std::string socket = directory + "/pulse.sock";
        std::string protocol = "module-native-protocol-unix socket=" + socket + " auth-anonymous=1";
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test process
            unsetenv("DISPLAY");
            execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1",
                   "--system=false", "-n", "--use-pid-file=no", "--log-target=stderr",
                   "--log-level=0", ("--load=" + protocol).c_str(),
                   "--load=module-null-sink sink_name=out format=float32le rate=48000 "
                   "channels=2 norewinds=1",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(server, 0);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        struct stat info;
        for (int i = 0; i < 200 && stat(socket.c_str(), &info) != 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(stat(socket.c_str(), &info), 0) << "the sound server did not start";
    }

    void TearDown() override
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        std::system(("rm -rf " + directory).c_str());
    }

  private:
    pid_t server = -1;
    std::string directory;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new SoundServer);

struct TimingSnapshot {
    uint32_t tick_countdown;
    uint8_t current_tick;
    uint8_t current_row;
    bool operator==(const TimingSnapshot&) const = default;
};

// Read only while the audio thread cannot be advancing the player, or as a rough look.
TimingSnapshot timing_of(const Player& player)
{
    return {std::atomic_ref<const uint32_t>(player.tick_countdown).load(),
            std::atomic_ref<const uint8_t>(player.current_tick).load(),
            std::atomic_ref<const uint8_t>(player.current_row).load()};
}

// How long the release's music takes, played offline, to leave its first order position, and
// where it goes: the timing alone, without mixing. Capped at ten minutes of music.
struct FirstMove {
    double seconds;
    uint16_t position;
};

FirstMove first_move()
{
    LoadResult loaded = load_builtin_module();
    if (loaded.player == nullptr) return {0, 0};
    start_playback(*loaded.player);
    uint64_t frames = 0;
    while (load_order_position(*loaded.player) == 0 && frames < 600ull * PLAYBACK_RATE) {
        advance_timing(*loaded.player);
        frames++;
    }
    FirstMove move = {static_cast<double>(frames) / PLAYBACK_RATE,
                      load_order_position(*loaded.player)};
    free_player(loaded.player);
    return move;
}

// What the write callback plays, as a driver would hand it over.
std::atomic<Player*> test_player{nullptr};

} // namespace

TEST(SoundStream, StaysCorkedUntilAskedThenPlaysAtOnceAndPullsTheMusic)
{
    FirstMove expected = first_move();
    ASSERT_NE(expected.position, 0) << "the music stays at its first position";
    sound_stream_open(test_player);
    EXPECT_FALSE(audio_stream_playing());

    LoadResult loaded = load_builtin_module();
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    start_playback(*loaded.player);
    TimingSnapshot at_start = timing_of(*loaded.player);
    test_player.store(loaded.player, std::memory_order_release);

    // Corked: requests go unanswered, so the music does not move.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(audio_stream_playing());
    EXPECT_EQ(timing_of(*loaded.player), at_start);

    // A lost wake-up would leave the request waiting for the server's next event.
    Clock::time_point asked = Clock::now();
    audio_stream_uncork();
    audio_stream_uncork();
    while (!audio_stream_playing() && Clock::now() - asked < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    EXPECT_TRUE(audio_stream_playing());
    EXPECT_LT(waited.count(), 200) << "the uncork took " << waited.count() << " ms";

    // Playing: the stream's requests advance the player, at the pace of the sound server,
    // to where the music played offline leaves its first position.
    Clock::time_point playing = Clock::now();
    auto limit = std::chrono::duration<double>(expected.seconds + 5);
    while (load_order_position(*loaded.player) == 0 && Clock::now() - playing < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(load_order_position(*loaded.player), expected.position)
        << "the music did not reach position " << expected.position << " within "
        << expected.seconds + 5 << " s";
    EXPECT_TRUE(audio_stream_playing());
}
