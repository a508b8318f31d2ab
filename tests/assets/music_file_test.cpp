// The module file: make-module reproduces the committed bytes from the score, the header
// says what the intro expects, and the score reader and packer handle their edge cases.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "assets/assets.h"
#include "make_module.h"
#include "module/module.h"

namespace {

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// EXPECT rather than ASSERT, because the fatal macros need a void function. After a parse or write
// error the function still returns whatever bytes it has, so the caller's comparisons fail as
// well.
std::vector<uint8_t> regenerate()
{
    Score score;
    std::string error = parse_score(read_text(INTRO_SOURCE_DIR "/assets/module.txt"), score);
    EXPECT_EQ(error, "");
    std::vector<uint8_t> file;
    EXPECT_EQ(write_xm(score, file), "");
    return file;
}

// Returns the length of the common prefix. A result equal to a.size() only proves that a is a
// prefix of b, so a full match also needs the sizes compared.
size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        n++;
    return n;
}

// Little-endian read: the bytes 04 01 give 0x0104. There is no bounds check, so at + 1 must lie
// inside the vector.
uint32_t u16(const std::vector<uint8_t>& f, size_t at)
{
    return f[at] | f[at + 1] << 8;
}
uint32_t u32(const std::vector<uint8_t>& f, size_t at)
{
    // u16 returns an unsigned 32-bit value, so moving the upper half up by 16 bits cannot overflow
    // a signed int.
    return u16(f, at) | u16(f, at + 2) << 16;
}

TEST(ModuleFile, RegeneratesTheCommittedAndEmbeddedBytes)
{
    std::vector<uint8_t> file = regenerate();
    std::string committed = read_text(INTRO_SOURCE_DIR "/assets/module.xm");
    std::vector<uint8_t> on_disk(committed.begin(), committed.end());
    std::vector<uint8_t> embedded(MODULE_XM, MODULE_XM + MODULE_XM_SIZE);
    EXPECT_EQ(file.size(), on_disk.size());
    EXPECT_EQ(first_difference(file, on_disk), file.size()) << "assets/module.xm differs";
    EXPECT_EQ(first_difference(file, embedded), file.size()) << "the embedded module differs";
}

TEST(ModuleFile, HeaderStatesTheSong)
{
    std::vector<uint8_t> f(MODULE_XM, MODULE_XM + MODULE_XM_SIZE);
    // Fatal on purpose: the fixed offsets below are read unchecked and need a file at least this
    // long.
    ASSERT_EQ(f.size(), 16213u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 17), "Extended Module: ");
    EXPECT_EQ(f[37], 0x1A);
    EXPECT_EQ(u16(f, 58), 0x0104u);
    // The header size counts from its own field at 60, so 60 + 276 = 336 is where the walk over
    // the patterns starts. It covers 20 bytes of fields and the 256-byte order table at 80.
    EXPECT_EQ(u32(f, 60), 276u);
    EXPECT_EQ(u16(f, 64), 10u); // song length
    EXPECT_EQ(u16(f, 66), 0u);  // restart position
    EXPECT_EQ(u16(f, 68), 4u);  // channels
    EXPECT_EQ(u16(f, 70), 10u); // patterns
    EXPECT_EQ(u16(f, 72), 9u);  // instruments
    EXPECT_EQ(u16(f, 74), 1u);  // linear frequency table
    EXPECT_EQ(u16(f, 76), 6u);
    EXPECT_EQ(u16(f, 78), 125u);
    // Order positions and pattern numbers differ: position 1 plays pattern 6. Table entries from
    // the tenth on must be zero.
    const uint8_t orders[10] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9};
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(f[80 + i], i < 10 ? orders[i] : 0) << "order " << i;

    // Ten patterns, each packed, then nine instruments of 263 + 40 header bytes.
    size_t at = 336;
    for (int p = 0; p < 10; p++) {
        // A pattern header is 9 bytes, with the row count at +5 and the packed size at +7. The
        // next pattern follows the packed cells, so a wrong size here throws off the checks after
        // it.
        EXPECT_EQ(u32(f, at), 9u);
        EXPECT_EQ(u16(f, at + 5), p == 0 ? 16u : 64u) << "pattern " << p;
        EXPECT_GT(u16(f, at + 7), 0u) << "pattern " << p;
        at += 9 + u16(f, at + 7);
    }
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(u32(f, at), 263u) << "instrument " << i + 1;
        // The step below allows for a single 40-byte sample header, so it holds only while an
        // instrument has exactly one sample.
        EXPECT_EQ(u16(f, at + 27), 1u);
        // The sample header starts right after the 263 instrument bytes, and its first field is
        // the length of the sample data that follows it.
        at += 263 + 40 + u32(f, at + 263);
    }
    EXPECT_EQ(at, f.size());
}

// A small score in the notation, with what each case breaks.
std::string small_score(const std::string& song, const std::string& rows)
{
    return "channels 2\n" + song + "\npattern 0 rows 2\n" + rows;
}

TEST(ModuleScore, RefusesMalformedScoresWithTheLine)
{
    // The second row has a note and a volume but no instrument, which the reader must accept, as
    // the first case expects no error.
    const std::string good_rows = "00 | C-4 01 40 037 | ... .. .. ...\n"
                                  "01 | ... .. .. ... | C#3 .. 61 322\n";
    struct Case {
        std::string text, error;
    } cases[] = {
        {small_score("orders 0", good_rows), ""},
        {small_score("orders 0", "00 | H-4 01 .. ... | ... .. .. ...\n"),
         "line 4: cannot read channel 1: 'H-4 01 .. ...'"},
        {small_score("orders 0", "01 | ... .. .. ... | ... .. .. ...\n"), "line 4: expected row 0"},
        {small_score("orders 0", "00 | ... .. .. ...\n"), "line 4: expected 2 channels"},
        {small_score("orders 0", "00 | ... .. .. ... | ... .. .. ...\n"),
         "pattern 0 has 1 rows, not 2"},
        {small_score("orders 0", good_rows + "02 | ... .. .. ... | ... .. .. ...\n"),
         "line 6: more rows than the pattern has"},
        {small_score("orders 0 1", good_rows), "order entry 1 names no pattern"},
        {small_score("orders 0\ntempo 7", good_rows), "line 3: unknown setting 'tempo'"},
        {small_score("orders 0", "00 | C-4 01 4 037 | ... .. .. ...\n"),
         "line 4: cannot read channel 1: 'C-4 01 4 037'"},
    };
    for (const Case& c : cases) {
        // A fresh score per case, so that nothing parsed from one text reaches the next.
        Score score;
        EXPECT_EQ(parse_score(c.text, score), c.error) << c.text;
    }
}

TEST(ModuleScore, PaddingChangesBytesButNotCells)
{
    const std::string rows = "00 | C-4 01 40 037 | ... .. .. ...\n"
                             "01 | ... .. .. ... | C#3 02 61 322\n";
    Score score;
    ASSERT_EQ(parse_score(small_score("orders 0", rows), score), "");
    std::vector<uint8_t> packed, padded, too_small;
    ASSERT_EQ(write_xm(score, packed), "");
    // The first write gives the natural packed size. Asking for 7 bytes more must yield a file of
    // exactly that size, with the difference made up by padding.
    score.file_size = uint32_t(packed.size()) + 7;
    ASSERT_EQ(write_xm(score, padded), "");
    EXPECT_EQ(padded.size(), packed.size() + 7);
    // One byte below the packed size is the smallest shortfall, and it must be refused with both
    // the needed size and the excess in the message.
    score.file_size = uint32_t(packed.size()) - 1;
    EXPECT_EQ(write_xm(score, too_small), "the score packs into " + std::to_string(packed.size()) +
                                              " bytes, 1 more than the file size allows");

    LoadResult a = load_player(packed.data(), packed.size());
    LoadResult b = load_player(padded.data(), padded.size());
    ASSERT_TRUE(a.player && b.player);
    ASSERT_EQ(a.player->row_count, 2u);
    ASSERT_EQ(b.player->row_count, 2u);
    // Two rows of two channels make four cells, stored row by row, so slot 3 is row 1, channel 2.
    for (int i = 0; i < 4; i++) {
        const PatternSlot& x = a.player->slots[i];
        const PatternSlot& y = b.player->slots[i];
        EXPECT_EQ(std::vector<int>({x.note, x.instrument, x.volume, x.effect, x.param}),
                  std::vector<int>({y.note, y.instrument, y.volume, y.effect, y.param}))
            << "cell " << i;
    }
    // Notes count from 1 in semitones: C-4 is 4 * 12 + 1 = 49, and C#3 is 3 * 12 + 2 = 38.
    EXPECT_EQ(a.player->slots[0].note, 49);
    EXPECT_EQ(a.player->slots[3].note, 38);
    EXPECT_EQ(a.player->slots[3].param, 0x22);
    free_player(a.player);
    free_player(b.player);
}

} // namespace
