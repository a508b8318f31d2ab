// Effect dispatch through played rows: which operation runs for which code, with which
// memory, and on which tick of the row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "player/internal.h"
#include "player/player.h"
#include "support/player_builder.h"

namespace {

// Each semitone is 64 on this scale and a higher note has a smaller period, so note 37, an octave
// lower, is 4608 + 12 * 64 = 5376.
constexpr uint8_t NOTE_C4 = 49; // period 4608 on the linear scale

// One 8-row pattern at speed 6 and a looping sample for instrument 1.
struct EffectRig {
    // player must stay declared before p: members are initialised in declaration order, and p
    // binds to *player.
    PlayerPtr player;
    Player& p;

    explicit EffectRig(uint8_t channels = 1)
        : player(build_player({.channels = channels, .pattern_rows = {8}, .frames = 64})),
          p(*player)
    {
        // The loop covers all 64 frames, so a note does not end by itself, and a null sample in a
        // test means that the effect stopped or withheld it.
        add_sample(p, 0, std::vector<int16_t>(64, 1000), 64);
    }

    PatternSlot& at(uint16_t row, uint8_t channel = 0) { return cell(p, 0, row, channel); }
    Channel& channel(uint8_t c = 0) { return p.channels[c]; }

    // A field of channel 0 after each of n ticks.
    std::vector<int> trace(int n, const std::function<int(const Channel&)>& field)
    {
        // The ticks run on from wherever playback stands, so a second call continues the first
        // instead of starting again.
        std::vector<int> values;
        for (int i = 0; i < n; ++i) {
            run_tick(p);
            values.push_back(field(p.channels[0]));
        }
        return values;
    }
};

int volume_of(const Channel& c)
{
    return c.volume;
}
int period_of(const Channel& c)
{
    return c.period;
}

} // namespace

TEST(PlayerEffects, VolumeSlideActsAfterTheFirstTickAndRemembers)
{
    EffectRig rig;
    // In the volume column 0x10 + v sets volume v, here 20. Both nibbles of 0x12 are set, and the
    // trace climbs by 1 a tick, so the upward high nibble wins over the downward low one.
    rig.at(0) = {NOTE_C4, 1, 0x10 + 20, EFFECT_VOLUME_SLIDE, 0x12};
    rig.at(1) = {0, 0, 0, EFFECT_VOLUME_SLIDE, 0};
    start_playback(rig.p);
    EXPECT_EQ(rig.trace(12, volume_of),
              (std::vector<int>{20, 21, 22, 23, 24, 25, 25, 26, 27, 28, 29, 30}));
}

TEST(PlayerEffects, VolumeColumnTickCommands)
{
    struct Case {
        uint8_t volume_byte;
        std::vector<int> volumes, pannings; // ticks 0..3
    };
    // Before the row: volume 30, panning 250, from the cells of row 0.
    const Case cases[] = {
        {0x63, {30, 27, 24, 21}, {250, 250, 250, 250}},
        {0x74, {30, 34, 38, 42}, {250, 250, 250, 250}},
        {0xD4, {30, 30, 30, 30}, {250, 246, 242, 238}},
        {0xE3, {30, 30, 30, 30}, {250, 253, 255, 255}},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0x10 + 30, EFFECT_SET_PANNING, 250};
        rig.at(1) = {0, 0, c.volume_byte, 0, 0};
        start_playback(rig.p);
        run_ticks(rig.p, 6);
        EXPECT_EQ(rig.trace(4, volume_of), c.volumes) << std::hex << int(c.volume_byte);
        // Tracing the volume has used up the ticks of the row, so the panning needs a second
        // player brought to the same point.
        EffectRig again;
        again.at(0) = rig.at(0);
        again.at(1) = rig.at(1);
        start_playback(again.p);
        run_ticks(again.p, 6);
        EXPECT_EQ(again.trace(4, [](const Channel& ch) { return int(ch.panning); }), c.pannings)
            << std::hex << int(c.volume_byte);
    }
}

TEST(PlayerEffects, PortaUpClampsWherePortaDownWraps)
{
    struct Case {
        uint8_t effect;
        uint16_t period;
        std::vector<int> periods; // ticks 1..3
    };
    const Case cases[] = {
        {EFFECT_PORTA_UP, 40, {8, 1, 1}},
        {EFFECT_PORTA_DOWN, 65500, {65532, 28, 60}},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        // The parameter counts four period units: 8 moves 32 a tick. Up from 40 gives 8, and the
        // next step would go below 1, so it stays at 1; down from 65500 gives 65532, then 65564 -
        // 65536 = 28.
        rig.at(0) = {NOTE_C4, 1, 0, c.effect, 8};
        start_playback(rig.p);
        // Tick 0 starts the note and sets its period, so the test's own period has to be written
        // after it.
        run_ticks(rig.p, 1);
        rig.channel().period = c.period;
        EXPECT_EQ(rig.trace(3, period_of), c.periods) << int(c.effect);
    }
}

TEST(PlayerEffects, FinePortamentosActOnceAndRemember)
{
    struct Case {
        uint8_t effect, param;
        int first_row, second_row; // periods after each row, from 4608; the second has param 0
    };
    const Case cases[] = {
        {EFFECT_FINE_PORTA_UP, 3, 4596, 4584},
        {EFFECT_FINE_PORTA_DOWN, 3, 4620, 4632},
        {EFFECT_EXTRA_FINE_PORTA_UP, 3, 4605, 4602},
        {EFFECT_EXTRA_FINE_PORTA_DOWN, 3, 4611, 4614},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0, c.effect, c.param};
        rig.at(1) = {0, 0, 0, c.effect, 0};
        start_playback(rig.p);
        // A whole row passes before the check, so a slide that repeated on later ticks would show:
        // one fine step of 3 * 4 gives 4608 - 12 = 4596, and one extra fine step of 3 gives 4605.
        run_ticks(rig.p, 6);
        EXPECT_EQ(rig.channel().period, c.first_row) << int(c.effect);
        run_ticks(rig.p, 6);
        EXPECT_EQ(rig.channel().period, c.second_row) << int(c.effect);
    }
}

TEST(PlayerEffects, SharedPortamentoFineAtRowStartCoarsePerTick)
{
    struct Case {
        uint8_t effect, last_param;
        std::vector<int> periods; // ticks 0..3
    };
    // A high nibble of F makes a fine step of four units per count and E one of single units, both
    // on tick 0: 0xF2 moves 8, 0xE2 moves 2. 0x12 slides by its whole byte from tick 1 on: 18 * 4
    // = 72.
    const Case cases[] = {
        {EFFECT_PORTA_UP_SHARED, 0xF2, {4600, 4600, 4600, 4600}},
        {EFFECT_PORTA_UP_SHARED, 0xE2, {4606, 4606, 4606, 4606}},
        {EFFECT_PORTA_UP_SHARED, 0x12, {4608, 4536, 4464, 4392}},
        {EFFECT_PORTA_DOWN_SHARED, 0xF2, {4616, 4616, 4616, 4616}},
        {EFFECT_PORTA_DOWN_SHARED, 0x12, {4608, 4680, 4752, 4824}},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0, c.effect, c.last_param};
        start_playback(rig.p);
        EXPECT_EQ(rig.trace(4, period_of), c.periods)
            << int(c.effect) << std::hex << " " << int(c.last_param);
    }
}

TEST(PlayerEffects, SharedPortamentoPastTheRangeStopsTheNote)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_PORTA_DOWN_SHARED, 0x40};
    start_playback(rig.p);
    run_ticks(rig.p, 1);
    // One tick of 0x40 adds 64 * 4 = 256, and 65400 + 256 is past 65535. Here the note ends,
    // unlike EFFECT_PORTA_DOWN, whose period wraps.
    rig.channel().period = 65400;
    run_ticks(rig.p, 1);
    EXPECT_EQ(rig.channel().sample, nullptr);
}

TEST(PlayerEffects, VibratoMemoryPerNibbleAndItsOffsetEndsWithTheVibratoRows)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_VIBRATO, 0x23};
    rig.at(1) = {0, 0, 0, EFFECT_VIBRATO, 0x40};
    rig.at(2) = {0, 0, 0xB5, 0, 0};
    rig.at(3) = {0, 0, 0, 0, 0};
    start_playback(rig.p);
    // Depth 3 on the sine, 8 phase steps a tick: 3 * -90 / 16 at phase 32.
    run_ticks(rig.p, 6);
    EXPECT_EQ(rig.channel().vibrato_param, 0x23);
    // The phase is used before it advances, and tick 0 does neither: ticks 1 to 5 read phases 0,
    // 8, 16, 24 and 32. -270 / 16 is -16.875, cut toward zero.
    EXPECT_EQ(rig.channel().vibrato_offset, -16);
    // The speed nibble becomes 4, the depth stays 3: 3 * -60 / 16 at phase 104.
    run_ticks(rig.p, 6);
    EXPECT_EQ(rig.channel().vibrato_param, 0x43);
    // The phase runs on from 40, now by 4 * 4 = 16 a tick: 40, 56, 72, 88, 104.
    EXPECT_EQ(rig.channel().vibrato_offset, -11);
    run_ticks(rig.p, 1); // a volume-column vibrato row keeps the offset when it is read
    EXPECT_EQ(rig.channel().vibrato_offset, -11);
    // The volume column sets depth 5 and keeps speed 4: 5 * 125 / 16 at phase 184.
    run_ticks(rig.p, 5);
    EXPECT_EQ(rig.channel().vibrato_param, 0x45);
    EXPECT_EQ(rig.channel().vibrato_offset, 39);
    run_ticks(rig.p, 1);
    // The volume-column vibrato cleared vibrato_from_effect, so the offset stays this time.
    EXPECT_EQ(rig.channel().vibrato_offset, 39);
    EXPECT_EQ(rig.channel().period, 4608);
}

TEST(PlayerEffects, EffectColumnVibratoOffsetIsClearedOnTheNextPlainRow)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_VIBRATO, 0x48};
    start_playback(rig.p);
    run_ticks(rig.p, 3);
    EXPECT_EQ(rig.channel().vibrato_offset, -24); // 8 * -48 / 16 at phase 16
    run_ticks(rig.p, 4);
    EXPECT_EQ(rig.channel().vibrato_offset, 0);
}

TEST(PlayerEffects, SharedTremoloHalvesTheOffsetTowardMinusInfinity)
{
    struct Case {
        uint8_t phase;
        int offset;
    };
    const Case cases[] = {{48, -4}, {176, 3}}; // depth 2: 2 * -118 / 32 = -7, 2 * 118 / 32 = 7
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0, 0, 0};
        rig.at(1) = {0, 0, 0, EFFECT_TREMOLO_SHARED, 0x02};
        start_playback(rig.p);
        // Seven ticks end on tick 0 of row 1, before the tremolo has acted, so the phase set below
        // is the one tick 1 reads.
        run_ticks(rig.p, 7);
        rig.channel().tremolo_pos = c.phase;
        run_ticks(rig.p, 1);
        // Halving -7 gives -3.5, which goes down to -4, and 7 gives 3. Division that cuts toward
        // zero would give -3 in the first case.
        EXPECT_EQ(rig.channel().volume_offset, c.offset) << int(c.phase);
    }
}

TEST(PlayerEffects, SharedVolumeSlideFineAtRowStartCoarsePerTick)
{
    struct Case {
        uint8_t last_param, fast;
        std::vector<int> volumes; // ticks 0..5, from 30
    };
    // A nibble F beside a non-zero nibble makes a fine slide on tick 0: 0xF3 is down 3, 0x3F up 3.
    // 0xF0 is no single fine step but up 15 a tick, from tick 0 even without fast: 45, 60, then 75
    // limited to 64. With fast set, 0x30 also starts on tick 0.
    const Case cases[] = {
        {0xF3, 0, {27, 27, 27, 27, 27, 27}}, {0x3F, 0, {33, 33, 33, 33, 33, 33}},
        {0x30, 0, {30, 33, 36, 39, 42, 45}}, {0x30, 1, {33, 36, 39, 42, 45, 48}},
        {0xF0, 0, {45, 60, 64, 64, 64, 64}}, {0x03, 0, {30, 27, 24, 21, 18, 15}},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.p.fast_volume_slides = c.fast;
        rig.at(0) = {NOTE_C4, 1, 0x10 + 30, EFFECT_VOLUME_SLIDE_SHARED, c.last_param};
        start_playback(rig.p);
        EXPECT_EQ(rig.trace(6, volume_of), c.volumes)
            << std::hex << int(c.last_param) << " " << int(c.fast);
    }
}

TEST(PlayerEffects, SharedEffectsUseTheLastParameterOfAnyEffect)
{
    EffectRig rig;
    // The panning command is there for its parameter: 4 stays behind as the last one, and the
    // slide with parameter 0 in row 1 takes it as down 4. Five ticks give 30 - 5 * 4 = 10.
    rig.at(0) = {NOTE_C4, 1, 0x10 + 30, EFFECT_SET_PANNING, 0x04};
    rig.at(1) = {0, 0, 0, EFFECT_VOLUME_SLIDE_SHARED, 0};
    start_playback(rig.p);
    run_ticks(rig.p, 12);
    EXPECT_EQ(rig.channel().volume, 10);
}

TEST(PlayerEffects, NoteDelayPastTheRowLosesTheCell)
{
    EffectRig rig;
    // At speed 6 the row has ticks 0 to 5, so tick 6 never comes. The note, the instrument and the
    // volume 0x30 - 0x10 = 32 are then all dropped.
    rig.at(0) = {NOTE_C4, 1, 0x30, EFFECT_NOTE_DELAY, 6};
    start_playback(rig.p);
    run_ticks(rig.p, 12);
    EXPECT_EQ(rig.channel().sample, nullptr);
    EXPECT_EQ(rig.channel().instrument_number, 0);
    EXPECT_EQ(rig.channel().volume, 0);
}

TEST(PlayerEffects, DelayedNoteStartsOnItsTick)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_NOTE_DELAY, 2};
    start_playback(rig.p);
    EXPECT_EQ(rig.trace(4, period_of), (std::vector<int>{0, 0, 4608, 4608}));
    EXPECT_EQ(rig.channel().fade, 32767); // instrument_tick ran when the note started
}

TEST(PlayerEffects, DelayedKeyOffReleasesWithoutRestartingTheEnvelope)
{
    EffectRig rig;
    Envelope& envelope = rig.p.instruments[0].volume_envelope;
    envelope.point_count = 2;
    envelope.points[0] = {0, 64};
    envelope.points[1] = {100, 0};
    envelope.sustain_point = NO_SUSTAIN;
    rig.at(0) = {NOTE_C4, 1, 0, 0, 0};
    rig.at(1) = {NOTE_OFF, 0, 0, EFFECT_NOTE_DELAY, 3};
    start_playback(rig.p);
    run_ticks(rig.p, 9);
    EXPECT_EQ(rig.channel().key_on, 1);
    run_ticks(rig.p, 1);
    EXPECT_EQ(rig.channel().key_on, 0);
    // Ten ticks advance the position by ten and the late key-off by one more, since
    // instrument_tick runs again on that tick; a restarted envelope would stand near 0.
    EXPECT_EQ(rig.channel().volume_envelope_pos, 11);
    // The volume stays at 64 because the instrument has a volume envelope; without one a key-off
    // sets it to 0, as in TickTimedEffects.
    EXPECT_EQ(rig.channel().volume, 64);
}

TEST(PlayerEffects, TickTimedEffects)
{
    struct Case {
        const char* name;
        uint8_t effect, param;
        std::vector<int> volumes; // ticks 0..5
    };
    const Case cases[] = {
        {"note cut", EFFECT_NOTE_CUT, 3, {40, 40, 40, 0, 0, 0}},
        {"key off without envelope", EFFECT_KEY_OFF, 2, {40, 40, 0, 0, 0, 0}},
        {"tremor", EFFECT_TREMOR, 0x11, {40, 40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0x10 + 40, c.effect, c.param};
        start_playback(rig.p);
        EXPECT_EQ(rig.trace(6, volume_of), c.volumes) << c.name;
    }
}

TEST(PlayerEffects, RetrigNoteRestartsEveryParamTicks)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_RETRIG_NOTE, 2};
    start_playback(rig.p);
    std::vector<int> restarts;
    for (int tick = 0; tick < 6; ++tick) {
        // Frame 7 is a marker: run_tick does not mix, so the position drops below it when the note
        // restarts. Tick 0 counts as well, being the note's own start.
        rig.channel().position = 4096 * 7;
        rig.channel().volume_envelope_pos = 9;
        run_tick(rig.p);
        if (rig.channel().position < 4096 * 7) restarts.push_back(tick);
    }
    EXPECT_EQ(restarts, (std::vector<int>{0, 2, 4}));
}

TEST(PlayerEffects, ArpeggioRowGivesThePitchBackOnTheNextRow)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, 0, 0};
    rig.at(1) = {0, 0, 0, EFFECT_ARPEGGIO, 0x47};
    start_playback(rig.p);
    run_ticks(rig.p, 6);
    rig.channel().period = 4620; // between semitones: arpeggio rounds it
    EXPECT_EQ(rig.trace(6, [](const Channel& c) { return int(c.arpeggio_semitones); }),
              (std::vector<int>{0, 7, 4, 0, 7, 4}));
    // 4620 is 12 from 4608 and 52 from the next semitone, 4672, so it rounds down; the row after
    // must still bring back 4620, not the rounded value.
    EXPECT_EQ(rig.channel().period, 4608);
    run_ticks(rig.p, 1);
    EXPECT_EQ(rig.channel().period, 4620);
    EXPECT_EQ(rig.channel().arpeggio_active, 0);
    EXPECT_EQ(rig.channel().arpeggio_semitones, 0);
}

TEST(PlayerEffects, TonePortamentoFromEitherColumn)
{
    struct Case {
        PatternSlot slide;
        std::vector<int> periods; // ticks 0..3 of the sliding row
        int volume;
    };
    // The speed memory holds 0x20 before the sliding row; the target is C-3, period 5376.
    const Case cases[] = {
        {{37, 0, 0, EFFECT_TONE_PORTA, 0x10}, {4608, 4672, 4736, 4800}, 64},
        {{37, 0, 0xF1, 0, 0}, {4608, 4672, 4736, 4800}, 64},
        {{37, 0, 0, EFFECT_TONE_PORTA_VOLUME_SLIDE, 0x02}, {4608, 4736, 4864, 4992}, 58},
        // F0 remembers no speed, and both columns slide.
        {{37, 0, 0xF0, EFFECT_TONE_PORTA, 0x10}, {4608, 4864, 5120, 5376}, 64},
    };
    for (const Case& c : cases) {
        EffectRig rig;
        rig.at(0) = {NOTE_C4, 1, 0, 0, 0};
        rig.at(1) = c.slide;
        start_playback(rig.p);
        rig.channel().porta_speed = 0x20;
        run_ticks(rig.p, 6);
        // A speed counts four period units: 0x10 moves 64 a tick, and 0xF1 means the same 0x10.
        // The volume-slide form uses the remembered 0x20, 128 a tick, while the volume falls by 2
        // on three ticks, 64 to 58. In the last case both columns move 128, 256 together, and
        // reach 5376 on tick 3.
        EXPECT_EQ(rig.trace(4, period_of), c.periods)
            << int(c.slide.effect) << " " << int(c.slide.volume);
        EXPECT_EQ(rig.channel().porta_target, 5376);
        EXPECT_EQ(rig.channel().volume, c.volume);
    }
}

TEST(PlayerEffects, TonePortamentoNoteOnASilentChannelStartsNothing)
{
    EffectRig rig;
    rig.at(0) = {NOTE_C4, 1, 0, EFFECT_TONE_PORTA, 0x10};
    start_playback(rig.p);
    run_ticks(rig.p, 6);
    EXPECT_EQ(rig.channel().sample, nullptr);
    EXPECT_EQ(rig.channel().period, 0);
    EXPECT_EQ(rig.channel().porta_target, 0);
}

// Channel state from position to key_on, and the Player's timing fields: no padding inside.
bool same_state(const Player& a, const Player& b)
{
    // The offsets limit the comparison to plain state, leaving out pointers, which differ between
    // two players that play alike. The + 1 takes in the last field and is right only while that
    // field is one byte wide.
    const size_t channel_from = offsetof(Channel, position);
    const size_t channel_to = offsetof(Channel, key_on) + 1;
    const size_t timing_from = offsetof(Player, tick_countdown);
    const size_t timing_to = offsetof(Player, current_row_plays) + 1;
    const auto* ca = reinterpret_cast<const uint8_t*>(a.channels);
    const auto* cb = reinterpret_cast<const uint8_t*>(b.channels);
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    // The sample pointers lead into different players, so they can agree only in being null or
    // not.
    return std::memcmp(ca + channel_from, cb + channel_from, channel_to - channel_from) == 0 &&
           std::memcmp(pa + timing_from, pb + timing_from, timing_to - timing_from) == 0 &&
           (a.channels[0].sample == nullptr) == (b.channels[0].sample == nullptr);
}

TEST(PlayerEffects, UnknownCodesDoNothing)
{
    for (uint8_t effect : {uint8_t{EFFECT_NONE}, uint8_t{0x32}, uint8_t{0x80}}) {
        EffectRig plain;
        EffectRig unknown;
        // Arpeggio with parameter 0 is the reference for doing nothing. The volume byte 0x61
        // slides down 1 a tick, so the test also notices an unknown code that disturbs the volume
        // column.
        plain.at(0) = {NOTE_C4, 1, 0x61, EFFECT_ARPEGGIO, 0};
        unknown.at(0) = {NOTE_C4, 1, 0x61, effect, 0x47};
        start_playback(plain.p);
        start_playback(unknown.p);
        plain.channel().last_param = 0x47; // what the unknown cell's parameter leaves behind
        for (int tick = 0; tick < 12; ++tick) {
            run_tick(plain.p);
            run_tick(unknown.p);
            ASSERT_TRUE(same_state(plain.p, unknown.p)) << int(effect) << " tick " << tick;
        }
    }
}
