// The built-in font: a 1-bit BMP of 32 x 8 cells of 8 x 16 pixels, with the printable ASCII
// set and the code page 850 letters and symbols drawn, and the other cells dark.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "support/art_decode.h"

namespace {

constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
constexpr size_t PIXEL_OFFSET = 62;
constexpr size_t ROW_BYTES = 32;

// The pixel (x, y) from the top-left corner, read straight from the bottom-up rows.
bool lit(int x, int y)
{
    size_t row = static_cast<size_t>(127 - y);
    return (FONT_BMP[PIXEL_OFFSET + row * ROW_BYTES + x / 8] & 0x80 >> (x % 8)) != 0;
}

bool cell_lit(int code, int x, int y)
{
    return lit((code % 32) * CELL_WIDTH + x, (code / 32) * CELL_HEIGHT + y);
}

// First and last rows with a lit pixel, or {16, -1} for a dark cell.
std::pair<int, int> ink_rows(int code)
{
    int top = CELL_HEIGHT, bottom = -1;
    for (int y = 0; y < CELL_HEIGHT; y++) {
        for (int x = 0; x < CELL_WIDTH; x++) {
            if (!cell_lit(code, x, y)) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {top, bottom};
}

// Controls, space and delete, and code page 850's shades, box-drawing and block characters.
struct CodeRange {
    int first, last;
};
constexpr CodeRange DARK_CELLS[] = {{0x00, 0x20}, {0x7F, 0x7F}, {0xB0, 0xB4},
                                    {0xB9, 0xBC}, {0xBF, 0xC5}, {0xC8, 0xCE},
                                    {0xD9, 0xDC}, {0xDF, 0xDF}, {0xFE, 0xFF}};

bool meant_dark(int code)
{
    for (const CodeRange& range : DARK_CELLS)
        if (code >= range.first && code <= range.last) return true;
    return false;
}

TEST(FontFile, HasTheSizeAndHeadersTheIntroExpects)
{
    ASSERT_EQ(FONT_BMP_SIZE, 4158u);
    EXPECT_EQ(FONT_BMP[0], 'B');
    EXPECT_EQ(FONT_BMP[1], 'M');
    EXPECT_EQ(bmp_u32(FONT_BMP, 2), 4158u);
    EXPECT_EQ(bmp_u32(FONT_BMP, 10), PIXEL_OFFSET);
    EXPECT_EQ(bmp_u32(FONT_BMP, 14), 40u);
    EXPECT_EQ(bmp_u32(FONT_BMP, 18), 256u);
    EXPECT_EQ(bmp_u32(FONT_BMP, 22), 128u); // positive: rows run bottom-up
    EXPECT_EQ(bmp_u16(FONT_BMP, 26), 1u);
    EXPECT_EQ(bmp_u16(FONT_BMP, 28), 1u);
    EXPECT_EQ(bmp_u32(FONT_BMP, 30), 0u);
    EXPECT_EQ(bmp_u32(FONT_BMP, 54), 0x000000u); // index 0 black
    EXPECT_EQ(bmp_u32(FONT_BMP, 58), 0xFFFFFFu); // index 1 white
}

TEST(FontFile, DrawsEveryCellExceptTheDarkOnes)
{
    for (int code = 0; code < 256; code++)
        EXPECT_EQ(ink_rows(code).second >= 0, !meant_dark(code)) << "cell " << code;
}

// Column 7 is the gap between neighbouring characters, so text never runs together.
TEST(FontFile, KeepsColumnSevenDark)
{
    for (int code = 0; code < 256; code++)
        for (int y = 0; y < CELL_HEIGHT; y++)
            EXPECT_FALSE(cell_lit(code, 7, y)) << "cell " << code << " row " << y;
}

// Capitals and digits stand on the same baseline at the same height, small letters share
// an x-height, and descenders drop to the same depth.
TEST(FontFile, LettersShareHeightsAndBaseline)
{
    struct Group {
        const char* codes;
        int top, bottom;
    };
    const Group groups[] = {
        {"ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", 3, 12},
        {"acemnorsuvwxz", 6, 12},
        {"bdhkl", 3, 12},
        {"gpqy", 6, 15},
    };
    for (const Group& group : groups) {
        for (const char* c = group.codes; *c != 0; c++) {
            auto [top, bottom] = ink_rows(static_cast<uint8_t>(*c));
            EXPECT_EQ(top, group.top) << *c;
            EXPECT_EQ(bottom, group.bottom) << *c;
        }
    }
}

// Accented capitals carry the accent in rows 0..1 and small letters in rows 3..4.
TEST(FontFile, AccentedLettersKeepTheirBaseLetter)
{
    struct Accented {
        int code;
        char base;
    };
    const Accented letters[] = {{0x8E, 'A'}, {0x90, 'E'}, {0x99, 'O'}, {0xA5, 'N'},
                                {0x84, 'a'}, {0x82, 'e'}, {0x94, 'o'}, {0xA4, 'n'}};
    for (const Accented& letter : letters) {
        int accent_bottom = letter.base < 'a' ? 1 : 4;
        EXPECT_EQ(ink_rows(letter.code).first, accent_bottom - 1) << letter.code;
        for (int y = accent_bottom + 2; y < CELL_HEIGHT; y++)
            for (int x = 0; x < CELL_WIDTH; x++)
                EXPECT_EQ(cell_lit(letter.code, x, y), cell_lit(letter.base, x, y))
                    << letter.code << " at " << x << "," << y;
    }
}

TEST(FontFile, DecodesAsTheIntroLoadsIt)
{
    DecodedImage image = decode_like_intro(FONT_BMP, FONT_BMP_SIZE);
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 128);
    EXPECT_EQ(image.file_channels, 3);
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 256; x++) {
            const uint8_t* rgb = decoded_pixel(image, x, y);
            uint8_t level = lit(x, y) ? 255 : 0;
            ASSERT_TRUE(rgb[0] == level && rgb[1] == level && rgb[2] == level) << x << "," << y;
        }
    }
    // The "A" cell is (8, 32)-(16, 48); its crossbar row 8 is lit across, its top-left corner
    // is dark, and so the picture is the right way up after the flip.
    EXPECT_EQ(decoded_pixel(image, 8, 40)[0], 255);
    EXPECT_EQ(decoded_pixel(image, 8, 35)[0], 0);
}

} // namespace
