// The MOD loader: periods to notes, effects and their MOD-only rewrites, samples and loops,
// the song header, panning, and the FLT8 pattern layout.
#include <gtest/gtest.h>

#include "support/module_writer.h"

namespace {

// A 4-channel song whose first pattern starts with these cells.
ModModule song_with_cells(std::vector<ModCell> cells)
{
    ModModule song;
    // Pads with empty cells to 64 rows of 4. Cells run row by row, so cell i lands on row i / 4,
    // channel i % 4, and the tests can find it again as slots[i].
    cells.resize(64 * 4);
    song.patterns = {cells};
    return song;
}

// MOD's sample table has a fixed size, so even a song with no samples and an empty pattern must
// report 31 instruments and 31 samples, next to one pattern of 64 rows.
TEST(ModLoader, SetsTheFormatsFixedHeaderValues)
{
    LoadedModule loaded = load_ok(write_mod(song_with_cells({})));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    EXPECT_EQ(p.amiga_periods, 1);
    EXPECT_EQ(p.initial_global_volume, 64);
    EXPECT_EQ(p.initial_speed, 6);
    EXPECT_EQ(p.initial_bpm, 125);
    EXPECT_EQ(p.channel_count, 4);
    EXPECT_EQ(p.instrument_count, 31);
    EXPECT_EQ(p.sample_count, 31);
    EXPECT_EQ(p.pattern_count, 1);
    EXPECT_EQ(p.row_count, 64u);
}

TEST(ModLoader, TurnsPeriodsIntoNotes)
{
    struct Case {
        uint16_t period;
        uint8_t note;
    };
    // Halving the period raises the note by an octave: 856, 428 and 214 give 37, 49 and 61.
    // Periods between two notes go to the nearest: 108 is about 23.8 semitones above 428, so 49 +
    // 24 = 73. Period 0 means no note.
    const Case cases[] = {{856, 37},  {428, 49}, {214, 61}, {113, 72}, {907, 36},
                          {1712, 25}, {108, 73}, {57, 84},  {0, 0}};
    std::vector<ModCell> cells;
    for (const Case& c : cases)
        cells.push_back({c.period, 1, 0, 0});
    ModModule song = song_with_cells(cells);
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    for (size_t i = 0; i < std::size(cases); i++) {
        const PatternSlot& cell = loaded.player->slots[i];
        uint8_t want = cases[i].period == 0 ? NOTE_INSTRUMENT_ONLY : cases[i].note;
        EXPECT_EQ(cell.note, want) << "period " << cases[i].period;
    }
}

TEST(ModLoader, SplitsCellsIntoPeriodInstrumentAndEffect)
{
    // Instrument 21 is 0x15, so both of its nibbles are non-zero and losing either one shows: 5 or
    // 16 instead of 21.
    ModModule song = song_with_cells({{428, 21, 0xC, 0x20}, {0, 5, 0, 0}, {0, 0, 0, 0}});
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    const PatternSlot* cells = loaded.player->slots;
    EXPECT_EQ(cells[0].note, 49);
    EXPECT_EQ(cells[0].instrument, 21); // high nibble from the first byte, low from the third
    EXPECT_EQ(cells[0].effect, EFFECT_SET_VOLUME);
    EXPECT_EQ(cells[0].param, 0x20);
    EXPECT_EQ(cells[0].volume, 0);
    EXPECT_EQ(cells[1].note, NOTE_INSTRUMENT_ONLY);
    EXPECT_EQ(cells[1].instrument, 5);
    EXPECT_EQ(cells[2].note, 0);
    EXPECT_EQ(cells[2].instrument, 0);
}

// In MOD a zero parameter on some effects means no movement rather than a repeat of the last one.
// Effects 1, 2 and A and their fine forms are therefore dropped, and 5 and 6 keep only their tone
// portamento or vibrato half, while 3 and 4 stay.
TEST(ModLoader, ConvertsEffectsWithMODsOwnZeroParameterRules)
{
    struct Case {
        uint8_t effect, param;
        uint8_t want_effect, want_param;
    };
    // Finetune nibbles have their top bit flipped: 0 becomes 8, 0xF becomes 7, 8 becomes 0.
    // Panning nibbles are spread over the byte, 0xF * 17 = 255. The pattern break is read as
    // decimal digits, 0x1F giving 1 * 10 + 15 = 25, and effect F sets the speed at 0x1F but the
    // tempo at 0x7D.
    const Case cases[] = {
        {0x5, 0x00, EFFECT_TONE_PORTA, 0},
        {0x5, 0x01, EFFECT_TONE_PORTA_VOLUME_SLIDE, 0x01},
        {0x6, 0x00, EFFECT_VIBRATO, 0},
        {0x6, 0x20, EFFECT_VIBRATO_VOLUME_SLIDE, 0x20},
        {0x1, 0x00, 0, 0},
        {0x1, 0x23, EFFECT_PORTA_UP, 0x23},
        {0x2, 0x00, 0, 0},
        {0xA, 0x00, 0, 0},
        {0xE, 0x10, 0, 0},
        {0xE, 0x20, 0, 0},
        {0xE, 0xA0, 0, 0},
        {0xE, 0xB0, 0, 0},
        {0x3, 0x00, EFFECT_TONE_PORTA, 0},
        {0x4, 0x00, EFFECT_VIBRATO, 0},
        {0x8, 0x00, EFFECT_CHANNEL_PANNING, 0},
        {0x8, 0x80, EFFECT_CHANNEL_PANNING, 0x80},
        {0x8, 0xFF, EFFECT_CHANNEL_PANNING, 0xFF},
        {0xE, 0x50, EFFECT_SET_FINETUNE, 8},
        {0xE, 0x5F, EFFECT_SET_FINETUNE, 7},
        {0xE, 0x58, EFFECT_SET_FINETUNE, 0},
        {0xE, 0x47, EFFECT_VIBRATO_CONTROL, 0x83}, // random stays random in MOD
        {0xE, 0x73, EFFECT_TREMOLO_CONTROL, 3},
        {0xE, 0x8F, EFFECT_CHANNEL_PANNING, 0xFF},
        {0xD, 0x1F, EFFECT_PATTERN_BREAK, 25},
        {0xF, 0x1F, EFFECT_SET_SPEED, 31},
        {0xF, 0x7D, EFFECT_SET_BPM, 0x7D},
        {0x0, 0x37, EFFECT_ARPEGGIO, 0x37},
    };
    std::vector<ModCell> cells;
    for (const Case& c : cases)
        cells.push_back({0, 0, c.effect, c.param});
    // Loads without the later rewriting of cells, so the table shows what the MOD conversion alone
    // produces.
    LoadedModule loaded = load_without_normalising(write_mod(song_with_cells(cells)));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    for (size_t i = 0; i < std::size(cases); i++) {
        const PatternSlot& cell = loaded.player->slots[i];
        SCOPED_TRACE(testing::Message()
                     << std::hex << int{cases[i].effect} << " " << int{cases[i].param});
        EXPECT_EQ(cell.effect, cases[i].want_effect);
        EXPECT_EQ(cell.param, cases[i].want_param);
    }
}

TEST(ModLoader, ConvertsSampleHeaders)
{
    struct Case {
        uint8_t finetune, volume;
        int8_t want_finetune;
        uint8_t want_volume;
    };
    // The low four bits are a signed number, doubled: 0x0F is -1 and gives -2, 0x08 is -8 and
    // gives -16, 7 gives 14. A byte above 15 is not masked: 0x10 ends at -16, not at 0. Volumes
    // stop at 64.
    const Case cases[] = {{0x0F, 64, -2, 64}, {0x08, 65, -16, 64}, {0x07, 0, 14, 0},
                          {0x00, 32, 0, 32},  {0x10, 64, -16, 64}, {0xFF, 255, -16, 64}};
    ModModule song = song_with_cells({});
    for (size_t i = 0; i < std::size(cases); i++)
        song.samples[i] = {
            .length_words = 2, .finetune = cases[i].finetune, .volume = cases[i].volume};
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Sample& sample = loaded.player->samples[i];
        EXPECT_EQ(sample.finetune, cases[i].want_finetune) << i;
        EXPECT_EQ(sample.volume, cases[i].want_volume) << i;
        EXPECT_EQ(sample.panning, 128);
        EXPECT_EQ(sample.relative_note, 0);
        EXPECT_EQ(sample.ping_pong, 0);
    }
    // Checks all 31 instruments, not just the six set up: each maps its keys to the sample of its
    // own number and has no envelope points or fadeout.
    for (int k = 0; k < 31; k++) {
        const Instrument& instrument = loaded.player->instruments[k];
        for (uint16_t entry : instrument.sample_map)
            EXPECT_EQ(entry, k);
        EXPECT_EQ(instrument.volume_envelope.point_count, 0);
        EXPECT_EQ(instrument.fadeout, 0);
    }
}

// The expected values carry no loop start: a loop is the last loop_length frames of the sample, so
// whatever follows the loop is cut off. A sample of 500 words is 1000 frames; its loop from 900
// would end at 1100, so the sample is cut to 900 and the final 200 frames, from 700, loop.
TEST(ModLoader, NormalisesLoops)
{
    struct Case {
        uint16_t length, loop_start, loop_length; // words
        uint32_t want_length, want_loop;          // frames
    };
    const Case cases[] = {
        {500, 450, 100, 900, 200}, // loop past the end: ends at the old loop start
        {50, 0, 1, 100, 0},        // a loop length word of 1 is no loop
        {50, 10, 0, 100, 0},       // nor is 0
        {50, 100, 20, 100, 40},    // loop starts past the end: the last frames loop
        {10, 50, 30, 20, 20},      // the same, the loop capped at the length
        {50, 10, 15, 50, 30},      // loop inside: ends at the loop end
        {50, 20, 30, 100, 60},     // loop up to the end
        {50, 5, 100, 10, 10},      // loop past the end, longer than its start
    };
    ModModule song = song_with_cells({});
    for (size_t i = 0; i < std::size(cases); i++)
        song.samples[i] = {.length_words = cases[i].length,
                           .loop_start_words = cases[i].loop_start,
                           .loop_length_words = cases[i].loop_length};
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    uint32_t total = 0;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Sample& sample = loaded.player->samples[i];
        EXPECT_EQ(sample.length, cases[i].want_length) << i;
        EXPECT_EQ(sample.loop_length, cases[i].want_loop) << i;
        // Offsets advance by the trimmed lengths, so the samples must lie back to back with no gap
        // where a tail was dropped.
        EXPECT_EQ(sample.data_offset, total) << i;
        total += cases[i].want_length;
    }
    EXPECT_EQ(loaded.player->sample_data_length, total);
    EXPECT_EQ(loaded.size.total_frames, total);
}

TEST(ModLoader, StoresSignedBytesAndSkipsDataPastTheLoop)
{
    ModModule song = song_with_cells({});
    // Ten bytes are stored but the loop ends after 4, so only 4 frames are kept. The reader must
    // still step over all 10 bytes, or the nines would turn up in the second sample. Each signed
    // byte is scaled by 256: 0x7F gives 32512, 0xFF gives -256.
    song.samples[0] = {.length_words = 5,
                       .loop_start_words = 0,
                       .loop_length_words = 2,
                       .data = {0x00, 0x7F, 0x80, 0xFF, 9, 9, 9, 9, 9, 9}};
    song.samples[1] = {.length_words = 1, .data = {0x01, 0xFE}};
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    EXPECT_EQ(sample_frames(*loaded.player, 0), (std::vector<int16_t>{0, 32512, -32768, -256}));
    EXPECT_EQ(sample_frames(*loaded.player, 1), (std::vector<int16_t>{256, -512}));
}

TEST(ModLoader, ReadsTheSongHeader)
{
    struct Case {
        uint8_t length, restart;
        uint16_t want_length;
        uint8_t want_restart;
    };
    // A length above 128 is capped. A restart position must be below the song length, so 5 of 20
    // stays while 20 and 127 become 0; with a length of 128, 127 is still valid.
    for (Case c : {Case{200, 0, 128, 0}, Case{20, 127, 20, 0}, Case{20, 5, 20, 5},
                   Case{20, 20, 20, 0}, Case{128, 127, 128, 127}, Case{0, 0, 0, 0}}) {
        ModModule song = song_with_cells({});
        song.song_length = c.length;
        song.restart_position = c.restart;
        for (int i = 0; i < 128; i++)
            song.orders[i] = static_cast<uint8_t>(i % 3);
        song.patterns.resize(3);
        LoadedModule loaded = load_ok(write_mod(song));
        ASSERT_NE(loaded.player, nullptr);
        EXPECT_EQ(loaded.player->song_length, c.want_length) << int{c.length};
        EXPECT_EQ(loaded.player->restart_position, c.want_restart) << int{c.restart};
        for (int i = 0; i < 128; i++)
            EXPECT_EQ(loaded.player->orders[i], i % 3);
        for (int i = 128; i < 256; i++)
            EXPECT_EQ(loaded.player->orders[i], 0);
    }
}

TEST(ModLoader, PansChannelsLeftRightRightLeft)
{
    ModModule song;
    song.signature = "10CH";
    song.channels = 10;
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    // Left is 1, not 0, and the sides repeat every four channels, so channels 8 and 9 are again
    // left and right.
    const uint8_t want[] = {1, 255, 255, 1, 1, 255, 255, 1, 1, 255};
    for (int c = 0; c < 10; c++)
        EXPECT_EQ(loaded.player->initial_panning[c], want[c]) << c;
}

TEST(ModLoader, ReadsCellsOfEveryChannelCount)
{
    for (int channels : {1, 6, 8, 12}) {
        ModModule song;
        song.signature =
            channels < 10 ? std::to_string(channels) + "CHN" : std::to_string(channels) + "CH";
        song.channels = static_cast<uint8_t>(channels);
        song.orders[0] = 1;
        std::vector<ModCell> cells(64 * channels);
        // The farthest cell, index 383 of 384 with 6 channels. It lands there only if the pattern
        // was read with the right row width, and the sample check below fails if the patterns were
        // given the wrong size.
        cells[63 * channels + channels - 1] = {428, 7, 0xC, 0x10}; // last row, last channel
        song.patterns = {{}, cells};
        song.samples[6] = {.length_words = 1, .data = {0x40, 0x40}};
        LoadedModule loaded = load_ok(write_mod(song));
        ASSERT_NE(loaded.player, nullptr) << channels;
        const PatternSlot& cell = cell_at(*loaded.player, 1, 63, channels - 1);
        EXPECT_EQ(cell.note, 49) << channels;
        EXPECT_EQ(cell.instrument, 7);
        EXPECT_EQ(cell.param, 0x10);
        EXPECT_EQ(sample_frames(*loaded.player, 6), (std::vector<int16_t>{0x4000, 0x4000}));
    }
}

// ---- FLT8 ----

TEST(Flt8Loader, JoinsEachPairOfFourChannelPatternsIntoOne)
{
    ModModule song;
    song.signature = "FLT8";
    song.song_length = 4;
    const uint8_t orders[] = {0, 2, 3, 1};
    std::copy(std::begin(orders), std::end(orders), song.orders);
    // Stored pattern s, row r, channel c holds instrument 1 + s and parameter r * 4 + c.
    for (int s = 0; s < 4; s++) {
        // The parameter runs from 0 to 63 * 4 + 3 = 255 and just fits a byte, so instrument and
        // parameter together tell where each joined cell came from.
        std::vector<ModCell> cells(64 * 4);
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 4; c++)
                cells[r * 4 + c] = {0, static_cast<uint8_t>(1 + s), 0xC,
                                    static_cast<uint8_t>(r * 4 + c)};
        song.patterns.push_back(cells);
    }
    // Normalising would cap the volume parameters at 64 and destroy the markers above that.
    LoadedModule loaded = load_without_normalising(write_mod(song));
    ASSERT_NE(loaded.player, nullptr) << loaded.reason;
    const Player& p = *loaded.player;
    ASSERT_EQ(p.channel_count, 8);
    ASSERT_EQ(p.pattern_count, 2);
    for (int pattern = 0; pattern < 2; pattern++)
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 8; c++) {
                const PatternSlot& cell = cell_at(p, pattern, r, c);
                // Channels 0 to 3 come from the even stored pattern and 4 to 7 from the odd one
                // after it: pattern 1, channel 5 is stored pattern 3, channel 1.
                int stored = 2 * pattern + c / 4;
                ASSERT_EQ(cell.instrument, 1 + stored) << pattern << " " << r << " " << c;
                ASSERT_EQ(cell.param, r * 4 + c % 4) << pattern << " " << r << " " << c;
            }
}

TEST(Flt8Loader, HalvesOrderEntriesSoEveryOneNamesAPattern)
{
    ModModule song;
    song.signature = "FLT8";
    song.song_length = 5;
    const uint8_t orders[] = {0, 1, 2, 3, 6};
    std::copy(std::begin(orders), std::end(orders), song.orders);
    song.orders[100] = 5; // past the song length: it still counts for the pattern count
    // The highest order, 6, halves to 3, so there are four joined patterns, and each takes two
    // stored ones.
    song.patterns.resize(8);
    LoadedModule loaded = load_ok(write_mod(song));
    ASSERT_NE(loaded.player, nullptr);
    const Player& p = *loaded.player;
    EXPECT_EQ(p.pattern_count, 4);
    const uint8_t want[] = {0, 0, 1, 1, 3};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p.orders[i], want[i]) << i;
    for (int i = 0; i < 128; i++)
        EXPECT_LT(p.orders[i], p.pattern_count) << i;
}

} // namespace
