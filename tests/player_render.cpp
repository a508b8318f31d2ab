// Whole-song renders: the output is the same bits on every build and architecture, and the
// frame clock and the mixer fit together as render_frame.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "player/internal.h"
#include "player/player.h"
#include "support/player_builder.h"

namespace {

// A four-channel song that reaches every float path: both period scales, arpeggio, vibrato,
// auto-vibrato, tremolo, portamento, envelopes, fadeout, panning and all three loop kinds.
PlayerPtr varied_song(uint8_t amiga)
{
    // The frame total is the sum of the three waves built below, 64, 50 and 3000 frames, so a
    // change to one of their lengths has to be made here too.
    PlayerPtr player = build_player({.channels = 4,
                                     .pattern_rows = {16, 16},
                                     .song_length = 3,
                                     .instruments = 3,
                                     .samples = 3,
                                     .frames = 64 + 50 + 3000});
    Player& p = *player;
    p.amiga_periods = amiga;
    // Position 2 plays pattern 0 again, so the three positions need only two patterns.
    p.orders[2] = 0;
    p.initial_speed = 3;
    p.initial_bpm = 140;
    p.initial_panning[1] = 40;
    p.initial_panning[2] = 220;

    std::vector<int16_t> wave(64), bounce(50), noise(3000);
    // A triangle that climbs from -31000 at frame 0 to 31 * 2000 - 31000 = 31000 at frame 31 and
    // falls back the same way, so it stays inside int16_t.
    for (int i = 0; i < 64; ++i)
        wave[i] = static_cast<int16_t>((i < 32 ? i : 63 - i) * 2000 - 31000);
    // A parabola from -16000 up to 49 * 49 * 13 - 16000 = 15213, also within int16_t.
    for (int i = 0; i < 50; ++i)
        bounce[i] = static_cast<int16_t>(i * i * 13 - 16000);
    // The noise comes from a fixed seed and unsigned arithmetic that wraps modulo 2^32, so each
    // build gets the same samples. A library distribution could differ between implementations and
    // change the hashes below.
    uint32_t seed = 7;
    for (int16_t& frame : noise) {
        seed = seed * 1103515245u + 12345u;
        frame = static_cast<int16_t>(seed >> 16);
    }
    // The loop arguments differ in the three calls, which is how the song gets its three loop
    // kinds.
    add_sample(p, 0, wave, 64);
    add_sample(p, 1, bounce, 30, true).finetune = -5;
    add_sample(p, 2, noise).relative_note = 3;

    Instrument& lead = p.instruments[0];
    lead.volume_envelope.point_count = 4;
    lead.volume_envelope.points[1] = {6, 64};
    lead.volume_envelope.points[2] = {14, 30};
    lead.volume_envelope.points[3] = {40, 50};
    // The sustain point is also the end of the loop from point 1 to point 2, so sustain and loop
    // meet on the same point.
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

    // Five rows of four channels, each cell being note, instrument, volume column, effect and
    // parameter.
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
    // The table repeats every five rows, and pattern 1 starts two rows into it: its row 0 is table
    // row 2, while row 15 of pattern 0 is table row 0. As 16 is no multiple of 5, the patterns
    // also end at different places in the table.
    for (uint16_t pattern = 0; pattern < 2; ++pattern) {
        for (uint16_t row = 0; row < 16; ++row) {
            for (uint8_t c = 0; c < 4; ++c)
                cell(p, pattern, row, c) = cells[(row + pattern * 2) % 5][c];
        }
    }
    // This must follow the loop, which has just put the tone portamento of table row (15 + 2) % 5
    // = 2 into this cell.
    cell(p, 1, 15, 0) = {0, 0, 0, EFFECT_SET_GLOBAL_VOLUME, 64};
    return player;
}

// FNV-1a over the bits of every output float.
uint64_t render_hash(Player& player, int frames)
{
    // Each step folds in a whole 32-bit float, left before right, where textbook FNV-1a takes
    // single bytes. Hashing the bits also tells -0.0 from 0.0.
    uint64_t hash = 0xCBF29CE484222325u;
    for (int i = 0; i < frames; ++i) {
        float frame[2] = {0.0f, 0.0f};
        render_frame(player, frame);
        for (float value : frame) {
            hash ^= std::bit_cast<uint32_t>(value);
            hash *= 0x100000001B3u;
        }
    }
    return hash;
}

} // namespace

TEST(PlayerRender, OutputIsTheSameBitsOnEveryBuild)
{
    struct Case {
        uint8_t amiga;
        uint64_t hash;
    };
    // These hashes belong to exactly this song and this number of frames, so an edit to
    // varied_song or to the frame count calls for new values.
    const Case cases[] = {{0, 3333546548950003504u}, {1, 2413801140740930727u}};
    for (const Case& c : cases) {
        PlayerPtr player = varied_song(c.amiga);
        start_playback(*player);
        // The song has 48 rows of 3 ticks, and a tick at 140 BPM lasts 2.5 / 140 s, so one play
        // takes about 2.57 s. Four seconds at 48 kHz therefore run past its end as well.
        EXPECT_EQ(render_hash(*player, 4 * 48000), c.hash) << "amiga " << int(c.amiga);
    }
}

TEST(PlayerRender, RenderFrameIsTheClockThenTheMix)
{
    PlayerPtr whole = varied_song(0);
    PlayerPtr halves = varied_song(0);
    start_playback(*whole);
    start_playback(*halves);
    bool sound = false;
    // 20000 frames are about 0.42 s, or nearly eight rows of 53.6 ms, enough to pass through all
    // five table rows.
    for (int i = 0; i < 20000; ++i) {
        float a[2] = {0.0f, 0.0f};
        float b[2] = {0.0f, 0.0f};
        render_frame(*whole, a);
        advance_timing(*halves);
        mix_frame(*halves, b);
        // The bits are compared because float equality would let 0.0 match -0.0.
        ASSERT_EQ(std::bit_cast<uint32_t>(a[0]), std::bit_cast<uint32_t>(b[0])) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(a[1]), std::bit_cast<uint32_t>(b[1])) << i;
        ASSERT_TRUE(std::isfinite(a[0]) && std::isfinite(a[1])) << i;
        sound |= a[0] != 0.0f;
    }
    // Two silent players would agree as well, so at least one left sample must be non-zero for the
    // comparison to mean something.
    EXPECT_TRUE(sound);
}

// The song played twice side by side, with random auto-vibrato: each Player draws from a
// generator of its own, so neither play disturbs the other. start_playback keeps the
// generator where it is: for a Player it starts once, at 0, when the block is made.
TEST(PlayerRender, EachPlayerHasItsOwnRandomWaveform)
{
    PlayerPtr first = varied_song(0);
    PlayerPtr second = varied_song(0);
    // The instrument is changed and the untouched generator checked before playback starts, since
    // rendering moves the state on.
    for (Player* p : {first.get(), second.get()}) {
        p->instruments[0].vibrato_type = WAVE_RANDOM;
        EXPECT_EQ(p->random_state, 0u);
        start_playback(*p);
    }
    // The two renders alternate, so with a shared generator each player would get only every other
    // draw and the outputs would drift apart.
    for (int i = 0; i < 20000; ++i) {
        float a[2] = {0.0f, 0.0f};
        float b[2] = {0.0f, 0.0f};
        render_frame(*first, a);
        render_frame(*second, b);
        // Both channels are compared at once, as the two floats together are as wide as a
        // uint64_t.
        ASSERT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << i;
    }
    const uint32_t drawn = first->random_state;
    // Proves that random numbers were really drawn; otherwise the loop above would pass without
    // testing the generator.
    EXPECT_NE(drawn, 0u);
    start_playback(*first);
    EXPECT_EQ(first->random_state, drawn);
}
