// Whole-song renders: the output is the same bits on every build and architecture, the
// frame clock and the mixer fit together as render_frame, and blocks of frames of any length
// give exactly the frames that render_frame gives one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "player/internal.h"
#include "player/player.h"
#include "support/bits.h"
#include "support/fixture_songs.h"
#include "support/player_builder.h"

namespace {

// A four-channel song that reaches every float path: both period scales, arpeggio, vibrato,
// auto-vibrato, tremolo, portamento, envelopes, fadeout, panning and all three loop kinds.
PlayerPtr varied_song(uint8_t amiga)
{
    PlayerPtr player = build_player({.channels = 4,
                                     .pattern_rows = {16, 16},
                                     .song_length = 3,
                                     .instruments = 3,
                                     .samples = 3,
                                     .frames = 64 + 50 + 3000});
    Player& p = *player;
    p.amiga_periods = amiga;
    p.orders[2] = 0;
    p.initial_speed = 3;
    p.initial_bpm = 140;
    p.initial_panning[1] = 40;
    p.initial_panning[2] = 220;

    std::vector<int16_t> wave(64), bounce(50), noise(3000);
    for (int i = 0; i < 64; ++i)
        wave[i] = static_cast<int16_t>((i < 32 ? i : 63 - i) * 2000 - 31000);
    for (int i = 0; i < 50; ++i)
        bounce[i] = static_cast<int16_t>(i * i * 13 - 16000);
    uint32_t seed = 7;
    for (int16_t& frame : noise) {
        seed = seed * 1103515245u + 12345u;
        frame = static_cast<int16_t>(seed >> 16);
    }
    add_sample(p, 0, wave, 64);
    add_sample(p, 1, bounce, 30, true).finetune = -5;
    add_sample(p, 2, noise).relative_note = 3;

    Instrument& lead = p.instruments[0];
    lead.volume_envelope.point_count = 4;
    lead.volume_envelope.points[1] = {6, 64};
    lead.volume_envelope.points[2] = {14, 30};
    lead.volume_envelope.points[3] = {40, 50};
    lead.volume_envelope.sustain_point = 2;
    lead.volume_envelope.loop_start = 1;
    lead.volume_envelope.loop_end = 2;
    lead.panning_envelope.point_count = 2;
    lead.panning_envelope.points[0] = {0, 10};
    lead.panning_envelope.points[1] = {30, 60};
    lead.panning_envelope.sustain_point = NO_SUSTAIN;
    lead.fadeout = 900;
    lead.vibrato_depth = 6;
    lead.vibrato_rate = 20;
    lead.vibrato_sweep = 10;
    p.instruments[2].fadeout = 3000;

    const PatternSlot cells[][4] = {
        {{49, 1, 0, EFFECT_ARPEGGIO, 0x37},
         {37, 2, 0x40, EFFECT_VIBRATO, 0x46},
         {61, 3, 0, 0, 0},
         {25, 2, 0xC8, 0, 0}},
        {{0, 0, 0, EFFECT_ARPEGGIO, 0x47},
         {0, 0, 0xB3, 0, 0},
         {0, 0, 0x64, EFFECT_TREMOLO, 0x58},
         {0, 0, 0, EFFECT_PORTA_DOWN, 4}},
        {{52, 0, 0, EFFECT_TONE_PORTA, 0x08},
         {44, 2, 0, EFFECT_SAMPLE_OFFSET, 0},
         {NOTE_OFF, 0, 0, 0, 0},
         {0, 0, 0xE4, EFFECT_PANNING_SLIDE, 0x30}},
        {{0, 0, 0xF4, EFFECT_VOLUME_SLIDE, 0x02},
         {0, 0, 0, EFFECT_MULTI_RETRIG, 0x92},
         {73, 3, 0, EFFECT_FINE_VIBRATO, 0x8F},
         {30, 1, 0, EFFECT_TREMOR, 0x11}},
        {{NOTE_OFF, 0, 0, 0, 0},
         {0, 0, 0x30, EFFECT_GLOBAL_VOLUME_SLIDE, 0x03},
         {0, 0, 0, EFFECT_NOTE_DELAY, 2},
         {0, 0, 0, EFFECT_CHANNEL_PANNING, 0}},
    };
    for (uint16_t pattern = 0; pattern < 2; ++pattern) {
        for (uint16_t row = 0; row < 16; ++row) {
            for (uint8_t c = 0; c < 4; ++c)
                cell(p, pattern, row, c) = cells[(row + pattern * 2) % 5][c];
        }
    }
    cell(p, 1, 15, 0) = {0, 0, 0, EFFECT_SET_GLOBAL_VOLUME, 64};
    return player;
}

// FNV-1a over the bits of every output float.
uint64_t render_hash(Player& player, int frames)
{
    uint64_t hash = 0xCBF29CE484222325u;
    for (int i = 0; i < frames; ++i) {
        float frame[2] = {0.0f, 0.0f};
        render_frame(player, frame);
        for (float value : frame) {
            hash ^= bits_as<uint32_t>(value);
            hash *= 0x100000001B3u;
        }
    }
    return hash;
}

struct LoadedPair {
    PlayerPtr blocks;
    PlayerPtr frames;
};

LoadedPair load_twice(const uint8_t* bytes, size_t size)
{
    LoadedPair pair{PlayerPtr(load_player(bytes, size).player),
                    PlayerPtr(load_player(bytes, size).player)};
    EXPECT_NE(pair.blocks, nullptr);
    if (pair.blocks == nullptr || pair.frames == nullptr) return {};
    start_playback(*pair.blocks);
    start_playback(*pair.frames);
    return pair;
}

// What the block renderer must leave as the frame renderer does: the clock and the song
// position, and every channel's play position and step.
void expect_same_state(const Player& blocks, const Player& frames, const std::string& where)
{
    ASSERT_EQ(blocks.tick_countdown, frames.tick_countdown) << where;
    ASSERT_EQ(load_order_position(blocks), load_order_position(frames)) << where;
    ASSERT_EQ(blocks.current_row, frames.current_row) << where;
    ASSERT_EQ(blocks.current_tick, frames.current_tick) << where;
    ASSERT_EQ(blocks.random_state, frames.random_state) << where;
    for (uint32_t c = 0; c < blocks.channel_count; ++c) {
        ASSERT_EQ(blocks.channels[c].position, frames.channels[c].position) << where << " " << c;
        ASSERT_EQ(blocks.channels[c].step, frames.channels[c].step) << where << " " << c;
    }
}

// Renders `total` frames of the same song with render_frames, in blocks whose lengths
// next_length gives, and with render_frame on cleared frames; every bit must agree.
template <typename NextLength>
void expect_blocks_match_frames(Player& blocks, Player& frames, uint64_t total,
                                NextLength next_length, const std::string& name)
{
    std::vector<float> out, one_by_one;
    bool sound = false;
    for (uint64_t first = 0; first < total;) {
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(next_length(), total - first));
        // Bits that no mix gives, so that a frame left unwritten shows.
        out.assign(2 * static_cast<size_t>(count), bits_as<float>(0x7FC0ABCDu));
        render_frames(blocks, out.data(), count);
        one_by_one.assign(2 * static_cast<size_t>(count), 0.0f);
        for (uint32_t i = 0; i < count; ++i)
            render_frame(frames, &one_by_one[2 * i]);
        for (uint32_t i = 0; i < count; ++i) {
            const float* frame = &one_by_one[2 * i];
            for (int side = 0; side < 2; ++side) {
                ASSERT_EQ(bits_as<uint32_t>(out[2 * i + side]), bits_as<uint32_t>(frame[side]))
                    << name << ": frame " << first + i << " side " << side << ", block of " << count
                    << " from " << first;
            }
            sound |= frame[0] != 0.0f || frame[1] != 0.0f;
        }
        first += count;
        expect_same_state(blocks, frames, name + " after frame " + std::to_string(first));
        if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_TRUE(sound) << name;
}

// From a single frame to several ticks (960 frames at 125 BPM), around the mixer's own block
// of 1024 frames and the eight-frame groups, so that blocks start and end anywhere in a tick.
constexpr uint32_t BLOCK_LENGTHS[] = {1,    2,    3,    7,    8,    9,    31,   100,
                                      513,  959,  960,  961,  1023, 1024, 1025, 1500,
                                      2047, 2048, 3000, 4096, 5000, 9999, 1,    17};

} // namespace

// Each fixture plays its first pass through the song and the start of the second; between
// them they use every effect, both loop kinds, 8- and 16-bit samples, offsets past the end
// and tempos whose ticks are not whole frames.
TEST(PlayerRender, BlocksGiveTheSameBitsAsFramesOnEverySong)
{
    std::vector<FixtureSong> songs = fixture_songs();
    songs.push_back({"built-in", Bytes(MODULE_XM, MODULE_XM + MODULE_XM_SIZE)});
    for_each_mixer_kernels([&](const MixerKernels& kernels) {
        const ReadPathRuns runs;
        for (const FixtureSong& song : songs) {
            LoadedPair pair = load_twice(song.bytes.data(), song.bytes.size());
            ASSERT_NE(pair.blocks, nullptr) << song.name;
            size_t next = 0;
            expect_blocks_match_frames(
                *pair.blocks, *pair.frames, 28 * 48000,
                [&] { return BLOCK_LENGTHS[next++ % std::size(BLOCK_LENGTHS)]; },
                kernels.name + ": " + song.name);
            if (HasFatalFailure()) return;
        }
        // A loaded sample lies inside sample_data, so no run needs its indices checked.
        expect_every_read_path(runs, kernels, {READ_CHECKED});
    });
}

TEST(PlayerRender, BlocksOfRandomLengthsGiveTheSameBitsAsFrames)
{
    std::mt19937 random(9); // the same lengths on every run and every machine
    for (uint8_t amiga : {0, 1}) {
        PlayerPtr blocks = varied_song(amiga);
        PlayerPtr frames = varied_song(amiga);
        start_playback(*blocks);
        start_playback(*frames);
        expect_blocks_match_frames(
            *blocks, *frames, 20 * 48000, [&] { return 1 + random() % 6000; },
            "varied song, amiga " + std::to_string(amiga));
        if (HasFatalFailure()) return;
    }
}

TEST(PlayerRender, OutputIsTheSameBitsOnEveryBuild)
{
    struct Case {
        uint8_t amiga;
        uint64_t hash;
    };
    const Case cases[] = {{0, 3333546548950003504u}, {1, 2413801140740930727u}};
    for (const Case& c : cases) {
        PlayerPtr player = varied_song(c.amiga);
        start_playback(*player);
        EXPECT_EQ(render_hash(*player, 4 * 48000), c.hash) << "amiga " << int(c.amiga);
    }
}

// The song played twice side by side, with random auto-vibrato: each Player draws from a
// generator of its own, so neither play disturbs the other. start_playback keeps the
// generator where it is: for a Player it starts once, at 0, when the block is made.
TEST(PlayerRender, EachPlayerHasItsOwnRandomWaveform)
{
    PlayerPtr first = varied_song(0);
    PlayerPtr second = varied_song(0);
    for (Player* p : {first.get(), second.get()}) {
        p->instruments[0].vibrato_type = WAVE_RANDOM;
        EXPECT_EQ(p->random_state, 0u);
        start_playback(*p);
    }
    for (int i = 0; i < 20000; ++i) {
        float a[2] = {0.0f, 0.0f};
        float b[2] = {0.0f, 0.0f};
        render_frame(*first, a);
        render_frame(*second, b);
        ASSERT_EQ(bits_as<uint64_t>(a), bits_as<uint64_t>(b)) << i;
    }
    const uint32_t drawn = first->random_state;
    EXPECT_NE(drawn, 0u);
    start_playback(*first);
    EXPECT_EQ(first->random_state, drawn);
}
