// The XM loader: header values, packed cells and their conversion, instruments,
// envelopes, samples with their loops, and delta-coded sample data.
#include <gtest/gtest.h>

#include "module/internal.h"
#include "support/module_writer.h"

namespace {

// Builds the smallest song most tests start from: one pattern of one row, with a channel for each
// cell, so a cell's index in the list is also its channel. Passing `{{}}` gives a single channel
// holding one empty cell.
XmModule one_row_song(std::vector<XmCell> cells)
{
    XmModule song;
    song.channels = static_cast<uint16_t>(cells.size());
    song.patterns.push_back({1, xm_pack(cells)});
    return song;
}

// Wraps one instrument in a song whose only cell is empty, so the tests that use it look at
// instrument and sample loading alone. Its samples get module-wide indices starting at 0.
XmModule song_with_instrument(const XmInstrument& instrument)
{
    XmModule song = one_row_song({{}});
    song.instruments = {instrument};
    return song;
}

// ---- header ----

TEST(XmHeader, BecomesTheModuleFields)
{
    // Three empty cells make three channels, which is where the channel count and the number of
    // panning entries checked below come from.
    XmModule song = one_row_song({{}, {}, {}});
    song.song_length = 3;
    song.restart_position = 2;
    // Bit 0 clear is what turns amiga_periods on; the flag has the opposite sense in the player.
    // The limits test below covers both directions.
    song.flags = 0;
    song.tempo = 5;
    song.bpm = 140;
    // The three orders inside the song length name the only pattern. Each later entry holds its
    // own index, so a copy that stopped at the song length would show up. Those entries name
    // patterns that do not exist, yet pattern_count must stay 1, since they are never played.
    for (int i = 0; i < 256; i++)
        song.orders[i] = i < 3 ? 0 : static_cast<uint8_t>(i);
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& player = *loaded.player;
    EXPECT_EQ(player.song_length, 3);
    EXPECT_EQ(player.restart_position, 2);
    EXPECT_EQ(player.channel_count, 3);
    EXPECT_EQ(player.pattern_count, 1);
    EXPECT_EQ(player.amiga_periods, 1);
    EXPECT_EQ(player.initial_speed, 5);
    EXPECT_EQ(player.initial_bpm, 140);
    // The song sets neither of the next two values: the loader has to supply a global volume of 64
    // and leave fast volume slides off.
    EXPECT_EQ(player.initial_global_volume, 64);
    EXPECT_EQ(player.fast_volume_slides, 0);
    for (int i = 3; i < 256; i++)
        EXPECT_EQ(player.orders[i], i) << "orders are copied whole";
    // Channels in use start at the centre, 128; the unused rest of the array stays 0.
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(player.initial_panning[c], c < 3 ? 128 : 0);
}

TEST(XmHeader, LimitsValuesToTheirRange)
{
    // A case patches one 16-bit header value and names the player field it ends up in. Exactly one
    // of field16 and field8 is non-null, because the destination fields differ in width.
    struct Case {
        size_t at;
        uint16_t value;
        uint16_t expected;
        uint16_t Player::*field16;
        uint8_t Player::*field8;
    };
    // Song length is capped at 256, speed at 31 and tempo at 255. A restart position that is not
    // below the song length falls back to 0 and is not clamped to the last order. For the flags at
    // offset 74 only bit 0 counts: 1 gives amiga_periods 0, while 0xFFFE, with every other bit
    // set, gives 1.
    const Case cases[] = {
        {XM_SONG_LENGTH_AT, 300, 256, &Player::song_length, nullptr},
        {XM_SONG_LENGTH_AT, 0, 0, &Player::song_length, nullptr},
        {XM_RESTART_AT, 1, 0, nullptr, &Player::restart_position}, // equal to the length
        {XM_RESTART_AT, 0xFFFF, 0, nullptr, &Player::restart_position},
        {76, 31, 31, nullptr, &Player::initial_speed},
        {76, 40, 31, nullptr, &Player::initial_speed},
        {78, 255, 255, nullptr, &Player::initial_bpm},
        {78, 300, 255, nullptr, &Player::initial_bpm},
        {74, 1, 0, nullptr, &Player::amiga_periods},
        {74, 0xFFFE, 1, nullptr, &Player::amiga_periods},
    };
    for (const Case& c : cases) {
        Bytes bytes = write_xm(one_row_song({{}}));
        // The value is patched into the finished bytes, so a case differs from a valid file in
        // this one field and all the others keep their defaults.
        put_u16le(bytes, c.at, c.value);
        LoadedModule loaded = load_ok(bytes);
        ASSERT_NE(loaded.player, nullptr);
        // Both kinds of field widen to 16 bits here, so a single comparison serves the whole
        // table.
        uint16_t got = c.field16 ? (*loaded.player).*c.field16 : (*loaded.player).*c.field8;
        EXPECT_EQ(got, c.expected) << "offset " << c.at << " value " << c.value;
    }
}

// ---- patterns and cells ----

TEST(XmPatterns, LieEndToEndFromWhereTheHeaderSizeSays)
{
    XmModule song = one_row_song({{1}, {2}});
    song.header_size = 300; // 24 bytes of padding after the order table
    // The packed data still holds just one row of two cells, so rows 1 and 2 have nothing stored
    // for them. They must still take up space, which pushes the next pattern to row 3.
    song.patterns[0].rows = 3;
    // The declared 16 rows do not count when there is no packed data; the pattern gets 64 rows
    // regardless.
    song.patterns.push_back({16, {}}); // no packed data: 64 empty rows
    // Four cells over two channels make two rows: 5 and 6, then 7 and 8. The last argument makes
    // the pattern's own header longer than usual, so its cells are found only if that declared
    // size is followed.
    XmPattern long_header{2, xm_pack({{5}, {6}, {7}, {8}}), 12};
    song.patterns.push_back(long_header);
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& player = *loaded.player;
    ASSERT_EQ(player.pattern_count, 3);
    // Patterns share one run of rows, and each starts where the one before it ends: 0, then 0 + 3
    // = 3, then 3 + 64 = 67, for a total of 67 + 2 = 69 rows.
    EXPECT_EQ(player.patterns[0].first_row, 0);
    EXPECT_EQ(player.patterns[0].rows, 3);
    EXPECT_EQ(player.patterns[1].first_row, 3);
    EXPECT_EQ(player.patterns[1].rows, 64);
    EXPECT_EQ(player.patterns[2].first_row, 67);
    EXPECT_EQ(player.patterns[2].rows, 2);
    EXPECT_EQ(player.row_count, 69u);
    EXPECT_EQ(cell_at(player, 0, 0, 1).note, 2);
    for (int r = 0; r < 64; r++)
        EXPECT_EQ(cell_at(player, 1, r, 0).note, 0);
    EXPECT_EQ(cell_at(player, 2, 0, 0).note, 5);
    EXPECT_EQ(cell_at(player, 2, 1, 1).note, 8);
}

TEST(XmPatterns, DecodePackedAndUnpackedCells)
{
    // A first byte with the top bit set is a mask whose bits 0 to 4 announce note, instrument,
    // volume, effect and parameter, in that order. Without the top bit the byte is itself the note
    // and four more bytes follow. So 0x83 brings note and instrument, 0x98 effect and parameter,
    // 0x84 the volume alone. The five cells have different lengths, so one misread cell also
    // shifts those after it.
    Bytes packed;
    packed.push_back(0x80);                             // an empty cell: one byte
    xm_unpacked_cell(packed, {49, 2, 0x30, 0xC, 0x20}); // five bytes
    packed.insert(packed.end(), {0x83, 61, 3});         // note and instrument only
    packed.insert(packed.end(), {0x98, 0xA, 0x04});     // effect and parameter only
    packed.insert(packed.end(), {0x84, 0x55});          // volume only
    XmModule song;
    song.channels = 5;
    song.patterns.push_back({1, packed});
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    auto cell = [&](int c) { return cell_at(p, 0, 0, c); };
    EXPECT_EQ(cell(0).note, 0);
    EXPECT_EQ(cell(0).effect, 0);
    EXPECT_EQ(cell(1).note, 49);
    EXPECT_EQ(cell(1).instrument, 2);
    // The volume column and a set-volume effect can sit in the same cell; neither replaces the
    // other at load time.
    EXPECT_EQ(cell(1).volume, 0x30);
    EXPECT_EQ(cell(1).effect, EFFECT_SET_VOLUME);
    EXPECT_EQ(cell(1).param, 0x20);
    EXPECT_EQ(cell(2).note, 61);
    EXPECT_EQ(cell(2).instrument, 3);
    EXPECT_EQ(cell(2).volume, 0);
    EXPECT_EQ(cell(3).note, 0);
    EXPECT_EQ(cell(3).effect, EFFECT_VOLUME_SLIDE);
    EXPECT_EQ(cell(3).param, 0x04);
    EXPECT_EQ(cell(4).volume, 0x55);
}

TEST(XmPatterns, ReadZerosPastTheEndOfThePackedData)
{
    // The mask promises five fields but the packed data ends after the note; the
    // next pattern's header bytes must not be taken for the missing fields.
    XmModule song;
    song.channels = 2;
    // 0x9F is the mask bit plus all five field bits, but only the note byte 49 follows. This also
    // leaves nothing at all for the row's second channel, which must come out empty.
    song.patterns.push_back({1, {0x9F, 49}});
    song.patterns.push_back({1, xm_pack({{50, 1, 0x40, 0xF, 0x06}, {51}})});
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const PatternSlot& cut = cell_at(*loaded.player, 0, 0, 0);
    EXPECT_EQ(cut.note, 49);
    EXPECT_EQ(cut.instrument, 0);
    EXPECT_EQ(cut.volume, 0);
    EXPECT_EQ(cut.effect, 0);
    EXPECT_EQ(cut.param, 0);
    EXPECT_EQ(cell_at(*loaded.player, 0, 0, 1).note, 0);
    // The second pattern decodes in full, which shows that running out of data in the first one
    // did not move the position where the next header is read.
    EXPECT_EQ(cell_at(*loaded.player, 1, 0, 0).note, 50);
    EXPECT_EQ(cell_at(*loaded.player, 1, 0, 0).param, 0x06);
}

TEST(XmPatterns, IgnoreCellsBeyondThePatternsRows)
{
    XmModule song;
    song.channels = 2;
    // One row of two channels has room for two cells, but five are packed. The last three are
    // dropped, and the next pattern is found from the stored packed size, not from where decoding
    // stopped.
    song.patterns.push_back({1, xm_pack({{1}, {2}, {3}, {4}, {5}})});
    song.patterns.push_back({1, xm_pack({{6}, {7}})});
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    EXPECT_EQ(loaded.player->row_count, 2u);
    EXPECT_EQ(cell_at(*loaded.player, 0, 0, 1).note, 2);
    EXPECT_EQ(cell_at(*loaded.player, 1, 0, 0).note, 6);
    EXPECT_EQ(cell_at(*loaded.player, 1, 0, 1).note, 7);
}

TEST(XmPatterns, ConvertNotesAndEffectsToTheInternalCodes)
{
    // Pairs a cell as stored in the file with the note, effect and parameter expected after
    // conversion. Instrument and volume are left out because this table does not vary them.
    struct Case {
        XmCell in;
        uint8_t note, effect, param;
    };
    // Some parameters are recomputed. Pattern break reads its digits as decimal: 0x45 gives 45,
    // and 0x1F gives 1 * 10 + 15 = 25. Effect 0xF sets the speed below 0x20 and the tempo from
    // there up. For 0xE and 0x21 the high digit picks the effect and the low digit is the
    // parameter. Panning 0xE8 is scaled by 17, so 15 becomes 255 and 2 becomes 34. In the waveform
    // controls bit 2 moves to 0x80 and waveform 3 becomes 2, so 7 gives 0x82.
    const Case cases[] = {
        {{97}, NOTE_OFF, 0, 0},
        {{98}, 98, 0, 0},
        {{96}, 96, 0, 0},
        {{30, 0, 0, 0x14, 0x00}, NOTE_OFF, 0, 0}, // K00: key off at once
        {{30, 0, 0, 0x14, 0x05}, 30, EFFECT_KEY_OFF, 5},
        {{0, 0, 0, 0x0, 0x37}, 0, EFFECT_ARPEGGIO, 0x37},
        {{0, 0, 0, 0x1, 0x23}, 0, EFFECT_PORTA_UP, 0x23},
        {{0, 0, 0, 0x2, 0x04}, 0, EFFECT_PORTA_DOWN, 0x04},
        {{0, 0, 0, 0x3, 0x22}, 0, EFFECT_TONE_PORTA, 0x22},
        {{0, 0, 0, 0x4, 0x48}, 0, EFFECT_VIBRATO, 0x48},
        {{0, 0, 0, 0x5, 0x01}, 0, EFFECT_TONE_PORTA_VOLUME_SLIDE, 0x01},
        {{0, 0, 0, 0x6, 0x10}, 0, EFFECT_VIBRATO_VOLUME_SLIDE, 0x10},
        {{0, 0, 0, 0x7, 0x44}, 0, EFFECT_TREMOLO, 0x44},
        {{0, 0, 0, 0x8, 0x80}, 0, EFFECT_SET_PANNING, 0x80},
        {{0, 0, 0, 0x9, 0x10}, 0, EFFECT_SAMPLE_OFFSET, 0x10},
        {{0, 0, 0, 0xA, 0x0F}, 0, EFFECT_VOLUME_SLIDE, 0x0F},
        {{0, 0, 0, 0xB, 0x00}, 0, EFFECT_POSITION_JUMP, 0x00},
        {{0, 0, 0, 0xC, 0x40}, 0, EFFECT_SET_VOLUME, 0x40},
        {{0, 0, 0, 0xD, 0x45}, 0, EFFECT_PATTERN_BREAK, 45},
        {{0, 0, 0, 0xD, 0x1F}, 0, EFFECT_PATTERN_BREAK, 25},
        {{0, 0, 0, 0xF, 0x1F}, 0, EFFECT_SET_SPEED, 31},
        {{0, 0, 0, 0xF, 0x20}, 0, EFFECT_SET_BPM, 32},
        {{0, 0, 0, 0xF, 0xFF}, 0, EFFECT_SET_BPM, 0xFF},
        {{0, 0, 0, 0xE, 0x05}, 0, 0, 0},
        {{0, 0, 0, 0xE, 0xF5}, 0, 0, 0},
        {{0, 0, 0, 0xE, 0x15}, 0, EFFECT_FINE_PORTA_UP, 5},
        {{0, 0, 0, 0xE, 0x25}, 0, EFFECT_FINE_PORTA_DOWN, 5},
        {{0, 0, 0, 0xE, 0x30}, 0, EFFECT_GLISSANDO, 1},
        {{0, 0, 0, 0xE, 0x31}, 0, EFFECT_GLISSANDO, 1},
        {{0, 0, 0, 0xE, 0x47}, 0, EFFECT_VIBRATO_CONTROL, 0x82}, // random becomes square
        {{0, 0, 0, 0xE, 0x43}, 0, EFFECT_VIBRATO_CONTROL, 2},
        {{0, 0, 0, 0xE, 0x45}, 0, EFFECT_VIBRATO_CONTROL, 0x81},
        {{0, 0, 0, 0xE, 0x4A}, 0, EFFECT_VIBRATO_CONTROL, 2}, // bit 3 of y is not kept
        {{0, 0, 0, 0xE, 0x56}, 0, EFFECT_SET_FINETUNE, 6},
        {{0, 0, 0, 0xE, 0x63}, 0, EFFECT_PATTERN_LOOP, 3},
        {{0, 0, 0, 0xE, 0x74}, 0, EFFECT_TREMOLO_CONTROL, 0x80},
        {{0, 0, 0, 0xE, 0x77}, 0, EFFECT_TREMOLO_CONTROL, 0x82},
        {{0, 0, 0, 0xE, 0x8F}, 0, EFFECT_CHANNEL_PANNING, 0xFF},
        {{0, 0, 0, 0xE, 0x82}, 0, EFFECT_CHANNEL_PANNING, 34},
        {{0, 0, 0, 0xE, 0x93}, 0, EFFECT_RETRIG_NOTE, 3},
        {{0, 0, 0, 0xE, 0xA2}, 0, EFFECT_FINE_VOLUME_UP, 2},
        {{0, 0, 0, 0xE, 0xB2}, 0, EFFECT_FINE_VOLUME_DOWN, 2},
        {{0, 0, 0, 0xE, 0xC3}, 0, EFFECT_NOTE_CUT, 3},
        {{0, 0, 0, 0xE, 0xD4}, 0, EFFECT_NOTE_DELAY, 4},
        {{0, 0, 0, 0xE, 0xE2}, 0, EFFECT_PATTERN_DELAY, 2},
        {{0, 0, 0, 0x10, 0x30}, 0, EFFECT_SET_GLOBAL_VOLUME, 0x30},
        {{0, 0, 0, 0x11, 0x0F}, 0, EFFECT_GLOBAL_VOLUME_SLIDE, 0x0F},
        {{0, 0, 0, 0x15, 0x08}, 0, EFFECT_SET_ENVELOPE_POSITION, 0x08},
        {{0, 0, 0, 0x19, 0xF0}, 0, EFFECT_PANNING_SLIDE, 0xF0},
        {{0, 0, 0, 0x1B, 0x83}, 0, EFFECT_MULTI_RETRIG, 0x83},
        {{0, 0, 0, 0x1D, 0x21}, 0, EFFECT_TREMOR, 0x21},
        {{0, 0, 0, 0x21, 0x10}, 0, EFFECT_EXTRA_FINE_PORTA_UP, 0},
        {{0, 0, 0, 0x21, 0x25}, 0, EFFECT_EXTRA_FINE_PORTA_DOWN, 5},
        {{0, 0, 0, 0x21, 0x31}, 0, 0, 0},
        {{0, 0, 0, 0x21, 0x05}, 0, 0, 0},
    };
    // The whole table goes into one row with a channel per case, so a single load covers it and
    // the channel number finds the case again.
    std::vector<XmCell> cells;
    for (const Case& c : cases)
        cells.push_back(c.in);
    LoadedModule loaded = load_without_normalising(write_xm(one_row_song(cells)));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        const PatternSlot& cell = cell_at(*loaded.player, 0, 0, static_cast<int>(i));
        // The braces turn the byte-sized fields into int, since a stream would otherwise print
        // them as characters. The switch to hex stays in force, so the parameter is printed in hex
        // as well.
        SCOPED_TRACE(testing::Message() << "note " << int{c.in.note} << " effect " << std::hex
                                        << int{c.in.effect} << " param " << int{c.in.param});
        EXPECT_EQ(cell.note, c.note);
        EXPECT_EQ(cell.effect, c.effect);
        EXPECT_EQ(cell.param, c.param);
    }
}

TEST(XmPatterns, ClearEffectsWithNoInternalCode)
{
    // The same note, instrument, volume and non-zero parameter go with each unknown effect. That
    // way the test can tell that effect and parameter are cleared together while the note and
    // volume in the same cell survive.
    std::vector<XmCell> cells;
    for (uint8_t effect :
         {0x12, 0x13, 0x16, 0x17, 0x18, 0x1A, 0x1C, 0x1E, 0x1F, 0x20, 0x22, 0x23, 0x30, 0x7F, 0xFF})
        cells.push_back({49, 1, 0x40, effect, 0x12});
    LoadedModule loaded = load_without_normalising(write_xm(one_row_song(cells)));
    ASSERT_NE(loaded.player, nullptr);
    for (size_t i = 0; i < cells.size(); i++) {
        const PatternSlot& cell = cell_at(*loaded.player, 0, 0, static_cast<int>(i));
        EXPECT_EQ(cell.effect, 0) << std::hex << int{cells[i].effect};
        EXPECT_EQ(cell.param, 0);
        EXPECT_EQ(cell.note, 49);
        EXPECT_EQ(cell.volume, 0x40);
    }
}

TEST(XmPatterns, AppendOneEmptyPatternForStrayOrders)
{
    XmModule song = one_row_song({{1}});
    song.patterns.push_back({2, xm_pack({{2}, {3}})});
    // With two patterns in the file, orders 2 and 9 are both stray within the four played
    // positions. They share a single appended pattern, whose index is 2. The first therefore keeps
    // its value by coincidence, and the 9 is redirected to 2.
    song.song_length = 4;
    uint8_t orders[] = {0, 2, 1, 9, 7}; // the 7 lies past the song length
    std::copy(std::begin(orders), std::end(orders), song.orders);
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    ASSERT_EQ(p.pattern_count, 3);
    // The file's patterns take 1 + 2 = 3 rows, so the added one starts at row 3, and its 64 empty
    // rows bring the total to 67.
    EXPECT_EQ(p.patterns[2].first_row, 3);
    EXPECT_EQ(p.patterns[2].rows, 64);
    EXPECT_EQ(p.row_count, 67u);
    EXPECT_EQ(p.orders[0], 0);
    EXPECT_EQ(p.orders[1], 2);
    EXPECT_EQ(p.orders[2], 1);
    EXPECT_EQ(p.orders[3], 2);
    // Positions past the song length are neither redirected nor counted as stray, so the 7 stays
    // even though no such pattern exists.
    EXPECT_EQ(p.orders[4], 7);
}

TEST(XmPatterns, AcceptAnEmptySong)
{
    XmModule song = one_row_song({{1}});
    // A length of 0 is valid and is not raised to 1. The restart position is then 0 as well, the
    // one case where it is not below the song length.
    song.song_length = 0;
    song.restart_position = 0;
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    EXPECT_EQ(loaded.player->song_length, 0);
    EXPECT_EQ(loaded.player->restart_position, 0);
}

// ---- instruments ----

TEST(XmInstruments, MapNotesToModuleWideSampleIndices)
{
    XmInstrument first;
    first.samples.resize(2);
    XmInstrument second;
    second.samples.resize(3);
    // The file numbers samples within their own instrument. The first instrument owns two, so the
    // second one's entries 0, 1 and 2 become 2, 3 and 4.
    for (int i = 0; i < 96; i++)
        second.sample_map[i] = static_cast<uint8_t>(i % 4);
    XmModule song = one_row_song({{}});
    song.instruments = {first, second};
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    EXPECT_EQ(p.sample_count, 5);
    EXPECT_EQ(p.instrument_count, 2);
    // The first instrument's map was left at its default, so every note leads to its sample 0,
    // which is also module sample 0.
    for (int i = 0; i < 96; i++)
        EXPECT_EQ(p.instruments[0].sample_map[i], 0);
    EXPECT_EQ(p.instruments[1].sample_map[0], 2);
    EXPECT_EQ(p.instruments[1].sample_map[1], 3);
    EXPECT_EQ(p.instruments[1].sample_map[2], 4);
    EXPECT_EQ(p.instruments[1].sample_map[3], NO_SAMPLE); // 3 is not below 3 samples
}

TEST(XmInstruments, WithoutSamplesMapNothingAndAreFollowedAtTheirHeaderSize)
{
    XmInstrument empty;
    // This header stops far short of the one the next instrument uses. The third instrument is
    // found only if the loader steps over each empty one by its own declared size.
    empty.header_size = 29;
    XmInstrument empty_with_fields; // a full header whose fields must all be dropped
    // The envelope lists its points, then the point count, sustain point, loop start, loop end and
    // type bits. This one would be valid and switched on if the instrument had a sample.
    empty_with_fields.volume_envelope = {{{0, 64}, {10, 0}}, 2, 0, 0, 0, 1};
    empty_with_fields.fadeout = 500;
    empty_with_fields.vibrato_depth = 4;
    XmInstrument after;
    // The two stored bytes are deltas: 0x10, then 0x10 + 0x10 = 0x20. Scaled by 256 to 16 bits
    // they become 0x1000 and 0x2000.
    after.samples = {{.length = 2, .data = {0x10, 0x10}}};
    XmModule song = one_row_song({{}});
    song.instruments = {empty, empty_with_fields, after};
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    for (int k = 0; k < 2; k++) {
        for (uint16_t entry : p.instruments[k].sample_map)
            EXPECT_EQ(entry, NO_SAMPLE);
        EXPECT_EQ(p.instruments[k].volume_envelope.point_count, 0);
        EXPECT_EQ(p.instruments[k].fadeout, 0);
        EXPECT_EQ(p.instruments[k].vibrato_depth, 0);
    }
    ASSERT_EQ(p.sample_count, 1);
    // The empty instruments before it add no samples, so this one's first sample still has module
    // index 0.
    EXPECT_EQ(p.instruments[2].sample_map[50], 0);
    EXPECT_EQ(sample_frames(p, 0), (std::vector<int16_t>{0x1000, 0x2000}));
}

TEST(XmInstruments, ReadFieldsOnlyInsideTheDeclaredHeaderSize)
{
    XmInstrument short_header;
    // The map begins at offset 33 of the instrument header, so a size of 40 leaves 40 - 33 = 7
    // entries inside it.
    short_header.header_size = 40; // holds the sample map entries 0..6 only
    // Filling the map with 1 makes an entry that was really read differ from one past the header,
    // which reads as 0. Two samples are needed below so that 1 is a valid index.
    for (int i = 0; i < 96; i++)
        short_header.sample_map[i] = 1;
    short_header.volume_envelope = {{{0, 64}, {10, 0}}, 2, 0, 0, 0, 1};
    short_header.fadeout = 300;
    short_header.samples.resize(2);
    LoadedModule loaded = load_ok(write_xm(song_with_instrument(short_header)));
    ASSERT_NE(loaded.player, nullptr);
    const Instrument& instrument = loaded.player->instruments[0];
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(instrument.sample_map[i], 1) << i;
    for (int i = 7; i < 96; i++)
        EXPECT_EQ(instrument.sample_map[i], 0) << i;
    // The envelope type and the fadeout also lie past byte 40. They read as 0, which leaves the
    // envelope off, although the file was written with values for both.
    EXPECT_EQ(instrument.volume_envelope.point_count, 0);
    EXPECT_EQ(instrument.fadeout, 0);
    EXPECT_EQ(loaded.player->sample_count, 2);
}

TEST(XmInstruments, ReadTheSampleCountAtOffset27EvenInAShorterHeader)
{
    // Header size 27: the sample header starts at +27, so its length field is also the
    // instrument's sample count. Sizing and loading must agree on one sample of 1 byte.
    XmModule song = one_row_song({{}});
    Bytes bytes = write_xm(song);
    // The song has no instruments, so the file ends where the first one would begin, and the
    // instrument is built by hand from here.
    size_t at = bytes.size();
    // The header's instrument count was written as 0 and has to be raised, or the bytes added
    // below would not be looked at.
    put_u16le(bytes, XM_INSTRUMENTS_AT, 1);
    put_u32le(bytes, at, 27);        // instrument header size
    put_u32le(bytes, at + 27, 1);    // sample count 1 = sample length 1
    put_u8(bytes, at + 27 + 12, 64); // sample volume
    // The sample header takes 40 bytes, so the data starts right behind it. The single delta 0x22
    // becomes the frame 0x2200.
    put_u8(bytes, at + 27 + 40, 0x22);
    LoadedModule loaded = load_ok(bytes);
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    ASSERT_EQ(p.sample_count, 1);
    EXPECT_EQ(p.samples[0].length, 1u);
    // The size computed before loading must match what the loader really stored; a sample count
    // read differently in the two passes would make them disagree.
    EXPECT_EQ(p.sample_data_length, loaded.size.total_frames);
    EXPECT_EQ(sample_frames(p, 0), (std::vector<int16_t>{0x2200}));
    // The map would lie beyond the 27 header bytes, so each entry reads as 0 and leads to the only
    // sample.
    for (uint16_t entry : p.instruments[0].sample_map)
        EXPECT_EQ(entry, 0);
}

TEST(XmInstruments, MapVibratoTypesAndCopyVibratoAndFadeout)
{
    // The file's vibrato type and the player's number for the same waveform: 1 and 2 trade places,
    // and anything from 3 up becomes 4, as the 200 shows.
    struct Case {
        uint8_t file, model;
    };
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{2, 1}, Case{3, 4}, Case{200, 4}}) {
        XmInstrument instrument;
        instrument.samples.resize(1);
        instrument.vibrato_type = c.file;
        instrument.vibrato_sweep = 7;
        instrument.vibrato_depth = 9;
        instrument.vibrato_rate = 11;
        // The two bytes differ, so a fadeout read in the wrong byte order or cut to 8 bits would
        // not compare equal.
        instrument.fadeout = 0x1234;
        LoadedModule loaded = load_ok(write_xm(song_with_instrument(instrument)));
        ASSERT_NE(loaded.player, nullptr);
        const Instrument& got = loaded.player->instruments[0];
        EXPECT_EQ(got.vibrato_type, c.model) << int{c.file};
        EXPECT_EQ(got.vibrato_sweep, 7);
        EXPECT_EQ(got.vibrato_depth, 9);
        EXPECT_EQ(got.vibrato_rate, 11);
        EXPECT_EQ(got.fadeout, 0x1234);
    }
}

TEST(XmInstruments, LoadEnvelopesWithValuesCappedAt64)
{
    XmInstrument instrument;
    instrument.samples.resize(1);
    // Type bits 1, 2 and 4 switch on the envelope, its sustain point and its loop. This envelope
    // has all three; the panning one below has no loop bit, so its loop end of 1 must be dropped.
    instrument.volume_envelope = {{{0, 64}, {5, 65}, {9, 0x0140}, {20, 30}}, 4, 2, 1, 3, 0x7};
    instrument.panning_envelope = {{{0, 32}, {100, 0}}, 2, 5, 0, 1, 0x3};
    LoadedModule loaded = load_ok(write_xm(song_with_instrument(instrument)));
    ASSERT_NE(loaded.player, nullptr);
    const Envelope& volume = loaded.player->instruments[0].volume_envelope;
    EXPECT_EQ(volume.point_count, 4);
    EXPECT_EQ(volume.points[1].tick, 5);
    EXPECT_EQ(volume.points[1].value, 64);
    EXPECT_EQ(volume.points[2].value, 64); // 0x140 compared in 16 bits, not as 0x40
    EXPECT_EQ(volume.points[3].tick, 20);
    EXPECT_EQ(volume.points[3].value, 30);
    EXPECT_EQ(volume.sustain_point, 2);
    EXPECT_EQ(volume.loop_start, 1);
    EXPECT_EQ(volume.loop_end, 3);
    const Envelope& panning = loaded.player->instruments[0].panning_envelope;
    EXPECT_EQ(panning.point_count, 2);
    EXPECT_EQ(panning.sustain_point, NO_SUSTAIN); // 5 is past the last point
    EXPECT_EQ(panning.loop_start, 0);             // loop bit clear
    EXPECT_EQ(panning.loop_end, 0);
}

TEST(ValidateEnvelope, EnforcesTheEnvelopeInvariants)
{
    // The first group of numbers goes into the envelope before the call, and the want_ group is
    // what must be left afterwards. The number of ticks can be smaller than count, which is how
    // the oversized counts are tested.
    struct Case {
        const char* name;
        std::vector<uint16_t> ticks;
        uint8_t count, sustain, loop_start, loop_end, type;
        uint8_t want_count, want_sustain, want_loop_start, want_loop_end;
    };
    // An envelope that is off, has fewer than two points or has ticks that do not strictly rise is
    // cleared entirely, its sustain point becoming 0 and not NO_SUSTAIN. Otherwise the count is
    // capped at 12. The sustain point needs its type bit and an index below the count. A loop
    // needs its bit and start < end < count, or both ends become 0; a bad loop or sustain point
    // does not cost the envelope its points.
    const Case cases[] = {
        {"valid with sustain and loop", {0, 4, 8}, 3, 1, 0, 2, 7, 3, 1, 0, 2},
        {"off", {0, 4, 8}, 3, 1, 0, 2, 6, 0, 0, 0, 0},
        {"one point", {0}, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        {"ticks not rising", {0, 10, 10}, 3, 0, 0, 0, 1, 0, 0, 0, 0},
        {"ticks falling", {0, 10, 5}, 3, 0, 0, 0, 1, 0, 0, 0, 0},
        {"13 points", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 13, 0, 0, 0, 1, 12, NO_SUSTAIN, 0, 0},
        {"255 points",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         255,
         0,
         0,
         0,
         1,
         12,
         NO_SUSTAIN,
         0,
         0},
        {"sustain past the end", {0, 4}, 2, 2, 0, 0, 3, 2, NO_SUSTAIN, 0, 0},
        {"sustain bit clear", {0, 4}, 2, 0, 0, 0, 1, 2, NO_SUSTAIN, 0, 0},
        {"loop bit clear", {0, 4, 8}, 3, 0, 0, 2, 3, 3, 0, 0, 0},
        {"loop start past the end", {0, 4, 8}, 3, 9, 3, 9, 5, 3, NO_SUSTAIN, 0, 0},
        {"loop end past the end", {0, 4, 8}, 3, 0, 1, 3, 5, 3, NO_SUSTAIN, 0, 0},
        {"loop of one point", {0, 4, 8}, 3, 0, 1, 1, 5, 3, NO_SUSTAIN, 0, 0},
        {"loop backwards", {0, 4, 8}, 3, 0, 2, 1, 5, 3, NO_SUSTAIN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Envelope envelope{};
        // The value is the same for every point because only ticks, counts and indices matter to
        // these cases.
        for (size_t i = 0; i < c.ticks.size(); i++)
            envelope.points[i] = {c.ticks[i], 10};
        envelope.point_count = c.count;
        envelope.sustain_point = c.sustain;
        envelope.loop_start = c.loop_start;
        envelope.loop_end = c.loop_end;
        // Called directly and not through a file, so each case reaches the check with exactly
        // these numbers.
        validate_envelope(envelope, c.type);
        EXPECT_EQ(envelope.point_count, c.want_count);
        EXPECT_EQ(envelope.sustain_point, c.want_sustain);
        EXPECT_EQ(envelope.loop_start, c.want_loop_start);
        EXPECT_EQ(envelope.loop_end, c.want_loop_end);
        // A rejected envelope must lose its points too, not just its count. In the cases with
        // several points the later ticks start out non-zero, so a leftover would be noticed.
        if (c.want_count == 0) {
            for (const EnvelopePoint& point : envelope.points)
                EXPECT_EQ(point.tick, 0);
        }
    }
}

// ---- samples ----

TEST(XmSamples, NormaliseLoops)
{
    // The inputs are in bytes, as the file stores them, while the wanted lengths are in frames.
    // The two differ only for 16-bit samples, marked by type bit 0x10.
    struct Case {
        uint32_t length, loop_start, loop_length;
        uint8_t type;
        uint32_t want_length, want_loop;
        bool ping_pong;
    };
    // Type bit 0 loops forwards and bit 1 ping-pong, which wins if both are set. A sample with a
    // loop bit ends at its loop end: 20 + 30 = 50 of 100 frames. With type 0x11 the same bytes
    // halve to 10 + 15 = 25 frames. The loop length 0xFFFFFFF0 plus a start of 50 would wrap to 34
    // in 32 bits and seem to fit, so the check must not be fooled by that sum.
    const Case cases[] = {
        {100, 20, 30, 0, 100, 0, false},
        {100, 20, 30, 1, 50, 30, false},
        {100, 20, 30, 2, 50, 30, true},
        {100, 20, 30, 3, 50, 30, true},
        {100, 20, 80, 1, 100, 80, false},
        {100, 90, 20, 1, 90, 0, false},   // does not fit: dropped, ends at its start
        {100, 90, 20, 2, 90, 0, true},    // ping-pong bit kept though it means nothing
        {100, 150, 10, 1, 100, 0, false}, // start capped at the length
        {100, 50, 0xFFFFFFF0, 1, 50, 0, false},
        {100, 20, 30, 0x11, 25, 15, false},
        {101, 0, 0, 0x10, 50, 0, false},
        {100, 20, 0, 1, 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.loop_start << " " << c.loop_length
                                        << " type " << int{c.type});
        XmInstrument instrument;
        instrument.samples = {{.length = c.length,
                               .loop_start = c.loop_start,
                               .loop_length = c.loop_length,
                               .type = c.type}};
        LoadedModule loaded = load_ok(write_xm(song_with_instrument(instrument)));
        ASSERT_NE(loaded.player, nullptr);
        const Sample& sample = loaded.player->samples[0];
        EXPECT_EQ(sample.length, c.want_length);
        EXPECT_EQ(sample.loop_length, c.want_loop);
        EXPECT_EQ(sample.ping_pong, c.ping_pong);
        // The frames behind the loop end take no room in the player, and the size computed in
        // advance has to leave them out as well.
        EXPECT_EQ(loaded.player->sample_data_length, c.want_length);
        EXPECT_EQ(loaded.size.total_frames, c.want_length);
    }
}

TEST(XmSamples, ConvertHeaderFields)
{
    // Holds the finetune and volume as stored, each next to its converted value; panning and
    // relative note are the same in all cases because they are copied unchanged.
    struct Case {
        int8_t finetune;
        int8_t want_finetune;
        uint8_t volume, want_volume;
    };
    // Finetune is divided by 8 and rounded down, not towards zero: -20 / 8 is -2.5 and gives -3,
    // and -1 gives -1 where truncation would give 0. Volumes above 64 are capped at 64.
    const Case cases[] = {
        {-20, -3, 64, 64}, {-4, -1, 65, 64}, {12, 1, 255, 64}, {-128, -16, 0, 0},
        {127, 15, 30, 30}, {-1, -1, 1, 1},   {7, 0, 64, 64},   {8, 1, 64, 64},
    };
    for (const Case& c : cases) {
        XmInstrument instrument;
        instrument.samples = {{.length = 4,
                               .volume = c.volume,
                               .finetune = c.finetune,
                               .panning = 200,
                               .relative_note = -12}};
        LoadedModule loaded = load_ok(write_xm(song_with_instrument(instrument)));
        ASSERT_NE(loaded.player, nullptr);
        const Sample& sample = loaded.player->samples[0];
        EXPECT_EQ(sample.finetune, c.want_finetune) << int{c.finetune};
        EXPECT_EQ(sample.volume, c.want_volume) << int{c.volume};
        EXPECT_EQ(sample.panning, 200);
        EXPECT_EQ(sample.relative_note, -12);
    }
}

TEST(XmSamples, DecodeDeltaCodedData)
{
    // Neighbouring frames jump between the extremes on purpose. From 127 to -128 the difference is
    // -255, which is stored as 1 in a byte, so decoding works only if the running sum wraps at the
    // sample's own width.
    const std::vector<int8_t> frames8 = {0, 10, -5, 127, -128, -1, 1};
    const std::vector<int16_t> frames16 = {0, 1000, -32768, 32767, -1, 300};
    XmInstrument instrument;
    instrument.samples = {
        {.length = 7, .data = xm_delta8(frames8)},
        {.length = 12, .type = 0x10, .data = xm_delta16(frames16)},
    };
    LoadedModule loaded = load_ok(write_xm(song_with_instrument(instrument)));
    ASSERT_NE(loaded.player, nullptr);
    std::vector<int16_t> want8;
    // 8-bit frames are kept as 16-bit ones, scaled by 256; the 16-bit sample comes back unscaled.
    for (int8_t f : frames8)
        want8.push_back(static_cast<int16_t>(f * 256));
    EXPECT_EQ(sample_frames(*loaded.player, 0), want8);
    EXPECT_EQ(sample_frames(*loaded.player, 1), frames16);
    // Offsets count frames, not file bytes: the first sample takes 7 and the second 6, which gives
    // the total of 13.
    EXPECT_EQ(loaded.player->samples[1].data_offset, 7u);
    EXPECT_EQ(loaded.player->sample_data_length, 13u);
}

TEST(XmSamples, SkipBytesPastTheStoredFramesToTheNextSample)
{
    // A 16-bit sample of 101 bytes stores 50 frames; a looping one stores only up to its
    // loop end; the next sample's data still starts after each one's full byte length.
    XmInstrument instrument;
    Bytes odd16(101, 0);
    // One low-byte delta of 1 followed by zeros keeps the running value at 1 from the first frame
    // on.
    odd16[0] = 0x01;
    Bytes looped = xm_delta8({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    instrument.samples = {
        {.length = 101, .type = 0x10, .data = odd16},
        {.length = 10, .loop_start = 0, .loop_length = 4, .type = 1, .data = looped},
        {.length = 2, .data = xm_delta8({50, 60})},
    };
    XmInstrument next;
    next.samples = {{.length = 1, .data = xm_delta8({70})}};
    XmModule song = song_with_instrument(instrument);
    song.instruments.push_back(next);
    LoadedModule loaded = load_ok(write_xm(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    ASSERT_EQ(p.sample_count, 4);
    EXPECT_EQ(p.samples[0].length, 50u);
    EXPECT_EQ(sample_frames(p, 0)[0], 1);
    EXPECT_EQ(sample_frames(p, 1), (std::vector<int16_t>{256, 512, 768, 1024}));
    // These frames come out right only if reading resumes after all ten bytes of the looped sample
    // and the running sum starts again from 0.
    EXPECT_EQ(sample_frames(p, 2), (std::vector<int16_t>{50 * 256, 60 * 256}));
    EXPECT_EQ(sample_frames(p, 3), (std::vector<int16_t>{70 * 256}));
    // Frames stored before it: 50 + 4 + 2 = 56, although the file uses 101 + 10 + 2 bytes for the
    // same three samples.
    EXPECT_EQ(p.samples[3].data_offset, 56u);
    EXPECT_EQ(p.instruments[1].sample_map[0], 3);
}

TEST(XmSamples, ReadZerosWhereTheDataEnds)
{
    XmInstrument instrument;
    instrument.samples = {{.length = 8, .data = xm_delta8({5, 6, 7, 8, 9, 10, 11, 12})}};
    Bytes bytes = write_xm(song_with_instrument(instrument));
    // The data is the last thing in the file, so cutting the end removes five of the eight deltas
    // and leaves the headers whole.
    bytes.resize(bytes.size() - 5); // three deltas survive
    LoadedModule loaded = load_ok(bytes);
    ASSERT_NE(loaded.player, nullptr);
    // The missing bytes count as deltas of 0, not as frames of 0, so the last decoded value, 7 *
    // 256, is held to the end. The sample keeps its declared eight frames.
    EXPECT_EQ(sample_frames(*loaded.player, 0),
              (std::vector<int16_t>{5 * 256, 6 * 256, 7 * 256, 7 * 256, 7 * 256, 7 * 256, 7 * 256,
                                    7 * 256}));
}

} // namespace
