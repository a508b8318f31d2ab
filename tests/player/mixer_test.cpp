// The sample mixer: steps and gains once per tick, and per output frame the sample read,
// the loops and the sum into the stereo frame, frame by frame and in blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "player/internal.h"
#include "player/player.h"
#include "support/bits.h"
#include "support/player_builder.h"

namespace {

// Frame i holds i + 1, so a mixed value of 0 means silence. A gain of 4 cancels the
// mixer's 0.25 weight: the output times 32768 is the value read.
struct MixRig {
    // The order of the members matters: p refers into the player and channel into p, so they are
    // initialised in that sequence.
    PlayerPtr player;
    Player& p;
    Channel& channel;

    explicit MixRig(uint32_t length = 100, uint32_t loop_length = 0, bool ping_pong = false)
        : player(build_player({.frames = length})), p(*player), channel(p.channels[0])
    {
        std::vector<int16_t> frames(length);
        for (uint32_t i = 0; i < length; ++i)
            frames[i] = static_cast<int16_t>(i + 1);
        // The loop covers the last frames of the sample: a loop_length of 20 in 100 frames repeats
        // frames 80 to 99.
        add_sample(p, 0, frames, loop_length, ping_pong);
        start_playback(p);
        channel.sample = &p.samples[0];
        // Positions and steps are 20.12 fixed point, so 4096 moves one sample frame per output
        // frame.
        channel.step = 4096;
        channel.left_gain = 4.0f;
        channel.right_gain = 4.0f;
    }

    // The frames read by n output frames (-1 for silence).
    std::vector<int> frames_read(int n)
    {
        std::vector<int> read;
        for (int i = 0; i < n; ++i) {
            float frame[2] = {0.0f, 0.0f};
            // Calls the mixer directly instead of render_frame, so the channel state a test set by
            // hand is what gets mixed.
            mix_frame(p, frame);
            // Frame 5 holds 6, comes out as 6 / 32768 and is listed as 5; silence comes out as 0
            // and is listed as -1. Only the left side is looked at.
            read.push_back(static_cast<int>(frame[0] * 32768.0f) - 1);
        }
        return read;
    }
};

std::vector<int> run_of(std::initializer_list<std::pair<int, int>> spans)
{
    // Both ends of a span are included, and a span may run downward: {95, 99}, {99, 97} gives 95
    // to 99 and then 99, 98, 97.
    std::vector<int> values;
    for (auto [from, to] : spans) {
        const int direction = from <= to ? 1 : -1;
        for (int v = from; v != to + direction; v += direction)
            values.push_back(v);
    }
    return values;
}

// One channel's sample and state, for the block mixer against the frame mixer.
struct ChannelSetup {
    // The case tables name these fields in designated initialisers, which must follow the order of
    // declaration, so moving a field breaks them. The defaults are a sounding channel that plays
    // 100 frames once, at one frame per output frame.
    uint32_t length = 100;
    uint32_t loop_length = 0;
    bool ping_pong = false;
    uint32_t position = 0;
    uint32_t step = 4096;
    float left_gain = 0.5f;
    float right_gain = 0.25f;
    bool offset_past_end = false;
    bool no_sample = false;
    uint32_t missing_frames = 0; // how many of the sample's last frames lie past sample_data
};

// A player whose channels hold the setups, each on a sample of its own with frames of
// varied values and signs, and whose clock runs no tick for a long time: only the mixer acts.
PlayerPtr mix_player(const std::vector<ChannelSetup>& setups, uint8_t repeat_limit = 0)
{
    // The buffer is sized to hold all the samples end to end, so only missing_frames can put a
    // frame outside it.
    uint32_t frames = 0;
    for (const ChannelSetup& setup : setups)
        frames += setup.length;
    PlayerPtr player = build_player({.channels = static_cast<uint8_t>(setups.size()),
                                     .samples = static_cast<uint16_t>(setups.size()),
                                     .frames = frames});
    Player& p = *player;
    for (size_t c = 0; c < setups.size(); ++c) {
        std::vector<int16_t> data(setups[c].length);
        // The remainder, 0 to 65535, is shifted to cover the whole signed range: in channel 0,
        // frame 0 becomes -32768 and frame 1 becomes 7919 - 32768 = -24849. Products that wrap at
        // 2^32 do no harm, as 65536 divides it.
        for (uint32_t i = 0; i < setups[c].length; ++i)
            data[i] = static_cast<int16_t>((i * 7919 + c * 104729) % 65536 - 32768);
        add_sample(p, static_cast<uint16_t>(c), data, setups[c].loop_length, setups[c].ping_pong);
    }
    start_playback(p);
    p.tick_countdown = 0xFFFFFFFF;
    p.repeat_limit = repeat_limit;
    // With one play counted, a repeat_limit of 1 is reached from the start, which is how a case
    // asks for a row played too often.
    p.current_row_plays = 1;
    // The states are set after start_playback, so they hold whatever it did to the channels.
    for (size_t c = 0; c < setups.size(); ++c) {
        const ChannelSetup& setup = setups[c];
        Channel& channel = p.channels[c];
        channel.sample = setup.no_sample ? nullptr : &p.samples[c];
        channel.position = setup.position;
        channel.step = setup.step;
        channel.left_gain = setup.left_gain;
        channel.right_gain = setup.right_gain;
        channel.offset_past_end = setup.offset_past_end ? 1 : 0;
    }
    // Only the last setup's value is used, since shortening the buffer cuts off the end of the
    // sample added last. With 100 frames and 5 missing, frames 95 to 99 lie outside.
    const uint32_t missing = setups.empty() ? 0 : setups.back().missing_frames;
    // The minimum keeps the unsigned length from wrapping below zero.
    p.sample_data_length -= std::min(missing, p.sample_data_length);
    return player;
}

// Mixes `total` frames of both players, one in blocks of the given lengths and one frame by
// frame; the output bits and the play positions must agree after every block.
void expect_blocks_mix_as_frames(Player& blocks, Player& frames, uint32_t total,
                                 const std::vector<uint32_t>& lengths, const std::string& name)
{
    std::vector<float> out;
    size_t next = 0;
    for (uint32_t first = 0; first < total;) {
        // The lengths are used in rotation and the last block is cut to what remains: 6000 frames
        // with SOME_LENGTHS use 3201 in the first nine blocks and then 2799 of the 3000. The list
        // must not be empty and needs a non-zero length, or the loop gets nowhere.
        const uint32_t count = std::min(lengths[next++ % lengths.size()], total - first);
        // The buffer starts as a NaN pattern, so a value the block mixer leaves unwritten, or
        // merely adds to, cannot match the frame mixer's.
        out.assign(2 * static_cast<size_t>(count), bits_as<float>(0x7FC0ABCDu));
        render_frames(blocks, out.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            float frame[2] = {0.0f, 0.0f};
            render_frame(frames, frame);
            // Comparing bits allows no rounding difference and tells 0.0 from -0.0. A failed
            // ASSERT returns only from this helper, so the callers test HasFatalFailure before
            // going on.
            ASSERT_EQ(bits_as<uint32_t>(out[2 * i]), bits_as<uint32_t>(frame[0]))
                << name << ": frame " << first + i << ", block of " << count;
            ASSERT_EQ(bits_as<uint32_t>(out[2 * i + 1]), bits_as<uint32_t>(frame[1]))
                << name << ": frame " << first + i << ", block of " << count;
        }
        first += count;
        // Positions can be compared only between blocks, as the block mixer does not show where it
        // stood inside one.
        for (uint32_t c = 0; c < blocks.channel_count; ++c)
            ASSERT_EQ(blocks.channels[c].position, frames.channels[c].position)
                << name << ": channel " << c << " after frame " << first;
    }
}

// Some blocks are shorter than a run of 16 frames, 1024 is exactly 64 runs with a block one frame
// shorter and one frame longer beside it, and 3000 is longer still.
const std::vector<uint32_t> SOME_LENGTHS = {1, 2, 5, 8, 13, 100, 1023, 1024, 1025, 3000};

} // namespace

// The tests below run every set of kernels this build and machine run, each against the
// frame mixer and so against the portable kernels too; this one says which those are, and
// checks that mixing starts with the best of them.
TEST(PlayerMixer, KernelSetsRunHereAreTestedAndTheBestIsInUse)
{
    // A step of 2000 lies in the range read through a window where the kernels have one, and 16
    // frames of it stay far from the sample's end, so the path taken shows which kind of set is in
    // use.
    PlayerPtr player = mix_player({{.length = 1000, .step = 2000}});
    float out[2 * 16];
    const ReadPathRuns runs;
    // Mixes before this test selects any set. Once use_kernel_set has been called, the check would
    // say nothing about the starting choice.
    mix_frames(*player, out, 16);
    EXPECT_EQ(runs.since(READ_WINDOW), kernel_set_has_window(best_kernel_set()) ? 1u : 0u);

    std::string tested;
    std::string not_here;
    for (uint32_t s = 0; s < KERNEL_SET_COUNT; ++s) {
        const auto set = static_cast<MixKernelSet>(s);
        // The call both asks and switches: a set that can run here is in use afterwards.
        std::string& list = use_kernel_set(set) ? tested : not_here;
        list += std::string(list.empty() ? "" : ", ") + kernel_set_name(set);
    }
    // The loop leaves the last set it could select in use, so the best one is put back for the
    // tests that follow.
    use_kernel_set(best_kernel_set());
    std::printf("[ kernels  ] tested: %s; not in this build or on this machine: %s\n",
                tested.c_str(), not_here.c_str());
    if (tested == "portable") GTEST_SKIP() << "only the portable mixer kernels run here";
}

// Every way a channel can read, move and fold, as blocks cut it at any point.
TEST(PlayerMixer, BlocksMixEveryKindOfChannelAsFramesDo)
{
    // BIG << 12 is 4294963200, just below 2^32; with one frame more the end would wrap to 0.
    constexpr uint32_t BIG = 0xFFFFF; // the longest sample a 20.12 position holds
    struct Case {
        const char* name;
        ChannelSetup setup;
        uint8_t repeat_limit = 0;
    };
    // A ping-pong position past the sample's length is on the way back. With 100 frames and a loop
    // of 20 the span runs from 80 to 120, and position 105 reads frame 94. For the BIG loops the
    // end of that span no longer fits in 32 bits, although the starting position does. The silent
    // cases are there because positions must still agree when there is nothing to hear.
    const Case cases[] = {
        {"no loop, ends inside a block", {.position = 3 << 12, .step = 4096 + 123}},
        {"no loop, ended already", {.position = 100 << 12}},
        {"forward loop", {.loop_length = 20, .step = 4096 + 123}},
        {"forward loop, half-frame steps", {.loop_length = 20, .step = 2048}},
        {"forward loop, slow", {.loop_length = 20, .step = 300}},
        {"loop of the whole sample", {.length = 4, .loop_length = 4, .step = 4096 + 2048}},
        {"loop of one frame", {.length = 4, .loop_length = 1, .step = 700}},
        {"ping-pong loop", {.loop_length = 20, .ping_pong = true, .step = 3000}},
        {"ping-pong loop, slow", {.loop_length = 20, .ping_pong = true, .step = 700}},
        {"ping-pong loop, very slow", {.loop_length = 20, .ping_pong = true, .step = 70}},
        {"ping-pong loop, slower still", {.loop_length = 20, .ping_pong = true, .step = 60}},
        {"ping-pong, starting backward",
         {.loop_length = 30, .ping_pong = true, .position = (100 << 12) + 777, .step = 1000}},
        {"step past the loop", {.loop_length = 20, .position = 95 << 12, .step = 45 << 12}},
        {"step past the ping-pong span",
         {.loop_length = 20, .ping_pong = true, .position = 95 << 12, .step = 45 << 12}},
        {"step 0", {.loop_length = 20, .position = 7 << 12, .step = 0}},
        {"step that wraps past 2^32", {.length = 1000, .position = 900 << 12, .step = 0xFFFFFFFF}},
        {"ping-pong span past 2^32",
         {.length = BIG,
          .loop_length = BIG,
          .ping_pong = true,
          .position = (BIG << 12) + 5,
          .step = 3000}},
        {"ping-pong span past 2^32, slow",
         {.length = BIG,
          .loop_length = BIG,
          .ping_pong = true,
          .position = (BIG << 12) + 5,
          .step = 1000}},
        {"before the loop starts", {.loop_length = 20, .position = 10 << 12, .step = 5000}},
        {"offset past the end", {.loop_length = 20, .offset_past_end = true}},
        {"no sample", {.no_sample = true}},
        {"sample too long for 20.12", {.length = BIG + 1, .loop_length = 10}},
        {"silent, forward loop",
         {.loop_length = 20, .step = 4096 + 123, .left_gain = 0.0f, .right_gain = 0.0f}},
        {"silent, ping-pong past the span",
         {.loop_length = 20,
          .ping_pong = true,
          .step = 45 << 12,
          .left_gain = 0.0f,
          .right_gain = 0.0f}},
        {"silent, before the loop starts",
         {.loop_length = 20,
          .position = 10 << 12,
          .step = 5000,
          .left_gain = 0.0f,
          .right_gain = 0.0f}},
        {"silent, ends", {.position = 3 << 12, .left_gain = 0.0f, .right_gain = 0.0f}},
        {"silent, step that wraps past 2^32",
         {.length = 1000,
          .loop_length = 100,
          .position = 950 << 12,
          .step = 0xFFFFFF00,
          .left_gain = 0.0f,
          .right_gain = 0.0f}},
        {"one side silent", {.loop_length = 20, .step = 5000, .left_gain = 0.0f}},
        {"row played too often", {.loop_length = 20, .step = 5000}, 1},
        {"end past sample_data", {.loop_length = 20, .step = 3000, .missing_frames = 5}},
        {"ping-pong past sample_data",
         {.loop_length = 20, .ping_pong = true, .step = 1500, .missing_frames = 5}},
    };
    for_each_mixer_kernels([&](const MixerKernels& kernels) {
        const ReadPathRuns runs;
        for (const Case& c : cases) {
            // Two equal players are built for each case, because mixing moves their positions.
            PlayerPtr blocks = mix_player({c.setup}, c.repeat_limit);
            PlayerPtr frames = mix_player({c.setup}, c.repeat_limit);
            expect_blocks_mix_as_frames(*blocks, *frames, 6000, SOME_LENGTHS,
                                        kernels.name + ": " + c.name);
            if (HasFatalFailure()) return;
        }
        // Checked once per kernel set, over the runs of the whole table, so the cases together
        // have to reach the read paths; taking one out can matter here.
        expect_every_read_path(runs, kernels);
    });
}

// Channels of every kind at once, with random states and blocks of random lengths.
TEST(PlayerMixer, BlocksMixRandomChannelsAsFramesDo)
{
    for_each_mixer_kernels([&](const MixerKernels& kernels) {
        const ReadPathRuns runs;
        // Seeded inside the callback, so each kernel set meets the same rounds.
        std::mt19937 random(4); // the same cases on every run and every machine
        // A plain remainder is used because the standard distributions may give other numbers in
        // another library. n must not be 0.
        auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        for (int round = 0; round < 300; ++round) {
            std::vector<ChannelSetup> setups(1 + below(4));
            for (ChannelSetup& setup : setups) {
                setup.length = 1 + below(600);
                // One sample in three has no loop; the others loop over anything from one frame to
                // the whole sample.
                setup.loop_length = below(3) == 0 ? 0 : 1 + below(setup.length);
                setup.ping_pong = below(2) == 0;
                // Reaches one loop length past the end of a ping-pong span: 100 frames with a loop
                // of 20 give positions up to 140, while the span ends at 120. At most this is 1800
                // << 12, which fits in 32 bits.
                const uint32_t reach = (setup.length + 2 * setup.loop_length) << 12;
                // One position in eight is any 32-bit value, mostly far outside the sample.
                setup.position = below(8) == 0 ? static_cast<uint32_t>(random()) : below(reach);
                switch (below(4)) {
                // Up to one frame per output frame, with 0 and exactly 4096 both possible.
                case 0: setup.step = below(4097); break;
                // From one frame to just under five.
                case 1: setup.step = 4096 + below(16384); break;
                // Up to twice the sample's length in one step, enough to jump over a whole loop.
                case 2: setup.step = below(setup.length << 13) + 1; break;
                // Mostly slow steps, where many output frames read the same sample frame, and now
                // and then any 32-bit value.
                default: setup.step = below(8) == 0 ? static_cast<uint32_t>(random()) : below(1500);
                }
                // An exact zero is made likely, as a channel silent on one side or both may be
                // mixed another way; the rest spread over 0 to 1.
                setup.left_gain = below(4) == 0 ? 0.0f : static_cast<float>(below(1000)) / 999.0f;
                setup.right_gain = below(4) == 0 ? 0.0f : static_cast<float>(below(1000)) / 999.0f;
                setup.offset_past_end = below(20) == 0;
                setup.no_sample = below(20) == 0;
            }
            // Given to the last setup alone, the one mix_player reads it from. It can be the full
            // length, which leaves that sample no data at all.
            setups.back().missing_frames = below(6) == 0 ? below(setups.back().length + 1) : 0;
            const uint8_t repeat_limit = below(10) == 0 ? 1 : 0;
            std::vector<uint32_t> lengths(8);
            // Half of the lengths are 1 to 40, to cut runs short often, and the others go up to
            // 2500. Adding 1 keeps a block from being empty.
            for (uint32_t& length : lengths)
                length = 1 + below(below(2) == 0 ? 40 : 2500);
            PlayerPtr blocks = mix_player(setups, repeat_limit);
            PlayerPtr frames = mix_player(setups, repeat_limit);
            expect_blocks_mix_as_frames(*blocks, *frames, 5000, lengths,
                                        kernels.name + ": round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
        expect_every_read_path(runs, kernels);
    });
}

// The edges of the read paths' table in the mixer, each a single run of 16 frames: far from
// the end of sample_data, near it and past it, forward and backward.
TEST(PlayerMixer, EachStepIsReadOnItsPath)
{
    constexpr uint32_t LONG = 10000;
    // Positions 0 to 100 run forward and 100 to 200 backward, so whole position n on the way back
    // reads frame 199 - n.
    constexpr uint32_t PING_PONG_END = 200 << 12; // of a ping-pong loop over 100 frames
    struct Case {
        const char* name;
        ChannelSetup setup;
        ReadPath with_window; // in a set with a window kernel
        ReadPath without;
    };
    // Even at a step of 4096 the run reads no further than frame 15 of 10000, so only the step
    // decides the path.
    auto far = [](uint32_t step) { return ChannelSetup{.length = LONG, .step = step}; };
    // Sixteen frames of these steps end too near the end of sample_data for a window.
    auto near_end = [](uint32_t step) { return ChannelSetup{.position = 90 << 12, .step = step}; };
    // Backward through a loop that starts at sample_data's first frame, down to its frame 2.
    auto near_start = [](uint32_t step) {
        // Sixteen steps end exactly at position 198, so the last read comes one step before it. At
        // step 1500 the positions run from 192.1 to 197.6, which reads frames 7 down to 2.
        return ChannelSetup{.loop_length = 100,
                            .ping_pong = true,
                            .position = PING_PONG_END - (2 << 12) - 16 * step,
                            .step = step};
    };
    // Pairs of neighbouring steps pin both sides of each limit. A window serves steps 1025 to
    // 4095; without one, or too near an edge of the data, steps up to 2048 are spread and longer
    // ones gathered. In the last three cases the data ends before frame 95, and even step 500 gets
    // there: 94 + 15 * 500 / 4096 is 95.8.
    const Case cases[] = {
        {"step 0", far(0), READ_GATHER, READ_GATHER},
        {"step 67", far(67), READ_GATHER, READ_GATHER},
        {"step 68", far(68), READ_SPREAD, READ_SPREAD},
        {"step 1024", far(1024), READ_SPREAD, READ_SPREAD},
        {"step 1025", far(1025), READ_WINDOW, READ_SPREAD},
        {"step 2048", far(2048), READ_WINDOW, READ_SPREAD},
        {"step 2049", far(2049), READ_WINDOW, READ_GATHER},
        {"step 4095", far(4095), READ_WINDOW, READ_GATHER},
        {"step 4096", far(4096), READ_GATHER, READ_GATHER},
        {"backward, step 2000",
         {.loop_length = 20, .ping_pong = true, .position = 105 << 12, .step = 2000},
         READ_WINDOW,
         READ_SPREAD},
        {"step 1500 near the end", near_end(1500), READ_SPREAD, READ_SPREAD},
        {"step 2500 near the end", near_end(2500), READ_GATHER, READ_GATHER},
        {"step 1500 backward near the start", near_start(1500), READ_SPREAD, READ_SPREAD},
        {"step 2500 backward near the start", near_start(2500), READ_GATHER, READ_GATHER},
        {"past the end, step 500",
         {.position = 94 << 12, .step = 500, .missing_frames = 5},
         READ_CHECKED,
         READ_CHECKED},
        {"past the end, step 2000",
         {.position = 94 << 12, .step = 2000, .missing_frames = 5},
         READ_CHECKED,
         READ_CHECKED},
        {"past the end, step 4096",
         {.position = 94 << 12, .missing_frames = 5},
         READ_CHECKED,
         READ_CHECKED},
    };
    for_each_mixer_kernels([&](const MixerKernels& kernels) {
        for (const Case& c : cases) {
            PlayerPtr player = mix_player({c.setup});
            float out[2 * 16];
            // Made after the player and just before the mixing, so that only this run is counted.
            const ReadPathRuns runs;
            mix_frames(*player, out, 16);
            const ReadPath expected = kernels.has_window ? c.with_window : c.without;
            // Looks at all the paths, so a run that was split between two of them, or took the
            // expected one twice, fails as well.
            for (uint32_t p = 0; p < READ_PATH_COUNT; ++p) {
                const auto path = static_cast<ReadPath>(p);
                EXPECT_EQ(runs.since(path), path == expected ? 1u : 0u)
                    << kernels.name << ", " << c.name << ": " << read_path_name(path);
            }
        }
    });
}

TEST(PlayerMixer, SampleWithoutLoopPlaysOnceAndStops)
{
    MixRig rig;
    std::vector<int> expected = run_of({{0, 99}});
    // Five output frames past the end must be silent.
    expected.insert(expected.end(), 5, -1);
    EXPECT_EQ(rig.frames_read(105), expected);
    // The position stays at the end through the silent frames instead of running on.
    EXPECT_EQ(rig.channel.position, 100u << 12);
}

TEST(PlayerMixer, LoopsWrapAndTurn)
{
    struct Case {
        const char* name;
        bool ping_pong;
        uint32_t step_frames;
        std::vector<int> frames;
    };
    // A forward step past the span folds as often as needed: 95 + 45 = 140, less three times 20,
    // is 80. A ping-pong loop folds by 40, there and back: 140 becomes 100, the first position on
    // the way back, which reads frame 99. The frames at both turns are read twice, as the span is
    // twice the loop.
    const Case cases[] = {
        {"forward", false, 1, run_of({{95, 99}, {80, 99}, {80, 84}})},
        {"ping-pong", true, 1, run_of({{95, 99}, {99, 80}, {80, 99}, {99, 95}})},
        {"forward, step past the span", false, 45, {95, 80, 85, 90, 95, 80}},
        {"ping-pong, step past the span", true, 45, {95, 99, 94, 89, 84, 80}},
    };
    for (const Case& c : cases) {
        MixRig rig(100, 20, c.ping_pong);
        rig.channel.position = 95u << 12;
        rig.channel.step = c.step_frames << 12;
        EXPECT_EQ(rig.frames_read(static_cast<int>(c.frames.size())), c.frames) << c.name;
    }
}

TEST(PlayerMixer, LoopOfAWholeSampleAndAFractionalStep)
{
    MixRig rig(4, 4);
    rig.channel.step = 4096 + 2048;
    // At one and a half frames per step the positions are 0, 1.5, 3, 4.5, 6 and so on, less 4 at
    // each wrap. The fraction survives the wrap: 4.5 goes on as 0.5, then 2, 3.5 and 1.
    EXPECT_EQ(rig.frames_read(8), (std::vector<int>{0, 1, 3, 0, 2, 3, 1, 2}));
}

TEST(PlayerMixer, SilentChannelsKeepOrMoveTheirPosition)
{
    struct Case {
        const char* name;
        void (*setup)(MixRig&);
        bool moves;
    };
    // The first three cases leave the channel unplayed, so its position stands still. In the last
    // two only the sound is lost and the position moves on. Data offset 90 puts frame 20 at 110 in
    // a buffer of 100.
    const Case cases[] = {
        {"no sample", [](MixRig& r) { r.channel.sample = nullptr; }, false},
        {"offset past the end", [](MixRig& r) { r.channel.offset_past_end = 1; }, false},
        {"sample too long for 20.12", [](MixRig& r) { r.p.samples[0].length = 0x100000; }, false},
        {"data outside the buffer", [](MixRig& r) { r.p.samples[0].data_offset = 90; }, true},
        {"row played too often",
         [](MixRig& r) {
             // A row is too often played once its plays equal the limit; the rig named allowed
             // below, with one play of two, still sounds.
             r.p.repeat_limit = 2;
             r.p.current_row_plays = 2;
         },
         true},
    };
    for (const Case& c : cases) {
        MixRig rig;
        rig.channel.position = 20u << 12;
        c.setup(rig);
        EXPECT_EQ(rig.frames_read(3), (std::vector<int>{-1, -1, -1})) << c.name;
        EXPECT_EQ(rig.channel.position, c.moves ? 23u << 12 : 20u << 12) << c.name;
    }
    MixRig partly;
    partly.p.samples[0].data_offset = 90; // frames 90..99 exist, 100.. do not
    // Frames 8 and 9 lie at 98 and 99 in the buffer and are read, while frame 10 would lie at 100.
    // Leaving the data silences single frames, not the whole channel.
    partly.channel.position = 8u << 12;
    EXPECT_EQ(partly.frames_read(3), (std::vector<int>{98, 99, -1}));
    MixRig allowed;
    allowed.p.repeat_limit = 2;
    allowed.p.current_row_plays = 1;
    EXPECT_EQ(allowed.frames_read(2), (std::vector<int>{0, 1}));
}

TEST(PlayerMixer, StepFromPeriodOnBothScales)
{
    struct Case {
        uint8_t amiga;
        uint16_t period;
        int8_t vibrato, autovib;
        uint8_t semitones;
        uint32_t step;
    };
    // On the linear scale 768 units are an octave: 4608 gives 714, 3840 gives 1427 and 5376 gives
    // 357. Twelve semitones do the same as 768 units less. Both offsets are added together and
    // taken from the period, so -64 lowers the pitch by a semitone. On the other scale the step is
    // 1210673 / period, rounded down, and a period of 0 counts as 1.
    const Case cases[] = {
        {0, 4608, 0, 0, 0, 714},       {0, 3840, 0, 0, 0, 1427},     {0, 4608, 0, 0, 12, 1427},
        {0, 3840, -64, 0, 0, 1347},    {0, 3840, -32, -32, 0, 1347}, {1, 1712, 0, 0, 0, 707},
        {1, 0, 0, 0, 0, 1210673},      {1, 1, 0, 0, 0, 1210673},     {1, 3, 2, 0, 0, 1210673},
        {0, 4608 + 768, 0, 0, 0, 357},
    };
    for (const Case& c : cases) {
        MixRig rig;
        rig.p.amiga_periods = c.amiga;
        rig.channel.period = c.period;
        rig.channel.vibrato_offset = c.vibrato;
        rig.channel.autovib_offset = c.autovib;
        rig.channel.arpeggio_semitones = c.semitones;
        update_channel_output(rig.p, rig.channel);
        EXPECT_EQ(rig.channel.step, c.step)
            << int(c.amiga) << " " << c.period << " " << int(c.vibrato);
    }
}

TEST(PlayerMixer, ArpeggioStopsAtTheShortestPeriod)
{
    struct Case {
        uint8_t amiga;
        uint16_t period;
        uint8_t semitones;
        uint16_t floor;
    };
    // Without the limit, 15 semitones of 64 units would take 2000 down to 1040, and an octave
    // would halve 120 to 60.
    const Case cases[] = {{0, 2000, 15, 1540}, {1, 120, 12, 107}};
    for (const Case& c : cases) {
        MixRig rig;
        rig.p.amiga_periods = c.amiga;
        rig.channel.period = c.period;
        rig.channel.arpeggio_semitones = c.semitones;
        update_channel_output(rig.p, rig.channel);
        const uint32_t arpeggio_step = rig.channel.step;
        // The expected step comes from the same function, given the floor as a plain period, so
        // the test holds no step values of its own.
        rig.channel.period = c.floor;
        rig.channel.arpeggio_semitones = 0;
        update_channel_output(rig.p, rig.channel);
        EXPECT_EQ(arpeggio_step, rig.channel.step) << int(c.amiga);
    }
}

TEST(PlayerMixer, GainsFromVolumeFadeEnvelopesAndPanning)
{
    constexpr float E = 0.99997f; // full volume, fade, envelope and global volume
    struct Case {
        uint8_t panning, channel_panning, panning_envelope;
        float left, right;
    };
    // For a final panning p of 0 to 256 the gains are the square roots of (256 - p) / 256 and p /
    // 256, so the power stays the same: p = 128 gives 0.70711 on both sides, and p = 255 gives
    // 1/16 and 0.99805. A panning envelope value of 32 shifts nothing.
    const Case cases[] = {
        {128, 128, 32, 0.70711f * E, 0.70711f * E},
        {128, 0, 32, E, 0.0f},                     // hard left
        {128, 255, 32, E / 16, 0.99805f * E},      // p1 = 255
        {200, 128, 64, 0.0f, E},                   // D = 256
        {200, 64, 32, 0.57282f * E, 0.81968f * E}, // p1 = 172
        {0, 128, 0, E, 0.0f},
    };
    for (const Case& c : cases) {
        MixRig rig;
        // The period affects only the step, which is not checked here.
        rig.channel.period = 4608;
        rig.channel.volume = 64;
        rig.channel.fade = 32767;
        rig.channel.volume_envelope_value = 64;
        rig.channel.panning = c.panning;
        rig.channel.channel_panning = c.channel_panning;
        rig.channel.panning_envelope_value = c.panning_envelope;
        update_channel_output(rig.p, rig.channel);
        // The tolerance covers the rounding of the expected values to five places.
        EXPECT_NEAR(rig.channel.left_gain, c.left, 2e-5)
            << int(c.panning) << " " << int(c.channel_panning);
        EXPECT_NEAR(rig.channel.right_gain, c.right, 2e-5)
            << int(c.panning) << " " << int(c.channel_panning);
    }
}

TEST(PlayerMixer, VolumeAfterItsOffsetIsLimitedToTheRange)
{
    struct Case {
        uint8_t volume;
        int8_t offset;
        uint8_t global_volume;
        float gain; // left gain at centre
    };
    // The offset is taken from the volume and the result held to 0 to 64: 10 - 20 ends at 0, and
    // 64 + 10 stays at 64. Halving either the volume or the global volume halves the gain.
    const Case cases[] = {
        {64, 0, 64, 0.70709f}, {10, 20, 64, 0.0f},    {64, -10, 64, 0.70709f},
        {32, 0, 64, 0.35355f}, {64, 0, 32, 0.35355f}, {64, 64, 64, 0.0f},
    };
    for (const Case& c : cases) {
        MixRig rig;
        rig.channel.period = 4608;
        rig.channel.volume = c.volume;
        rig.channel.volume_offset = c.offset;
        // Set after the rig has started playback, so the value from the table is the one in force.
        rig.p.global_volume = c.global_volume;
        rig.channel.fade = 32767;
        rig.channel.volume_envelope_value = 64;
        rig.channel.panning = 128;
        rig.channel.channel_panning = 128;
        rig.channel.panning_envelope_value = 32;
        update_channel_output(rig.p, rig.channel);
        EXPECT_NEAR(rig.channel.left_gain, c.gain, 2e-5) << int(c.volume) << " " << int(c.offset);
    }
}

TEST(PlayerMixer, FullScaleChannelAddsAQuarterOfItsGain)
{
    PlayerPtr player = build_player({.channels = 2, .frames = 1});
    Player& p = *player;
    // A single frame that loops on itself gives a constant signal, so the result does not depend
    // on the position.
    add_sample(p, 0, {32767}, 1);
    cell(p, 0, 0, 0) = {49, 1, 0, 0, 0};
    // The same note as in the first channel, but with its channel panning at 0, so it sounds on
    // the left alone.
    cell(p, 0, 0, 1) = {49, 1, 0, EFFECT_CHANNEL_PANNING, 0};
    start_playback(p);
    float frame[2] = {0.0f, 0.0f};
    render_frame(p, frame); // the first frame already sounds the first row
    const float centre = 0.25f * 0.99997f * 0.70711f * (32767.0f / 32768.0f);
    const float left = 0.25f * 0.99997f * (32767.0f / 32768.0f);
    // The left side is the sum of both channels, about 0.1768 + 0.2500 = 0.4268; the right side
    // has only the centred channel's 0.1768.
    EXPECT_NEAR(frame[0], centre + left, 1e-5);
    EXPECT_NEAR(frame[1], centre, 1e-5);
}
