// Triggers and pitch: what a cell's note, instrument and volume column do to a channel.
#include <gtest/gtest.h>

#include "player/internal.h"
#include "player/player.h"
#include "support/player_builder.h"

namespace {

// One channel, instruments 1 and 2 on samples 0 and 1 of 1000 frames each, started.
struct NoteRig {
    // The members are initialised in this order, and each reference needs the one above it, so
    // they must not be reordered.
    PlayerPtr player = build_player({.instruments = 2, .samples = 2, .frames = 2000});
    Player& p = *player;
    Channel& channel = p.channels[0];
    PatternSlot slot{};

    NoteRig()
    {
        add_sample(p, 0, std::vector<int16_t>(1000, 100));
        add_sample(p, 1, std::vector<int16_t>(1000, 200));
        start_playback(p);
        // The channel points at the rig's own slot, so play only has to refill that slot. The
        // pointer also means that a rig must stay where it was built.
        channel.slot = &slot;
    }

    // Handles one cell directly, without the clock: no ticks pass between calls, and what a test
    // sees is the work of process_cell alone. An argument left at 0 is an empty field.
    void play(uint8_t note, uint8_t instrument = 0, uint8_t volume = 0, uint8_t effect = 0,
              uint8_t param = 0)
    {
        slot = {note, instrument, volume, effect, param};
        process_cell(p, channel);
    }
};

} // namespace

TEST(PlayerNotes, PeriodForNoteOnBothScales)
{
    struct Case {
        uint8_t amiga;
        int16_t index;
        int32_t period;
    };
    // The index counts sixteenths of a semitone. The linear scale is 7680 - 4 * index, so 768
    // gives 4608 and -16 gives 7744; the Amiga scale halves every 192 steps, one octave, so 192
    // gives 13696 and 768 gives 1712.
    const Case cases[] = {
        {0, 0, 7680},  {0, 768, 4608},  {0, 1903, 68},  {0, -16, 7744},
        {1, 0, 27392}, {1, 192, 13696}, {1, 768, 1712}, {1, 1903, 28},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.p.amiga_periods = c.amiga;
        EXPECT_EQ(period_for_note(rig.p, c.index), c.period) << int(c.amiga) << " " << c.index;
    }
}

TEST(PlayerNotes, NoteTakesPitchFromTheSampleTuning)
{
    struct Case {
        int8_t relative_note;
        int8_t finetune;
        uint8_t effect, param;
        uint16_t period;
        int8_t channel_finetune;
    };
    // Note 49 is semitone 48, index 768, period 4608. A relative note of 12 lowers the period by
    // 12 * 16 * 4 to 3840, and a finetune of -3 raises it by 12. The effect replaces the sample's
    // own finetune: parameter 0 gives -16, which adds 64.
    const Case cases[] = {
        {0, 0, 0, 0, 4608, 0},
        {12, 0, 0, 0, 3840, 0},
        {0, -3, 0, 0, 4620, -3},
        {0, -3, EFFECT_SET_FINETUNE, 8, 4608, 0}, // 8 is no detune
        {0, 0, EFFECT_SET_FINETUNE, 0, 4672, -16},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.p.samples[0].relative_note = c.relative_note;
        rig.p.samples[0].finetune = c.finetune;
        rig.play(49, 1, 0, c.effect, c.param);
        EXPECT_EQ(rig.channel.period, c.period) << int(c.relative_note) << " " << int(c.finetune);
        EXPECT_EQ(rig.channel.finetune, c.channel_finetune);
        EXPECT_EQ(rig.channel.sample, &rig.p.samples[0]);
        EXPECT_EQ(rig.channel.volume, 64);
        EXPECT_EQ(rig.channel.key_on, 1);
    }
}

TEST(PlayerNotes, NotePushedPastTheTopKeepsThePreviousSampleAndPitch)
{
    NoteRig rig;
    // Semitone 39 + 80 = 119 makes index 1904, one past 1903, the highest index tried in the
    // period test.
    rig.p.samples[1].relative_note = 80;
    rig.play(49, 1);
    // A marker that a restarted sample would set back to 0.
    rig.channel.position = 5000;
    rig.play(40, 2); // semitone 119
    // The instrument is taken over before the note is rejected, so the channel ends with the new
    // instrument but the old sample.
    EXPECT_EQ(rig.channel.instrument, &rig.p.instruments[1]);
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[0]);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.position, 5000u);
}

TEST(PlayerNotes, FailedTriggersSilenceTheChannel)
{
    struct Case {
        const char* name;
        uint8_t note, instrument;
    };
    const Case cases[] = {
        {"instrument out of range", 49, 3},
        {"retrigger before any note", NOTE_RETRIGGER, 1},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        // The channel starts with a volume, a sample and an instrument, so that the checks show
        // they were cleared and not just never set.
        rig.channel.volume = 40;
        rig.channel.sample = &rig.p.samples[1];
        rig.channel.instrument = &rig.p.instruments[1];
        rig.play(c.note, c.instrument);
        EXPECT_EQ(rig.channel.sample, nullptr) << c.name;
        EXPECT_EQ(rig.channel.instrument, nullptr) << c.name;
        EXPECT_EQ(rig.channel.volume, 0) << c.name;
    }
    NoteRig rig;
    // The map is indexed from 0, so note 49 looks up entry 48. A note mapped to no sample leaves
    // the channel without one.
    rig.p.instruments[0].sample_map[48] = NO_SAMPLE;
    rig.play(49, 1);
    EXPECT_EQ(rig.channel.sample, nullptr);
}

TEST(PlayerNotes, KeyOffCutsOnlyWithoutAVolumeEnvelope)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.play(NOTE_OFF);
    EXPECT_EQ(rig.channel.key_on, 0);
    // With no envelope to shape the release, the note is cut at once.
    EXPECT_EQ(rig.channel.volume, 0);

    NoteRig with_envelope;
    Envelope& envelope = with_envelope.p.instruments[0].volume_envelope;
    // The points are what sets this rig apart from the first: now key-off only releases the key
    // and the channel volume stays at 64.
    envelope.point_count = 2;
    envelope.points[1] = {10, 64};
    with_envelope.play(49, 1);
    with_envelope.play(NOTE_OFF + 5); // any value with bit 7 set
    EXPECT_EQ(with_envelope.channel.key_on, 0);
    EXPECT_EQ(with_envelope.channel.volume, 64);
}

TEST(PlayerNotes, InstrumentWithoutNoteResetsLevelsAndEnvelopesOnly)
{
    NoteRig rig;
    rig.p.samples[0].volume = 50;
    rig.p.samples[0].panning = 30;
    rig.play(49, 1);
    // These values differ from what the instrument should restore, and the position differs from a
    // restart, so each check below tells the two apart.
    rig.channel.volume = 10;
    rig.channel.panning = 200;
    rig.channel.key_on = 0;
    rig.channel.volume_envelope_pos = 7;
    rig.channel.position = 4096 * 300;
    rig.play(0, 2); // instrument 2 names another sample, but no note chooses it
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[0]);
    // Volume and panning come from sample 0, which still plays, and not from the sample of
    // instrument 2.
    EXPECT_EQ(rig.channel.volume, 50);
    EXPECT_EQ(rig.channel.panning, 30);
    EXPECT_EQ(rig.channel.key_on, 1);
    EXPECT_EQ(rig.channel.volume_envelope_pos, 0);
    EXPECT_EQ(rig.channel.position, 4096u * 300);
    // The number follows the cell even though the sample does not change.
    EXPECT_EQ(rig.channel.instrument_number, 2);
}

TEST(PlayerNotes, InstrumentOnlyNoteSwitchesSampleWithoutRestartingIt)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.channel.position = 4096 * 300;
    // Taking this finetune would move the period from 4608 to 4588, so the checks below show that
    // the switch leaves the pitch alone.
    rig.p.samples[1].finetune = 5;
    rig.play(NOTE_INSTRUMENT_ONLY, 2);
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[1]);
    EXPECT_EQ(rig.channel.position, 4096u * 300);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.finetune, 0);
}

TEST(PlayerNotes, TonePortamentoNoteOnlySetsTheTarget)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.channel.position = 4096 * 10;
    rig.play(61, 0, 0, EFFECT_TONE_PORTA, 0x20);
    // Note 61 is index 960, period 7680 - 3840 = 3840. Only the target moves there; period, note
    // and position still belong to note 49.
    EXPECT_EQ(rig.channel.porta_target, 3840);
    EXPECT_EQ(rig.channel.porta_speed, 0x20);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.note, 49);
    EXPECT_EQ(rig.channel.position, 4096u * 10);

    // Note 37 is index 576, so the target is 5376. The low digit of the volume byte becomes the
    // high digit of the speed: 0xF3 gives 0x30.
    rig.play(37, 0, 0xF3); // the volume-column portamento
    EXPECT_EQ(rig.channel.porta_target, 5376);
    EXPECT_EQ(rig.channel.porta_speed, 0x30);

    // Stands for a slide under way. The retrigger works the period out again from the stored note
    // 49, which the two portamento cells left untouched.
    rig.channel.period = 4000;
    rig.play(NOTE_RETRIGGER); // replays the note that sounds, not the target
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.position, 0u);
}

TEST(PlayerNotes, SampleOffsetRemembersAndSilencesPastTheEnd)
{
    NoteRig rig;
    // The parameter counts blocks of 256 frames, so 3 is frame 768; positions carry 12 fraction
    // bits, hence the shift. Parameter 0 below repeats the last offset.
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 3);
    EXPECT_EQ(rig.channel.position, 768u << 12);
    EXPECT_EQ(rig.channel.offset_past_end, 0);
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 0);
    EXPECT_EQ(rig.channel.position, 768u << 12);
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 4); // frame 1024 of 1000
    EXPECT_EQ(rig.channel.offset_past_end, 1);
    // A plain note must clear the flag, or the channel would stay silent after one bad offset.
    rig.play(49, 1);
    EXPECT_EQ(rig.channel.position, 0u);
    EXPECT_EQ(rig.channel.offset_past_end, 0);
}

TEST(PlayerNotes, VolumeColumnOnTheRowStart)
{
    struct Case {
        uint8_t volume;
        uint8_t expected_volume, expected_panning, vibrato_param;
    };
    // Channel before each cell: volume 20, panning 128, vibrato memory 0x34.
    const Case cases[] = {
        {0x10, 0, 128, 0x34},  {0x50, 64, 128, 0x34}, {0xC5, 20, 80, 0x34},
        {0x93, 23, 128, 0x34}, {0x9F, 35, 128, 0x34}, {0x83, 17, 128, 0x34},
        {0x8F, 5, 128, 0x34},  {0xA7, 20, 128, 0x74}, {0xA0, 20, 128, 0x34},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.channel.volume = 20;
        rig.channel.panning = 128;
        rig.channel.vibrato_param = 0x34;
        // With no note and no instrument, the volume column is the only thing that can change the
        // channel.
        rig.play(0, 0, c.volume);
        EXPECT_EQ(rig.channel.volume, c.expected_volume) << std::hex << int(c.volume);
        EXPECT_EQ(rig.channel.panning, c.expected_panning) << std::hex << int(c.volume);
        EXPECT_EQ(rig.channel.vibrato_param, c.vibrato_param) << std::hex << int(c.volume);
    }
}

TEST(PlayerNotes, DelayedCellSkipsTheFirstTickVolumeCommands)
{
    PlayerPtr player = build_player({.frames = 10});
    Player& p = *player;
    add_sample(p, 0, std::vector<int16_t>(10, 1));
    p.samples[0].volume = 30;
    cell(p, 0, 0) = {49, 1, 0x93, EFFECT_NOTE_DELAY, 2};
    start_playback(p);
    // Ticks 0 and 1 come before the delay of 2 runs out, so the cell must not have touched the
    // channel yet.
    run_ticks(p, 2);
    EXPECT_EQ(p.channels[0].sample, nullptr);
    run_ticks(p, 1);
    EXPECT_EQ(p.channels[0].sample, &p.samples[0]);
    // 0x93 on a cell without delay would add 3 to the sample's volume and give 33.
    EXPECT_EQ(p.channels[0].volume, 30);
}
