// The S3M loader: channel packing and panning, header values, orders, samples with C2
// speeds and loops, packed cells, command conversion with parameter memory, and loops.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/player.h"
#include "support/module_writer.h"

namespace {

// A song with one pattern, played once. The default settings give two played channels, 0 on the
// left and 8 on the right, which the tests that use channels 0 and 1 rely on.
S3mModule song_with_pattern(std::vector<S3mEvent> events, std::vector<uint8_t> settings = {0, 8})
{
    S3mModule song;
    song.orders = {0};
    song.channel_settings = settings;
    song.patterns = {s3m_pack(events)};
    return song;
}

S3mEvent command(uint8_t row, uint8_t channel, char letter, uint8_t param)
{
    return {row, channel, S3M_COMMAND, 0, 0, 0, s3m_command(letter), param};
}

// ---- channels and header ----

TEST(S3mLoader, PacksChannelsAndPansThemBySide)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> settings;
        uint8_t master_volume, pan_marker;
        std::vector<uint8_t> pan_table;
        std::vector<uint8_t> want;
    };
    // Settings 0, 1 and 2 pan left, 8 and 9 right; 30 and 255 are not played. Equal settings share
    // one output, numbered by first use, so 9, 2, 9, 2 makes two. A pan table entry counts only
    // with bit 0x20 set: 0x2F gives 15 * 17 = 255, while 0x0F falls back to the side's 0x33. With
    // the top bit of the master volume clear, the song is mono and 128 overrides both.
    const Case cases[] = {
        {"stereo", {0, 8, 1, 9, 255}, 0x80, 0, {}, {0x33, 0xCC, 0x33, 0xCC}},
        {"mono", {0, 8, 1, 9}, 0x7F, 0, {}, {128, 128, 128, 128}},
        {"shared settings", {9, 2, 9, 2, 30}, 0x80, 0, {}, {0xCC, 0x33}},
        {"pan table", {0, 8, 1}, 0x80, 0xFC, {0x20, 0x2F, 0x0F}, {0, 0xFF, 0x33}},
        {"pan table, mono", {0, 8}, 0x00, 0xFC, {0x2F, 0x2F}, {128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mModule song = song_with_pattern({}, c.settings);
        song.master_volume = c.master_volume;
        song.pan_marker = c.pan_marker;
        for (size_t i = 0; i < c.pan_table.size(); i++)
            song.pan_table[i] = c.pan_table[i];
        LoadedModule loaded = load_ok(write_s3m(song));
        ASSERT_NE(loaded.player, nullptr);
        ASSERT_EQ(loaded.player->channel_count, c.want.size());
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(loaded.player->initial_panning[i], c.want[i]) << i;
    }
}

TEST(S3mLoader, PlaysChannelsOnTheirMappedOutputChannel)
{
    // Settings 9, 2, 9: S3M channels 0 and 2 share output channel 0; channel 1 is output 1.
    S3mModule song = song_with_pattern(
        {
            {0, 1, S3M_NOTE, 0x40, 1},
            {1, 2, S3M_NOTE, 0x41, 2},
            {2, 20, S3M_NOTE | S3M_VOLUME | S3M_COMMAND, 0x42, 3, 40, s3m_command('A'), 3},
            {2, 0, S3M_NOTE, 0x43, 4},
        },
        {9, 2, 9});
    LoadedModule loaded = load_ok(write_s3m(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    // A note byte holds the octave in its high nibble and the semitone in its low one, so 0x40 is
    // 4 * 12 + 0 + 1 = 49. It sits on output 1, because S3M channel 1 has the second distinct
    // setting.
    EXPECT_EQ(cell_at(p, 0, 0, 1).note, 49);
    EXPECT_EQ(cell_at(p, 0, 0, 0).note, 0);
    EXPECT_EQ(cell_at(p, 0, 1, 0).note, 50);
    EXPECT_EQ(cell_at(p, 0, 1, 0).instrument, 2);
    // The cell on unplayed channel 20 is skipped with all of its bytes.
    EXPECT_EQ(cell_at(p, 0, 2, 0).note, 52);
    EXPECT_EQ(cell_at(p, 0, 2, 0).instrument, 4);
    EXPECT_EQ(cell_at(p, 0, 2, 0).effect, 0);
    EXPECT_EQ(cell_at(p, 0, 2, 1).note, 0);
}

TEST(S3mLoader, ReadsHeaderValues)
{
    struct Case {
        uint8_t global_volume, speed, tempo;
        uint16_t flags, version;
        uint8_t want_volume, want_speed, want_bpm, want_fast;
    };
    // Global volume stops at 64. Speeds 0 and 255 give the default 6, and tempos 0 and 32 give
    // 125, while 33 is accepted. Fast volume slides come from either the flag 0x40 or tracker
    // version 0x1300: 0xBF has each of the other low eight bits set and 0x1301 is a different
    // version, so the last case gets neither.
    const Case cases[] = {
        {48, 3, 150, 0, 0x1320, 48, 3, 150, 0},
        {80, 0, 32, 0x40, 0x1320, 64, 6, 125, 1},
        {64, 255, 33, 0, 0x1300, 64, 6, 33, 1},
        {0, 1, 0, 0xBF, 0x1301, 0, 1, 125, 0},
    };
    for (const Case& c : cases) {
        S3mModule song = song_with_pattern({});
        song.global_volume = c.global_volume;
        song.speed = c.speed;
        song.tempo = c.tempo;
        song.flags = c.flags;
        song.tracker_version = c.version;
        LoadedModule loaded = load_ok(write_s3m(song));
        ASSERT_NE(loaded.player, nullptr);
        const Player& p = *loaded.player;
        EXPECT_EQ(p.initial_global_volume, c.want_volume);
        EXPECT_EQ(p.initial_speed, c.want_speed);
        EXPECT_EQ(p.initial_bpm, c.want_bpm);
        EXPECT_EQ(p.fast_volume_slides, c.want_fast);
        EXPECT_EQ(p.amiga_periods, 1);
        EXPECT_EQ(p.restart_position, 0);
    }
}

TEST(S3mLoader, CopiesPlayableOrdersAsTheyAre)
{
    S3mModule song = song_with_pattern({});
    song.patterns.push_back(s3m_pack({}));
    // 254 is a separator and is dropped, and 255 ends the song, so 1, 254, 0, 200, 254 leaves 1,
    // 0, 200, and the two entries after 255 are not reached.
    song.orders = {1, 254, 0, 200, 254, 255, 1, 1};
    LoadedModule loaded = load_ok(write_s3m(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    EXPECT_EQ(p.song_length, 3);
    EXPECT_EQ(p.orders[0], 1);
    EXPECT_EQ(p.orders[1], 0);
    EXPECT_EQ(p.orders[2], 200); // names no pattern: the engine plays it as empty rows
    EXPECT_EQ(p.orders[3], 0);
    EXPECT_EQ(p.pattern_count, 2);
}

TEST(S3mLoader, OrdersPastThePatternsPlayAsSixtyFourEmptyRows)
{
    S3mModule song = song_with_pattern({{0, 0, S3M_NOTE, 0x40, 1}});
    song.orders = {0, 200, 0};
    // One tick per row, so counting ticks counts rows.
    song.speed = 1;
    // The sample loops over its whole length, so the note cannot run out and must still be there
    // when the empty position plays.
    song.instruments = {
        {.length = 64, .loop_begin = 0, .loop_end = 64, .flags = 1, .data = Bytes(64, 0x40)}};
    Bytes bytes = write_s3m(song);
    // Loaded directly rather than through the test helpers, because playback changes the player;
    // the test then owns it and frees it at the end.
    LoadResult loaded = load_player(bytes.data(), bytes.size());
    ASSERT_NE(loaded.player, nullptr);
    Player& p = *loaded.player;
    start_playback(p);
    // Each position is chosen on the last row of the one before, so the ticks between
    // reaching position 1 and reaching position 2 are the rows that position plays.
    int ticks_at_1 = 0;
    // The frame limit ends the loop if position 2 is not reached; the check after the loop then
    // reports it.
    for (int frame = 0; frame < 48000 * 4 && load_order_position(p) != 2; frame++) {
        float out[2] = {0.0f, 0.0f};
        // advance_timing stands first in the condition so that it runs for every frame; to the
        // right of the && it would be skipped whenever the position did not match.
        if (advance_timing(p) && load_order_position(p) == 1) ticks_at_1++;
        mix_frame(p, out);
        if (load_order_position(p) == 1 && p.current_tick == 1) {
            EXPECT_EQ(p.channels[0].sample, p.samples) << "the note rings on";
        }
    }
    EXPECT_EQ(load_order_position(p), 2);
    EXPECT_EQ(ticks_at_1, 64);
    free_player(loaded.player);
}

TEST(S3mLoader, LoadsAll256Patterns)
{
    S3mModule song;
    song.orders = {255};
    song.channel_settings = {0};
    // Each pattern is marked in its last row with its own number as instrument, so a pattern that
    // is dropped, repeated or shifted shows. The numbers 0 to 255 just fit the byte.
    for (int i = 0; i < 256; i++)
        song.patterns.push_back(s3m_pack({{63, 0, S3M_NOTE, 0x40, static_cast<uint8_t>(i)}}));
    LoadedModule loaded = load_ok(write_s3m(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    ASSERT_EQ(p.pattern_count, 256);
    EXPECT_EQ(p.row_count, 256u * 64);
    for (int i = 0; i < 256; i++) {
        // The rows of the patterns lie back to back: pattern 255 starts at row 16320 of 16384.
        EXPECT_EQ(p.patterns[i].first_row, 64 * i);
        EXPECT_EQ(cell_at(p, i, 63, 0).instrument, i);
    }
}

// ---- samples ----

TEST(S3mSamples, DerivePitchFromTheC2Speed)
{
    struct Case {
        uint32_t c2_speed;
        int8_t relative_note, finetune;
    };
    // 8363 is the speed with no shift; twice that is 12 semitones up, and 0 is treated like 8363
    // itself. 8000 lies about 0.77 semitones below, split into -1 semitone and 0.23 up; finetune
    // counts sixteenths of a semitone, and 0.23 * 16 = 3.7 rounds to 4.
    const Case cases[] = {{8363, 0, 0}, {16726, 12, 0}, {8000, -1, 4},
                          {0, 0, 0},    {4181, -12, 0}, {8400, 0, 1}};
    for (const Case& c : cases) {
        S3mModule song = song_with_pattern({});
        song.instruments = {{.length = 2, .c2_speed = c.c2_speed}};
        LoadedModule loaded = load_ok(write_s3m(song));
        ASSERT_NE(loaded.player, nullptr);
        const Sample& sample = loaded.player->samples[0];
        EXPECT_EQ(sample.relative_note, c.relative_note) << c.c2_speed;
        EXPECT_EQ(sample.finetune, c.finetune) << c.c2_speed;
    }
}

TEST(S3mSamples, NormaliseLengthsAndLoops)
{
    struct Case {
        uint32_t length, loop_begin, loop_end;
        uint8_t flags;
        uint32_t want_length, want_loop;
    };
    // Flag 1 loops, flag 4 marks 16-bit data, whose byte counts are halved: 200, 20 and 100 become
    // 100, 10 and 50 frames. A looped sample is kept up to its loop end, here 50 frames with the
    // last 50 - 10 = 40 looping. In the third case the loop of 140 frames is moved to end at its
    // start, 10, and is then capped at those 10 frames.
    const Case cases[] = {
        {100, 10, 50, 0, 100, 0},
        {100, 10, 50, 1, 50, 40},
        {100, 10, 150, 1, 10, 10},   // loop end past the end: stops at the loop start
        {100, 150, 200, 1, 100, 50}, // loop begins past the end
        {100, 50, 10, 1, 10, 10},    // end before begin: the loop is the whole sample
        {200, 20, 100, 5, 50, 40},   // 16-bit: halved
        {101, 0, 0, 4, 50, 0},
        {4, 5, 2, 5, 1, 1}, // odd 16-bit bytes: capped at the frames counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.loop_begin << " " << c.loop_end
                                        << " flags " << int{c.flags});
        S3mModule song = song_with_pattern({});
        song.instruments = {{.length = c.length,
                             .loop_begin = c.loop_begin,
                             .loop_end = c.loop_end,
                             .volume = 70,
                             .flags = c.flags,
                             .data = Bytes(c.length, 0x80)}};
        LoadedModule loaded = load_ok(write_s3m(song));
        ASSERT_NE(loaded.player, nullptr);
        const Sample& sample = loaded.player->samples[0];
        EXPECT_EQ(sample.length, c.want_length);
        // The loop is the last loop_length frames, so one longer than the sample would start
        // before its data.
        EXPECT_LE(sample.loop_length, sample.length);
        EXPECT_EQ(sample.loop_length, c.want_loop);
        EXPECT_EQ(sample.volume, 64);
        EXPECT_EQ(sample.panning, 128);
        EXPECT_EQ(sample.ping_pong, 0);
        EXPECT_EQ(loaded.player->sample_data_length, c.want_length);
        EXPECT_EQ(loaded.size.total_frames, c.want_length);
    }
}

TEST(S3mSamples, ConvertSignedAndUnsignedData)
{
    struct Case {
        uint16_t sample_format;
        uint8_t flags;
        Bytes data;
        std::vector<int16_t> want;
    };
    // Signed bytes are scaled by 256; unsigned ones first lose 0x80, so 0x7F gives -1 * 256 =
    // -256. 16-bit data is little-endian, and unsigned values lose 0x8000: the bytes 0x00 0x80 are
    // 0x8000, which is -32768 signed but 0 unsigned.
    const Case cases[] = {
        {1, 0, {0x00, 0x7F, 0x80, 0xFF}, {0, 32512, -32768, -256}},
        {2, 0, {0x00, 0x7F, 0x80, 0xFF}, {-32768, -256, 0, 32512}},
        {0, 0, {0x80}, {0}}, // anything but 1 is unsigned
        {1, 4, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00}, {-32768, 32767, 1}},
        {2, 4, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}, {0, -1, -32768}},
    };
    for (const Case& c : cases) {
        S3mModule song = song_with_pattern({});
        song.sample_format = c.sample_format;
        song.instruments = {
            {.length = static_cast<uint32_t>(c.data.size()), .flags = c.flags, .data = c.data}};
        LoadedModule loaded = load_ok(write_s3m(song));
        ASSERT_NE(loaded.player, nullptr);
        EXPECT_EQ(sample_frames(*loaded.player, 0), c.want)
            << "format " << c.sample_format << " flags " << int{c.flags};
    }
}

TEST(S3mSamples, FindDataThroughTheThreeBytePointer)
{
    S3mModule song = song_with_pattern({});
    song.sample_format = 1;
    song.instruments = {{.length = 2, .data = {0x11, 0x22}}};
    S3mLayout layout;
    Bytes bytes = write_s3m(song, &layout);
    // Move the data to 16 * (1 * 65536 + 3) bytes and point there.
    size_t far = 16 * (65536 + 3);
    put_u8(bytes, far, 0x33);
    put_u8(bytes, far + 1, 0x44);
    // The pointer's high byte is at 13 and its low word at 14, in units of 16 bytes. Without the
    // high byte the loader would read at 16 * 3 = 48, inside the file header.
    size_t header = layout.instrument_at[0];
    bytes[header + 13] = 1;
    put_u16le(bytes, header + 14, 3);
    LoadedModule loaded = load_ok(bytes);
    ASSERT_NE(loaded.player, nullptr);
    EXPECT_EQ(sample_frames(*loaded.player, 0), (std::vector<int16_t>{0x3300, 0x4400}));
}

TEST(S3mSamples, LeaveInstrumentsWithoutASampleEmpty)
{
    S3mModule song = song_with_pattern({});
    // The first has a type that is not a sample yet carries a length, volume and speed, which must
    // not leak into its slot. The second is an ordinary sample between the two empty ones.
    song.instruments = {{.type = 2, .length = 10, .volume = 30, .c2_speed = 16726},
                        {.length = 3, .data = {1, 2, 3}},
                        {.length = 4, .data = {1, 2, 3, 4}}};
    Bytes bytes = write_s3m(song);
    put_u16le(bytes, S3M_ORDERS_AT + 1 + 4, 0xFFFF); // the third header lies past the end
    LoadedModule loaded = load_ok(bytes);
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    ASSERT_EQ(p.sample_count, 3);
    // Nothing of an empty slot is read or set, not even where its data would start.
    for (int k : {0, 2}) {
        const Sample& empty = p.samples[k];
        EXPECT_EQ(empty.data_offset, 0u) << k;
        EXPECT_EQ(empty.length, 0u) << k;
        EXPECT_EQ(empty.loop_length, 0u) << k;
        EXPECT_EQ(empty.volume, 0) << k;
        // An ordinary sample gets 128 here, so 0 shows that the slot's defaults were not filled in
        // either.
        EXPECT_EQ(empty.panning, 0) << k;
        EXPECT_EQ(empty.finetune, 0) << k;
        EXPECT_EQ(empty.relative_note, 0) << k;
    }
    EXPECT_EQ(p.samples[1].length, 3u);
    EXPECT_EQ(p.sample_data_length, 3u);
    for (int k = 0; k < 3; k++)
        for (uint16_t entry : p.instruments[k].sample_map)
            EXPECT_EQ(entry, k);
}

// ---- cells ----

TEST(S3mCells, ConvertNotesAndVolumes)
{
    struct Case {
        uint8_t what, note, instrument, volume;
        uint8_t want_note, want_instrument, want_volume;
    };
    // Notes are octave * 12 + semitone + 1: 0x5B is 5 * 12 + 11 + 1 = 72. Note 255 is no note, and
    // counts as instrument-only when an instrument comes with it. Volumes are stored with 0x10
    // added in byte arithmetic: 64 becomes 0x50, and 0xF5 + 0x10 wraps to 0x05.
    const Case cases[] = {
        {S3M_NOTE, 0x40, 1, 0, 49, 1, 0},
        {S3M_NOTE, 0x5B, 0, 0, 72, 0, 0},
        {S3M_NOTE, 0x00, 2, 0, 1, 2, 0},
        {S3M_NOTE, 0x7B, 2, 0, 96, 2, 0},
        {S3M_NOTE, 254, 0, 0, NOTE_OFF, 0, 0},
        {S3M_NOTE, 255, 3, 0, NOTE_INSTRUMENT_ONLY, 3, 0},
        {S3M_NOTE, 255, 0, 0, 0, 0, 0},
        {S3M_VOLUME, 0, 0, 0, 0, 0, 0x10},
        {S3M_VOLUME, 0, 0, 64, 0, 0, 0x50},
        {S3M_VOLUME, 0, 0, 0xF5, 0, 0, 0x05},
        {S3M_NOTE | S3M_VOLUME, 0x32, 9, 20, 39, 9, 0x24},
    };
    std::vector<S3mEvent> events;
    std::vector<uint8_t> settings;
    // One case per channel in a single row; setting i is distinct for each, so channel i is also
    // output channel i.
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        events.push_back({0, static_cast<uint8_t>(i), c.what, c.note, c.instrument, c.volume});
        settings.push_back(static_cast<uint8_t>(i));
    }
    LoadedModule loaded = load_ok(write_s3m(song_with_pattern(events, settings)));
    ASSERT_NE(loaded.player, nullptr);
    for (size_t i = 0; i < std::size(cases); i++) {
        const PatternSlot& cell = cell_at(*loaded.player, 0, 0, static_cast<int>(i));
        EXPECT_EQ(cell.note, cases[i].want_note) << i;
        EXPECT_EQ(cell.instrument, cases[i].want_instrument) << i;
        EXPECT_EQ(cell.volume, cases[i].want_volume) << i;
    }
}

TEST(S3mCells, ConvertCommands)
{
    struct Case {
        uint8_t command, param;
        uint8_t want_effect, want_param;
    };
    // A zero parameter gives EFFECT_NOTHING for some commands, but is passed on where zero is a
    // value or the engine has its own memory. A command with no matching effect keeps its
    // parameter under EFFECT_NONE. Out-of-range values end there too: V at 0x41, X at 0x81, T at
    // 0x20. X is doubled and capped, 0x80 * 2 = 256 becoming 0xFF, and a Q with high nibble 0 gets
    // 8 there, so 0x05 becomes 0x85.
    const Case cases[] = {
        {s3m_command('A'), 0x05, EFFECT_SET_SPEED, 5},
        {s3m_command('A'), 0x00, EFFECT_NOTHING, 0},
        {s3m_command('B'), 0x02, EFFECT_POSITION_JUMP, 2},
        {s3m_command('B'), 0x00, EFFECT_POSITION_JUMP, 0},
        {s3m_command('C'), 0x10, EFFECT_PATTERN_BREAK, 0x10}, // as stored, not decimal
        {s3m_command('C'), 0x00, EFFECT_PATTERN_BREAK, 0},
        {s3m_command('D'), 0x05, EFFECT_VOLUME_SLIDE_SHARED, 5},
        {s3m_command('D'), 0x00, EFFECT_VOLUME_SLIDE_SHARED, 0},
        {s3m_command('E'), 0x10, EFFECT_PORTA_DOWN_SHARED, 0x10},
        {s3m_command('F'), 0x10, EFFECT_PORTA_UP_SHARED, 0x10},
        {s3m_command('G'), 0x10, EFFECT_TONE_PORTA, 0x10},
        {s3m_command('H'), 0x12, EFFECT_VIBRATO, 0x12},
        {s3m_command('I'), 0x12, EFFECT_TREMOR_SHARED, 0x12},
        {s3m_command('J'), 0x37, EFFECT_ARPEGGIO_SHARED, 0x37},
        {s3m_command('K'), 0x05, EFFECT_VIBRATO_VOLUME_SLIDE_SHARED, 5},
        {s3m_command('L'), 0x05, EFFECT_TONE_PORTA_VOLUME_SLIDE_SHARED, 5},
        {s3m_command('M'), 0x01, EFFECT_NONE, 1},
        {s3m_command('M'), 0x00, EFFECT_NOTHING, 0},
        {s3m_command('N'), 0x01, EFFECT_NONE, 1},
        {s3m_command('O'), 0x10, EFFECT_SAMPLE_OFFSET, 0x10},
        {s3m_command('P'), 0x01, EFFECT_NONE, 1},
        {s3m_command('Q'), 0x05, EFFECT_MULTI_RETRIG_SHARED, 0x85},
        {s3m_command('Q'), 0x15, EFFECT_MULTI_RETRIG_SHARED, 0x15},
        {s3m_command('Q'), 0x00, EFFECT_MULTI_RETRIG_SHARED, 0x80},
        {s3m_command('R'), 0x12, EFFECT_TREMOLO_SHARED, 0x12},
        {s3m_command('T'), 0x20, EFFECT_NONE, 0x20},
        {s3m_command('T'), 0x21, EFFECT_SET_BPM, 0x21},
        {s3m_command('T'), 0x00, EFFECT_NOTHING, 0},
        {s3m_command('U'), 0x12, EFFECT_FINE_VIBRATO, 0x12},
        {s3m_command('V'), 0x40, EFFECT_SET_GLOBAL_VOLUME, 0x40},
        {s3m_command('V'), 0x41, EFFECT_NONE, 0x41},
        {s3m_command('V'), 0x00, EFFECT_SET_GLOBAL_VOLUME, 0},
        {s3m_command('W'), 0x01, EFFECT_NONE, 1},
        {s3m_command('X'), 0x40, EFFECT_CHANNEL_PANNING, 0x80},
        {s3m_command('X'), 0x80, EFFECT_CHANNEL_PANNING, 0xFF},
        {s3m_command('X'), 0x81, EFFECT_NONE, 0x81},
        {s3m_command('X'), 0x01, EFFECT_CHANNEL_PANNING, 2},
        {s3m_command('X'), 0x00, EFFECT_CHANNEL_PANNING, 0},
        {s3m_command('Y'), 0x12, EFFECT_NONE, 0x12},
        {s3m_command('Z'), 0x12, EFFECT_NONE, 0x12},
        {0, 0x12, EFFECT_NONE, 0x12},
        {0, 0x00, EFFECT_NOTHING, 0},
        {40, 0x12, EFFECT_NONE, 0x12},
    };
    // One command per row on one channel, so no parameter memory is involved except
    // where the case itself remembers it; zero parameters are not affected by it except S.
    std::vector<S3mEvent> events;
    for (size_t i = 0; i < std::size(cases); i++)
        events.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i % 2), S3M_COMMAND, 0, 0,
                          0, cases[i].command, cases[i].param});
    // Normalising would change some of these: the song has one position, so the jump to 2 would
    // become a jump to 0.
    LoadedModule loaded = load_without_normalising(write_s3m(song_with_pattern(events)));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    for (size_t i = 0; i < std::size(cases); i++) {
        const PatternSlot& cell =
            cell_at(*loaded.player, 0, static_cast<int>(i), static_cast<int>(i % 2));
        SCOPED_TRACE(testing::Message() << "command " << int{cases[i].command} << " param "
                                        << std::hex << int{cases[i].param});
        EXPECT_EQ(cell.effect, cases[i].want_effect);
        EXPECT_EQ(cell.param, cases[i].want_param);
    }
}

TEST(S3mCells, ConvertSpecialCommands)
{
    struct Case {
        uint8_t param;
        uint8_t channel; // 0 is a left channel, 1 a right one
        uint8_t want_effect, want_param;
        bool check_param;
    };
    // SAx pans by the channel's own side: 0 and 2 keep the side, 1 and 3 swap it, 4 and 7 centre,
    // 8 does nothing. On the left channel SA0 therefore gives 0 and SA1 gives 0xFF. S8x spreads
    // the nibble, 2 * 17 = 34. S1x is just a switch, and S3x and S4x keep the low two bits, 7
    // becoming 3 and 6 becoming 2.
    const Case cases[] = {
        {0x10, 0, EFFECT_GLISSANDO, 1, true},
        {0x15, 0, EFFECT_GLISSANDO, 1, true},
        {0x23, 0, EFFECT_SET_FINETUNE, 3, true},
        {0x37, 0, EFFECT_VIBRATO_CONTROL, 3, true},
        {0x46, 0, EFFECT_TREMOLO_CONTROL, 2, true},
        {0x8F, 0, EFFECT_CHANNEL_PANNING, 0xFF, true},
        {0x82, 0, EFFECT_CHANNEL_PANNING, 34, true},
        {0xA0, 0, EFFECT_CHANNEL_PANNING, 0, true},
        {0xA0, 1, EFFECT_CHANNEL_PANNING, 0xFF, true},
        {0xA2, 1, EFFECT_CHANNEL_PANNING, 0xFF, true},
        {0xA1, 0, EFFECT_CHANNEL_PANNING, 0xFF, true},
        {0xA3, 1, EFFECT_CHANNEL_PANNING, 0, true},
        {0xA4, 0, EFFECT_CHANNEL_PANNING, 0x80, true},
        {0xA7, 1, EFFECT_CHANNEL_PANNING, 0x80, true},
        {0xA8, 0, EFFECT_NONE, 0, false},
        {0xC3, 0, EFFECT_NOTE_CUT, 3, true},
        {0xC0, 0, EFFECT_NOTE_CUT, 0, true},
        {0xD2, 0, EFFECT_NOTE_DELAY, 2, true},
        {0xE3, 0, EFFECT_PATTERN_DELAY, 3, true},
        {0x05, 0, EFFECT_NONE, 0, false},
        {0x55, 0, EFFECT_NONE, 0, false},
        {0x65, 0, EFFECT_NONE, 0, false},
        {0x75, 0, EFFECT_NONE, 0, false},
        {0x95, 0, EFFECT_NONE, 0, false},
        {0xF5, 0, EFFECT_NONE, 0, false},
    };
    std::vector<S3mEvent> events;
    for (size_t i = 0; i < std::size(cases); i++)
        events.push_back(command(static_cast<uint8_t>(i), cases[i].channel, 'S', cases[i].param));
    // Normalising would turn the cut at tick 0 from SC0 into a set volume of 0.
    LoadedModule loaded = load_without_normalising(write_s3m(song_with_pattern(events)));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        const PatternSlot& cell = cell_at(*loaded.player, 0, static_cast<int>(i), c.channel);
        SCOPED_TRACE(testing::Message()
                     << "S" << std::hex << int{c.param} << " on channel " << int{c.channel});
        EXPECT_EQ(cell.effect, c.want_effect);
        if (c.check_param) {
            EXPECT_EQ(cell.param, c.want_param);
        }
    }
}

TEST(S3mCells, RepeatTheRememberedParameterOnlyWhereTheFormatSaysSo)
{
    // S looks back at load time: S00 takes the channel's last non-zero parameter, whichever
    // command set it. D00 instead passes its zero through and leaves the memory to the engine.
    S3mModule song = song_with_pattern({
        command(0, 0, 'D', 0x05), command(1, 0, 'D', 0x00), // shared memory in the engine
        command(2, 0, 'S', 0xD2), command(3, 0, 'S', 0x00), // S00 repeats SD2
        command(4, 1, 'S', 0x00),                           // nothing remembered yet
        command(5, 1, 'H', 0x3C), command(6, 1, 'S', 0x00), // memory is per channel, any command
        command(7, 0, 'A', 0x00), command(8, 0, 'S', 0x00), // A00 does not overwrite it
    });
    song.patterns.push_back(s3m_pack({command(0, 0, 'S', 0x00)})); // cleared per pattern
    song.orders = {0, 1};
    LoadedModule loaded = load_without_normalising(write_s3m(song));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    const Player& p = *loaded.player;
    struct Want {
        int pattern, row, channel;
        uint8_t effect, param;
    };
    // S00 after H3C acts as S3C, a vibrato control of 0xC & 3 = 0. The entries with effect 0 are
    // S00 with nothing to repeat: row 4, before channel 1 has stored a parameter, and row 0 of the
    // second pattern, where channel 0's 0xD2 is forgotten.
    const Want wants[] = {
        {0, 1, 0, EFFECT_VOLUME_SLIDE_SHARED, 0}, {0, 3, 0, EFFECT_NOTE_DELAY, 2}, {0, 4, 1, 0, 0},
        {0, 6, 1, EFFECT_VIBRATO_CONTROL, 0},     {0, 8, 0, EFFECT_NOTE_DELAY, 2}, {1, 0, 0, 0, 0},
    };
    for (const Want& w : wants) {
        const PatternSlot& cell = cell_at(p, w.pattern, w.row, w.channel);
        EXPECT_EQ(cell.effect, w.effect) << w.pattern << " " << w.row;
        EXPECT_EQ(cell.param, w.param) << w.pattern << " " << w.row;
    }
}

TEST(S3mCells, StopAtThePatternsEndAndAfter64Rows)
{
    Bytes packed = s3m_pack({{0, 0, S3M_NOTE, 0x40, 1}, {1, 0, S3M_NOTE, 0x41, 1}});
    S3mModule song = song_with_pattern({});
    // Past 64 row ends, more cells: they belong to no row.
    Bytes overlong = s3m_pack({{63, 0, S3M_NOTE, 0x42, 1}});
    // One more cell for channel 0 and a row end. A row counter that wrapped would put its note,
    // 52, on row 0, which is checked below.
    overlong.insert(overlong.end(), {0x20, 0x43, 1, 0});
    song.patterns = {packed, overlong};
    song.orders = {0, 1};
    S3mLayout layout;
    Bytes bytes = write_s3m(song, &layout);
    // Cut the first pattern's length so that its second row lies outside it.
    put_u16le(bytes, layout.pattern_at[0], 2 + 4);
    LoadedModule loaded = load_ok(bytes);
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    // The length of 6 covers its own two bytes plus the flag, note, instrument and row end of the
    // first row, so 0x40 is read and 0x41 is not.
    EXPECT_EQ(cell_at(p, 0, 0, 0).note, 49);
    EXPECT_EQ(cell_at(p, 0, 1, 0).note, 0);
    EXPECT_EQ(cell_at(p, 1, 63, 0).note, 51);
    EXPECT_EQ(cell_at(p, 1, 0, 0).note, 0);
}

// ---- pattern loops ----

struct LoopCell {
    // Where a loop marker is expected after loading; the channel is an output channel and can
    // differ from the one that held the command.
    int row, channel;
    uint8_t effect, param;
};

// Compares the first pattern with the wanted markers in both directions: a listed cell must hold
// exactly that effect and parameter, and a cell not listed must hold no loop marker. An empty list
// thus demands that no loop survives.
void expect_loop_cells(const Player& p, const std::vector<LoopCell>& want)
{
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < p.channel_count; c++) {
            const PatternSlot& cell = cell_at(p, 0, r, c);
            bool loop_effect = cell.effect == EFFECT_PATTERN_LOOP || cell.effect == EFFECT_ROW_LOOP;
            auto found = std::find_if(want.begin(), want.end(), [&](const LoopCell& w) {
                return w.row == r && w.channel == c;
            });
            if (found == want.end()) {
                EXPECT_FALSE(loop_effect)
                    << "unexpected loop marker at row " << r << " channel " << c;
                continue;
            }
            EXPECT_EQ(cell.effect, found->effect) << "row " << r << " channel " << c;
            EXPECT_EQ(cell.param, found->param) << "row " << r << " channel " << c;
        }
}

TEST(S3mLoops, BecomeStartAndEndMarkersOnOneChannel)
{
    struct Case {
        const char* name;
        std::vector<S3mEvent> events;
        std::vector<LoopCell> want;
    };
    // A marker pair goes on the lowest channel that is free on both rows, wherever SBx stood, and
    // leaves no marker on the old one. SB2 on row 4 without a start loops from row 0, and the next
    // loop then starts at row 5; SB1 on that same row needs only a single EFFECT_ROW_LOOP. In the
    // dropped case both channels are taken on row 0, where the start would go.
    const Case cases[] = {
        {"start and end on a free channel",
         {command(4, 1, 'S', 0xB0), command(7, 1, 'S', 0xB2)},
         {{4, 0, EFFECT_PATTERN_LOOP, 0}, {7, 0, EFFECT_PATTERN_LOOP, 2}}},
        {"first channel busy on the end row",
         {command(4, 1, 'S', 0xB0), command(7, 0, 'D', 0x01), command(7, 1, 'S', 0xB2)},
         {{4, 1, EFFECT_PATTERN_LOOP, 0}, {7, 1, EFFECT_PATTERN_LOOP, 2}}},
        {"no start: the loop starts at row 0",
         {command(9, 0, 'S', 0xB3)},
         {{0, 0, EFFECT_PATTERN_LOOP, 0}, {9, 0, EFFECT_PATTERN_LOOP, 3}}},
        {"one-row loop after a loop",
         {command(4, 1, 'S', 0xB2), command(5, 0, 'D', 0x01), command(5, 1, 'S', 0xB1)},
         {{0, 0, EFFECT_PATTERN_LOOP, 0},
          {4, 0, EFFECT_PATTERN_LOOP, 2},
          {5, 1, EFFECT_ROW_LOOP, 1}}},
        {"last channel on a row wins",
         {command(4, 0, 'S', 0xB0), command(4, 1, 'S', 0xB3)},
         {{0, 0, EFFECT_PATTERN_LOOP, 0}, {4, 0, EFFECT_PATTERN_LOOP, 3}}},
        {"no free channel: dropped",
         {command(0, 0, 'D', 0x01), command(0, 1, 'D', 0x01), command(5, 1, 'D', 0x01),
          command(5, 0, 'S', 0xB2)},
         {}},
        {"a start alone loops nothing", {command(10, 0, 'S', 0xB0)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedModule loaded = load_ok(write_s3m(song_with_pattern(c.events)));
        ASSERT_NE(loaded.player, nullptr);
        expect_loop_cells(*loaded.player, c.want);
    }
}

} // namespace
