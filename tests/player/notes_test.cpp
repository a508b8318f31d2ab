// Triggers and pitch: what a cell's note, instrument and volume column do to a channel.
#include <gtest/gtest.h>

#include "player/internal.h"
#include "player/player.h"
#include "support/module_writer.h"
#include "support/player_builder.h"

namespace {

// One channel, instruments 1 and 2 on samples 0 and 1 of 1000 frames each, started.
struct NoteRig {
    PlayerPtr player = build_player({.instruments = 2, .samples = 2, .frames = 2000});
    // p and channel refer into what player owns, so the members must stay in this order:
    // initialisation runs from top to bottom.
    Player& p = *player;
    Channel& channel = p.channels[0];
    PatternSlot slot{};

    NoteRig()
    {
        add_sample(p, 0, std::vector<int16_t>(1000, 100));
        add_sample(p, 1, std::vector<int16_t>(1000, 200));
        start_playback(p);
        // The channel gets its cell through this pointer, so play() can feed one without writing a
        // pattern. It leads into this very rig, which must therefore not be copied or moved.
        channel.slot = &slot;
    }

    // Replaces the whole slot, so an argument left out becomes 0 and clears what the last call put
    // there. The channel keeps its state between calls, which the tests with several cells rely
    // on.
    void play(uint8_t note, uint8_t instrument = 0, uint8_t volume = 0, uint8_t effect = 0,
              uint8_t param = 0)
    {
        slot = {note, instrument, volume, effect, param};
        process_cell(p, channel);
    }
};

} // namespace

// A semitone is 16 index steps. On the linear scale each step takes 4 units off 7680, so index 768
// gives 7680 - 3072 = 4608. On the Amiga scale the period halves every 192 steps, so 768 gives
// 27392 / 16 = 1712. Index 1903 is semitone 118 with finetune 15.
TEST(PlayerNotes, PeriodForNoteOnBothScales)
{
    struct Case {
        uint8_t amiga;
        int16_t index;
        int32_t period;
    };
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

// Note 49 is semitone 48, index 768. The relative note adds semitones and the finetune adds index
// steps: 12 semitones make index 960 and period 3840, finetune -3 makes 765 and 4620. The
// set-finetune effect replaces the sample's own value; its parameter 0 means -16, so index 752 and
// period 4672.
TEST(PlayerNotes, NoteTakesPitchFromTheSampleTuning)
{
    struct Case {
        int8_t relative_note;
        int8_t finetune;
        uint8_t effect, param;
        uint16_t period;
        int8_t channel_finetune;
    };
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

// Note 40 is semitone 39, and the relative note of 80 lifts it to 119, which is refused. The
// instrument pointer still changes, but sample, period and position stay, so the old sound goes
// on.
TEST(PlayerNotes, NotePushedPastTheTopKeepsThePreviousSampleAndPitch)
{
    NoteRig rig;
    rig.p.samples[1].relative_note = 80;
    rig.play(49, 1);
    rig.channel.position = 5000;
    rig.play(40, 2); // semitone 119
    EXPECT_EQ(rig.channel.instrument, &rig.p.instruments[1]);
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[0]);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.position, 5000u);
}

// Unlike a note that is too high, these triggers clear the channel. The rig has two instruments,
// so 3 names none, and a retrigger needs a note played earlier.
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
        // Non-empty start values, so that the nulls and the 0 expected below can only come from
        // the failed trigger.
        rig.channel.volume = 40;
        rig.channel.sample = &rig.p.samples[1];
        rig.channel.instrument = &rig.p.instruments[1];
        rig.play(c.note, c.instrument);
        EXPECT_EQ(rig.channel.sample, nullptr) << c.name;
        EXPECT_EQ(rig.channel.instrument, nullptr) << c.name;
        EXPECT_EQ(rig.channel.volume, 0) << c.name;
    }
    NoteRig rig;
    // The map is indexed by semitone, so entry 48 belongs to note 49.
    rig.p.instruments[0].sample_map[48] = NO_SAMPLE;
    rig.play(49, 1);
    EXPECT_EQ(rig.channel.sample, nullptr);
}

// Key-off clears key_on in both cases. Without a volume envelope nothing would fade the note, so
// its volume drops to 0 at once; with one, the volume stays at 64.
TEST(PlayerNotes, KeyOffCutsOnlyWithoutAVolumeEnvelope)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.play(NOTE_OFF);
    EXPECT_EQ(rig.channel.key_on, 0);
    EXPECT_EQ(rig.channel.volume, 0);

    NoteRig with_envelope;
    Envelope& envelope = with_envelope.p.instruments[0].volume_envelope;
    envelope.point_count = 2;
    envelope.points[1] = {10, 64};
    with_envelope.play(49, 1);
    with_envelope.play(NOTE_OFF + 5); // any value with bit 7 set
    EXPECT_EQ(with_envelope.channel.key_on, 0);
    EXPECT_EQ(with_envelope.channel.volume, 64);
}

// The levels come from the sample that is already playing, so volume 50 and panning 30 are those
// of sample 0 although the cell names instrument 2.
TEST(PlayerNotes, InstrumentWithoutNoteResetsLevelsAndEnvelopesOnly)
{
    NoteRig rig;
    rig.p.samples[0].volume = 50;
    rig.p.samples[0].panning = 30;
    rig.play(49, 1);
    rig.channel.volume = 10;
    rig.channel.panning = 200;
    rig.channel.key_on = 0;
    rig.channel.volume_envelope_pos = 7;
    // Positions count 1/4096 of a frame, so this is frame 300.
    rig.channel.position = 4096 * 300;
    rig.play(0, 2); // instrument 2 names another sample, but no note chooses it
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[0]);
    EXPECT_EQ(rig.channel.volume, 50);
    EXPECT_EQ(rig.channel.panning, 30);
    EXPECT_EQ(rig.channel.key_on, 1);
    EXPECT_EQ(rig.channel.volume_envelope_pos, 0);
    EXPECT_EQ(rig.channel.position, 4096u * 300);
    EXPECT_EQ(rig.channel.instrument_number, 2);
}

TEST(PlayerNotes, InstrumentOnlyNoteSwitchesSampleWithoutRestartingIt)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.channel.position = 4096 * 300;
    // If the pitch were worked out again, this finetune would give index 773 and period 4588
    // instead of the 4608 expected below.
    rig.p.samples[1].finetune = 5;
    rig.play(NOTE_INSTRUMENT_ONLY, 2);
    EXPECT_EQ(rig.channel.sample, &rig.p.samples[1]);
    EXPECT_EQ(rig.channel.position, 4096u * 300);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.finetune, 0);
}

// Beside a portamento a note is a destination: 61 is index 960, so the target is 3840, while the
// sounding note, period and position stay.
TEST(PlayerNotes, TonePortamentoNoteOnlySetsTheTarget)
{
    NoteRig rig;
    rig.play(49, 1);
    rig.channel.position = 4096 * 10;
    rig.play(61, 0, 0, EFFECT_TONE_PORTA, 0x20);
    EXPECT_EQ(rig.channel.porta_target, 3840);
    EXPECT_EQ(rig.channel.porta_speed, 0x20);
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.note, 49);
    EXPECT_EQ(rig.channel.position, 4096u * 10);

    // The low nibble counts in sixteenths of the effect's range, so 3 becomes speed 0x30. Note 37
    // is index 576, target 5376.
    rig.play(37, 0, 0xF3); // the volume-column portamento
    EXPECT_EQ(rig.channel.porta_target, 5376);
    EXPECT_EQ(rig.channel.porta_speed, 0x30);

    // Moves the pitch off the note, so that the retrigger has something to restore.
    rig.channel.period = 4000;
    rig.play(NOTE_RETRIGGER); // replays the note that sounds, not the target
    EXPECT_EQ(rig.channel.period, 4608);
    EXPECT_EQ(rig.channel.position, 0u);
}

// The parameter counts blocks of 256 frames: 3 starts at frame 768, shifted left by 12 for the
// fraction bits. Parameter 0 reuses the remembered 3. The past-the-end flag lasts until the next
// trigger, where a plain note clears it.
TEST(PlayerNotes, SampleOffsetRemembersAndSilencesPastTheEnd)
{
    NoteRig rig;
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 3);
    EXPECT_EQ(rig.channel.position, 768u << 12);
    EXPECT_EQ(rig.channel.offset_past_end, 0);
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 0);
    EXPECT_EQ(rig.channel.position, 768u << 12);
    rig.play(49, 1, 0, EFFECT_SAMPLE_OFFSET, 4); // frame 1024 of 1000
    EXPECT_EQ(rig.channel.offset_past_end, 1);
    rig.play(49, 1);
    EXPECT_EQ(rig.channel.position, 0u);
    EXPECT_EQ(rig.channel.offset_past_end, 0);
}

// 0x10 to 0x50 set the volume to the byte less 0x10. 0x8x and 0x9x slide it down and up by the low
// nibble, 0xCx sets the panning to 16 times the nibble (5 gives 80), and 0xAx replaces the speed
// nibble of the vibrato memory unless it is 0.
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
        rig.play(0, 0, c.volume);
        EXPECT_EQ(rig.channel.volume, c.expected_volume) << std::hex << int(c.volume);
        EXPECT_EQ(rig.channel.panning, c.expected_panning) << std::hex << int(c.volume);
        EXPECT_EQ(rig.channel.vibrato_param, c.vibrato_param) << std::hex << int(c.volume);
    }
}

// The volume byte 0x93 would raise the volume from 30 to 33 on an undelayed cell. Here the note
// starts on tick 2, so the volume stays at the sample's 30. The first run_ticks covers ticks 0 and
// 1, before the trigger.
TEST(PlayerNotes, DelayedCellSkipsTheFirstTickVolumeCommands)
{
    PlayerPtr player = build_player({.frames = 10});
    Player& p = *player;
    add_sample(p, 0, std::vector<int16_t>(10, 1));
    p.samples[0].volume = 30;
    cell(p, 0, 0) = {49, 1, 0x93, EFFECT_NOTE_DELAY, 2};
    start_playback(p);
    run_ticks(p, 2);
    EXPECT_EQ(p.channels[0].sample, nullptr);
    run_ticks(p, 1);
    EXPECT_EQ(p.channels[0].sample, &p.samples[0]);
    EXPECT_EQ(p.channels[0].volume, 30);
}

// The volume column's portamento wins over the effect's parameter, even with nibble 0: then the
// old speed 0x11 stays and 0x20 is ignored. Other volume bytes leave the effect in charge. Note 53
// is index 832, so the target is 4352 throughout.
TEST(PlayerNotes, TonePortamentoSpeedBesideTheVolumeColumn)
{
    struct Case {
        const char* what;
        uint8_t volume;
        uint8_t param;
        uint8_t speed; // porta_speed after the cell, from 0x11 before it
    };
    const Case cases[] = {
        {"no volume byte", 0x00, 0x20, 0x20},
        {"set volume", 0x30, 0x20, 0x20},
        {"set panning", 0xC4, 0x20, 0x20},
        {"volume slide", 0x62, 0x20, 0x20},
        {"parameter 0 repeats the speed", 0x30, 0x00, 0x11},
        {"the column's own portamento", 0xF3, 0x20, 0x30},
        {"the column's portamento with nibble 0", 0xF0, 0x20, 0x11},
    };
    for (const Case& c : cases) {
        NoteRig rig;
        rig.play(49, 1);
        rig.channel.porta_speed = 0x11;
        rig.play(53, 0, c.volume, EFFECT_TONE_PORTA, c.param);
        EXPECT_EQ(rig.channel.porta_speed, c.speed) << c.what;
        EXPECT_EQ(rig.channel.porta_target, 4352) << c.what;
    }
}

namespace {

// Plays the first two rows of a loaded song; row 1 glides channel 0 toward a higher note.
// Returns how far its period moved on that row.
int glide_of_second_row(const Bytes& song, uint8_t speed)
{
    LoadedModule loaded = load_bytes(song);
    EXPECT_EQ(loaded.reason, nullptr);
    // EXPECT_EQ does not leave the function, so a failed load must return before the pointer is
    // used.
    if (loaded.player == nullptr) return 0;
    Player& p = *loaded.player;
    start_playback(p);
    // One row lasts speed ticks, so speed must match the song's own. The first run plays row 0,
    // the second row 1.
    run_ticks(p, speed);
    const int before = p.channels[0].period;
    run_ticks(p, speed);
    // A period falls as the pitch rises, so a glide upward gives a positive result.
    return before - p.channels[0].period;
}

} // namespace

// A glide cell whose volume column sets the volume glides at its own speed, in files of
// both formats whose trackers write such cells.
TEST(PlayerNotes, TonePortamentoThatSetsTheVolumeGlides)
{
    XmModule xm;
    xm.channels = 1;
    XmInstrument lead;
    XmSample wave{.length = 64, .loop_length = 64, .type = 1};
    wave.data = xm_delta8(std::vector<int8_t>(64, 40));
    lead.samples = {wave};
    xm.instruments = {lead};
    // Volume byte 0x40 sets volume 48, the same level the S3M cell below asks for. The 160 units
    // moved stay short of the 256 to the target, so the stop at the target cannot hide a wrong
    // speed.
    xm.patterns = {{.rows = 2,
                    .packed = xm_pack({{.note = 49, .instrument = 1},
                                       {.note = 53, .volume = 0x40, .effect = 3, .param = 8}})}};
    // Five ticks of 4 x 8 period units each, toward 256 units higher.
    EXPECT_EQ(glide_of_second_row(write_xm(xm), 6), 5 * 32);

    S3mModule s3m;
    s3m.orders = {0, 255};
    s3m.channel_settings = {0};
    s3m.sample_format = 1;
    S3mSample tone{.length = 64, .loop_begin = 0, .loop_end = 64, .flags = 1};
    tone.data = Bytes(64, 40);
    s3m.instruments = {tone};
    // An S3M note holds the octave in its high nibble and the semitone in its low one, so 0x40 to
    // 0x44 is again four semitones. Command G is the tone portamento.
    s3m.patterns = {s3m_pack({
        {0, 0, S3M_NOTE, 0x40, 1},
        {1, 0, S3M_NOTE | S3M_VOLUME | S3M_COMMAND, 0x44, 0, 48, s3m_command('G'), 8},
    })};
    EXPECT_EQ(glide_of_second_row(write_s3m(s3m), 6), 5 * 32);
}
