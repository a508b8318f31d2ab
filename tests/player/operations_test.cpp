// The channel operations effects are built from: slides, parameter memory, portamento,
// arpeggio, vibrato, tremolo, tremor, multi-retrigger and the shared volume slide.
#include <gtest/gtest.h>

#include <vector>

#include "player/internal.h"
#include "player/player.h"
#include "support/player_builder.h"

namespace {

// The tests call one operation at a time on this channel and set the fields it reads by hand,
// without playing a cell first.
struct OperationRig {
    PlayerPtr player = build_player({.frames = 100});
    Player& p = *player;
    Channel& channel = p.channels[0];
    PatternSlot slot{};

    OperationRig()
    {
        add_sample(p, 0, std::vector<int16_t>(100, 1));
        start_playback(p);
        // Some operations look at the cell as well as their arguments: vibrato at its effect,
        // multi_retrig at its volume byte. The pointer leads into this rig, so the rig must not be
        // copied or moved.
        channel.slot = &slot;
    }
};

} // namespace

// The high nibble slides up, the low one down, and the result stays within 0 and the limit. 250 +
// 15 is 265, which would wrap to 9 in eight bits, so the sum must be limited before it is stored.
TEST(PlayerOperations, SlideVolumeStopsAtItsLimits)
{
    struct Case {
        uint8_t level, value, limit, result;
    };
    const Case cases[] = {
        {10, 0x12, 64, 11}, // the low nibble is ignored when the high nibble is set
        {3, 0x05, 64, 0},      {62, 0x30, 64, 64}, {250, 0xF0, 255, 255},
        {200, 0x05, 255, 195}, {10, 0x00, 64, 10},
    };
    for (const Case& c : cases) {
        uint8_t level = c.level;
        slide_volume(level, c.value, c.limit);
        EXPECT_EQ(level, c.result) << int(c.level) << " " << std::hex << int(c.value);
    }
}

// Each nibble is remembered on its own, so a cell can change one half of a parameter, such as 0x34
// to 0x44, and keep the other.
TEST(PlayerOperations, SetNibblesReplacesOnlyNonZeroNibbles)
{
    struct Case {
        uint8_t memory, value, result;
    };
    const Case cases[] = {
        {0x34, 0x40, 0x44}, {0x34, 0x05, 0x35}, {0x34, 0x00, 0x34}, {0x34, 0x67, 0x67}};
    for (const Case& c : cases) {
        uint8_t memory = c.memory;
        set_nibbles(memory, c.value);
        EXPECT_EQ(memory, c.result) << std::hex << int(c.memory) << " " << int(c.value);
    }
}

// The glissando remainder is added along with the delta: 100 + 20 - 8 = 112. Clamping turns a
// negative sum into 1 but lets an exact 0 stand. The other two modes wrap at 65536, so 65540
// becomes 4, and SLIDE_STOP also drops the sample when that happens. The remainder and the vibrato
// offset are used up in every mode.
TEST(PlayerOperations, SlidePeriodModes)
{
    struct Case {
        uint16_t period;
        int8_t remainder;
        int16_t delta;
        PeriodSlide mode;
        uint16_t result;
        bool keeps_sample;
    };
    const Case cases[] = {
        {10, 0, -32, SLIDE_CLAMP, 1, true},     {10, 0, -10, SLIDE_CLAMP, 0, true},
        {65530, 0, 10, SLIDE_WRAP, 4, true},    {5, 0, -10, SLIDE_WRAP, 65531, true},
        {65530, 0, 10, SLIDE_STOP, 4, false},   {5, 0, -10, SLIDE_STOP, 65531, false},
        {65530, 0, 5, SLIDE_STOP, 65535, true}, {100, -20, 0, SLIDE_WRAP, 80, true},
        {100, 20, -8, SLIDE_CLAMP, 112, true},
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.channel.sample = &rig.p.samples[0];
        rig.channel.period = c.period;
        rig.channel.glissando_remainder = c.remainder;
        rig.channel.vibrato_offset = 9;
        slide_period(rig.channel, c.delta, c.mode);
        EXPECT_EQ(rig.channel.period, c.result)
            << c.period << " " << c.delta << " mode " << int(c.mode);
        EXPECT_EQ(rig.channel.sample != nullptr, c.keeps_sample) << c.period << " " << c.delta;
        EXPECT_EQ(rig.channel.glissando_remainder, 0);
        EXPECT_EQ(rig.channel.vibrato_offset, 0);
    }
}

// A tick moves 4 x 16 = 64 units. From 4616 a full step would reach 4552, beyond the target, so
// the period lands on 4608 and stays there.
TEST(PlayerOperations, TonePortamentoStopsOnTheTarget)
{
    OperationRig rig;
    rig.channel.period = 5000;
    rig.channel.porta_target = 4608;
    rig.channel.porta_speed = 16;
    std::vector<int> periods;
    for (int i = 0; i < 8; ++i) {
        tone_portamento(rig.p, rig.channel);
        periods.push_back(rig.channel.period);
    }
    EXPECT_EQ(periods, (std::vector<int>{4936, 4872, 4808, 4744, 4680, 4616, 4608, 4608}));
}

// The unrounded pitch falls 4588, 4568, 4548 and so on, while the period shows the nearest
// multiple of 64. The remainder carries the difference to the next tick; without it 4588 would
// round back to 4608 each time and the glide would never move.
TEST(PlayerOperations, GlissandoMovesInSemitones)
{
    OperationRig rig;
    rig.channel.period = 4608;
    rig.channel.porta_target = 4000;
    rig.channel.porta_speed = 5; // 20 units a tick
    rig.channel.glissando = 1;
    std::vector<int> periods;
    for (int i = 0; i < 8; ++i) {
        tone_portamento(rig.p, rig.channel);
        periods.push_back(rig.channel.period);
    }
    EXPECT_EQ(periods, (std::vector<int>{4608, 4544, 4544, 4544, 4480, 4480, 4480, 4480}));
    // After eight ticks the unrounded pitch is 4608 - 160 = 4448, which is 32 below the 4480
    // shown.
    EXPECT_EQ(rig.channel.glissando_remainder, -32); // underneath, 20 units a tick
}

// The semitone grid is 64 units wide and shifted by -4 units per finetune step. For 4600 with
// finetune -3, 4600 - 12 + 32 = 4620 rounds down to 4608, and taking the shift off again gives
// 4620. The remainder is the old period less the new one, here -20.
TEST(PlayerOperations, RoundToSemitoneRoundsTowardMinusInfinity)
{
    struct Case {
        uint16_t period;
        int8_t finetune;
        uint16_t result;
        int8_t remainder;
    };
    const Case cases[] = {
        {4608, 0, 4608, 0},    {4639, 0, 4608, 31}, {4640, 0, 4672, -32}, {4620, -3, 4620, 0},
        {4600, -3, 4620, -20}, {10, -16, 0, 10}, // the sum -22 rounds down to -64, not up to 0
        {2, 1, 65532, 6},                        // a result below 0 wraps
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.channel.period = c.period;
        rig.channel.finetune = c.finetune;
        round_to_semitone(rig.p, rig.channel);
        EXPECT_EQ(rig.channel.period, c.result) << c.period << " " << int(c.finetune);
        EXPECT_EQ(rig.channel.glissando_remainder, c.remainder)
            << c.period << " " << int(c.finetune);
    }
    // Amiga semitones are not evenly spaced, so the period is left as it is. 1713 is one off the
    // 1712 of index 768, so any rounding would show.
    OperationRig amiga;
    amiga.p.amiga_periods = 1;
    amiga.channel.period = 1713;
    round_to_semitone(amiga.p, amiga.channel);
    EXPECT_EQ(amiga.channel.period, 1713);
}

// The ticks left in the row, modulo 3, pick the note: 2 gives the low nibble, 1 the high nibble
// and 0 the base note. At speed 6, tick 1 leaves 5, so 7 semitones. With 16 ticks left the base
// note sounds, although 16 modulo 3 is 1.
TEST(PlayerOperations, ArpeggioCountsFromTheEndOfTheRow)
{
    struct Case {
        uint8_t speed;
        std::vector<int> semitones; // ticks 1..speed-1
    };
    const Case cases[] = {
        {6, {7, 4, 0, 7, 4}},
        {3, {7, 4}},
        {18, {7, 0, 0, 7, 4, 0, 7, 4, 0, 7, 4, 0, 7, 4, 0, 7, 4}}, // 17 ticks left, then 16
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.p.speed = c.speed;
        rig.channel.period = 4608;
        std::vector<int> semitones;
        for (uint8_t tick = 1; tick < c.speed; ++tick) {
            rig.p.current_tick = tick;
            arpeggio(rig.p, rig.channel, 0x47);
            semitones.push_back(rig.channel.arpeggio_semitones);
        }
        EXPECT_EQ(semitones, c.semitones) << "speed " << int(c.speed);
        EXPECT_EQ(rig.channel.arpeggio_active, 1);
    }
}

// The offset is taken before the phase moves on, so the first one is 0. Speed nibble 4 advances
// the phase by 16 a call, 96 after six. The fine effect gives a quarter of each offset with the
// fraction dropped, so -59 becomes -14. The period itself must not change.
TEST(PlayerOperations, VibratoOffsetsFollowTheSine)
{
    struct Case {
        uint8_t effect;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {EFFECT_VIBRATO, {0, -24, -45, -59, -63, -56}},
        {EFFECT_FINE_VIBRATO, {0, -6, -11, -14, -15, -14}},
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.slot.effect = c.effect;
        rig.channel.period = 4608;
        rig.channel.vibrato_param = 0x48;
        std::vector<int> offsets;
        for (int i = 0; i < 6; ++i) {
            vibrato(rig.p, rig.channel);
            offsets.push_back(rig.channel.vibrato_offset);
        }
        EXPECT_EQ(offsets, c.offsets) << int(c.effect);
        EXPECT_EQ(rig.channel.vibrato_pos, 96);
        EXPECT_EQ(rig.channel.period, 4608);
    }
}

// The wave runs from -128 to 127, and fractions are dropped toward zero: 15 x 127 / 32 gives 59.
// The ramp-down rows fit a wave of -1 minus the phase as a signed byte, so phase 224, or -32,
// gives 31 and an offset of 14.
TEST(PlayerOperations, TremoloOffsetsAndTheRampThatFollowsTheVibrato)
{
    struct Case {
        uint8_t control, tremolo_pos, vibrato_pos;
        int offset;
    };
    // Depth 15: offset = 15 * wave / 32.
    const Case cases[] = {
        {WAVE_SINE, 64, 0, -59},
        {WAVE_SINE, 192, 0, 59},
        {WAVE_SQUARE, 0, 0, -60},
        {WAVE_RAMP_UP, 64, 0, 30},
        {WAVE_RAMP_DOWN, 32, 0, -15},                     // wave at phase 32
        {WAVE_RAMP_DOWN, 32, 128, -45},                   // mirrored to 96
        {WAVE_RAMP_DOWN, 160, 0, 14},                     // mirrored to 224
        {WAVE_RAMP_DOWN | WAVE_KEEP_PHASE, 160, 200, 44}, // mirrored twice, to 160
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.channel.tremolo_control = c.control;
        rig.channel.tremolo_pos = c.tremolo_pos;
        rig.channel.vibrato_pos = c.vibrato_pos;
        tremolo(rig.p, rig.channel, 0x3F);
        EXPECT_EQ(rig.channel.volume_offset, c.offset)
            << int(c.control) << " " << int(c.tremolo_pos) << " " << int(c.vibrato_pos);
        // The tremolo's own phase moves by 4 times the speed nibble, 12 here, whatever the vibrato
        // phase did to the wave.
        EXPECT_EQ(rig.channel.tremolo_pos, static_cast<uint8_t>(c.tremolo_pos + 12));
    }
}

// Each nibble lasts one tick more than its value, so 0x21 is three ticks on and two off. An offset
// of 64 is as large as the full volume. The phase carries over from call to call.
TEST(PlayerOperations, TremorAlternatesOnAndOffPhases)
{
    OperationRig rig;
    std::vector<int> offsets;
    for (int i = 0; i < 10; ++i) {
        tremor(rig.channel, 0x21);
        offsets.push_back(rig.channel.volume_offset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, 0, 64, 64, 0, 0, 0, 64, 64}));
}

// The low nibble is the interval, the high one the volume change at each restart: 5 takes off 16,
// 6 leaves two thirds, 7 halves, 9 adds 1, E gives one and a half times, F doubles, and 8 changes
// nothing. Results are cut to whole numbers, so 40 becomes 26, and held within 0 and 64.
TEST(PlayerOperations, MultiRetrigRestartsAndScalesTheVolume)
{
    struct Case {
        uint8_t param, volume_byte, volume;
        std::vector<int> volumes; // after ticks 0..8
        std::vector<int> restarts;
    };
    const Case cases[] = {
        {0x83, 0, 40, {40, 40, 40, 40, 40, 40, 40, 40, 40}, {2, 5, 8}},
        {0xF2, 0, 10, {10, 20, 20, 40, 40, 64, 64, 64, 64}, {1, 3, 5, 7}},
        {0x51, 0, 40, {24, 8, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x61, 0, 60, {40, 26, 17, 11, 7, 4, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0xE1, 0, 20, {30, 45, 64, 64, 64, 64, 64, 64, 64}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x92, 0, 63, {63, 64, 64, 64, 64, 64, 64, 64, 64}, {1, 3, 5, 7}},
        // A set-volume keeps its volume; any volume byte keeps tick 0 from counting.
        {0x72, 0x30, 32, {32, 32, 32, 32, 32, 32, 32, 32, 32}, {2, 4, 6, 8}},
        {0x72, 0x61, 32, {32, 32, 16, 16, 8, 8, 4, 4, 2}, {2, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        OperationRig rig;
        rig.slot = {49, 1, c.volume_byte, EFFECT_MULTI_RETRIG, c.param};
        // Set by hand because process_cell, which would fill them in from the cell, does not run
        // here.
        rig.channel.note = 49;
        rig.channel.instrument_number = 1;
        rig.channel.volume = c.volume;
        std::vector<int> volumes;
        std::vector<int> restarts;
        for (uint8_t tick = 0; tick < 9; ++tick) {
            rig.p.current_tick = tick;
            // Put back to frame 1 before each call, so a position of 0 afterwards can only mean a
            // restart on this tick.
            rig.channel.position = 4096;
            multi_retrig(rig.p, rig.channel, c.param);
            volumes.push_back(rig.channel.volume);
            if (rig.channel.position == 0) restarts.push_back(tick);
        }
        EXPECT_EQ(volumes, c.volumes) << std::hex << int(c.param);
        EXPECT_EQ(restarts, c.restarts) << std::hex << int(c.param);
    }
}

// An F beside a non-zero nibble marks a fine slide by the other one: 0xF3 goes down 3, 0x3F up 3.
// Beside a 0 it is a plain amount, so 0xF0 goes up 15 and 0x0F down 15.
TEST(PlayerOperations, SharedVolumeSlideReadsTheNibbles)
{
    struct Case {
        uint8_t last_param;
        int volume;
    };
    const Case cases[] = {{0xF3, 37}, {0x3F, 43}, {0x30, 43}, {0x05, 35}, {0xF0, 55}, {0x0F, 25}};
    for (const Case& c : cases) {
        OperationRig rig;
        rig.channel.volume = 40;
        // A leftover offset, such as tremolo or tremor writes, which the slide must clear.
        rig.channel.volume_offset = 12;
        rig.channel.last_param = c.last_param;
        shared_volume_slide(rig.channel);
        EXPECT_EQ(rig.channel.volume, c.volume) << std::hex << int(c.last_param);
        EXPECT_EQ(rig.channel.volume_offset, 0);
    }
}
