// The built-in logo: an 8-bit paletted BMP of 302 x 64 pixels with 20 colours, greys and
// yellow tones, on a mostly black picture in which white is the next most used colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "asset_art_decode.h"
#include "assets/assets.h"

namespace {

// Checks the logo's bytes twice: directly, through fixed file offsets, and as decoded pixels,
// which must agree with the direct reading. The header test pins the offsets that palette_colour
// and index_at count on, so when it fails, failures in the other tests may only follow from it.
constexpr int WIDTH = 302;
constexpr int HEIGHT = 64;
constexpr size_t PALETTE_OFFSET = 54;
// The 14-byte file header and 40-byte info header end at 54; 20 palette entries of 4 bytes end at
// 134.
constexpr size_t PIXEL_OFFSET = 134;
// Rows are padded to a multiple of 4 bytes: 302 pixels take 304. 134 + 64 x 304 gives the file's
// 19590 bytes.
constexpr size_t ROW_BYTES = 304;
constexpr int COLOURS = 20;

struct Rgb {
    int r, g, b;
};

Rgb palette_colour(int index)
{
    const uint8_t* entry = &LOGO_BMP[PALETTE_OFFSET + 4 * static_cast<size_t>(index)];
    return {entry[2], entry[1], entry[0]}; // stored blue, green, red
}

// The palette index of pixel (x, y) from the top-left corner, read from the bottom-up rows.
int index_at(int x, int y)
{
    // The top-left pixel lies in the last stored row: 134 + 63 x 304 = 19286.
    return LOGO_BMP[PIXEL_OFFSET + static_cast<size_t>(HEIGHT - 1 - y) * ROW_BYTES + x];
}

TEST(LogoFile, HasTheSizeAndHeadersTheIntroExpects)
{
    ASSERT_EQ(LOGO_BMP_SIZE, 19590u);
    EXPECT_EQ(LOGO_BMP[0], 'B');
    EXPECT_EQ(LOGO_BMP[1], 'M');
    EXPECT_EQ(bmp_u32(LOGO_BMP, 2), 19590u);
    EXPECT_EQ(bmp_u32(LOGO_BMP, 10), PIXEL_OFFSET);
    EXPECT_EQ(bmp_u32(LOGO_BMP, 14), 40u);
    EXPECT_EQ(bmp_u32(LOGO_BMP, 18), static_cast<uint32_t>(WIDTH));
    EXPECT_EQ(bmp_u32(LOGO_BMP, 22), static_cast<uint32_t>(HEIGHT)); // bottom-up
    EXPECT_EQ(bmp_u16(LOGO_BMP, 26), 1u);
    EXPECT_EQ(bmp_u16(LOGO_BMP, 28), 8u);
    EXPECT_EQ(bmp_u32(LOGO_BMP, 30), 0u);
    EXPECT_EQ(PALETTE_OFFSET + 4 * COLOURS, PIXEL_OFFSET);
    for (int y = 0; y < HEIGHT; y++)
        for (size_t pad = WIDTH; pad < ROW_BYTES; pad++)
            EXPECT_EQ(LOGO_BMP[PIXEL_OFFSET + y * ROW_BYTES + pad], 0) << "row " << y;
}

TEST(LogoFile, PaletteIsGreysAndYellowsFromBlackToWhite)
{
    Rgb black = palette_colour(0), white = palette_colour(COLOURS - 1);
    EXPECT_TRUE(black.r == 0 && black.g == 0 && black.b == 0);
    EXPECT_TRUE(white.r == 255 && white.g == 255 && white.b == 255);
    for (int i = 1; i < COLOURS - 1; i++) {
        Rgb c = palette_colour(i);
        // A grey may have a spread of 16 between its channels, while a yellow needs red at least
        // 64 above blue; a spread of 17 to 63 passes as neither.
        bool grey = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 16;
        bool yellow = c.r >= c.g && c.g > c.b && c.r - c.b >= 64;
        EXPECT_TRUE(grey || yellow) << "colour " << i << ": " << c.r << " " << c.g << " " << c.b;
    }
}

TEST(LogoFile, IsMostlyBlackWithWhiteNext)
{
    std::array<int, 256> counts{};
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            counts[index_at(x, y)]++;
    // Indices from 20 up would make palette_colour read pixel bytes as colours.
    for (int i = COLOURS; i < 256; i++)
        EXPECT_EQ(counts[i], 0) << "index " << i;
    EXPECT_GT(counts[0], WIDTH * HEIGHT / 2);
    for (int i = 1; i < COLOURS - 1; i++)
        EXPECT_GT(counts[COLOURS - 1], counts[i]) << i;
}

TEST(LogoFile, DecodesAsTheIntroLoadsIt)
{
    DecodedImage image = decode_like_intro(LOGO_BMP, LOGO_BMP_SIZE);
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
    // stb_image reports the palette's three channels, not the one index byte stored per pixel.
    EXPECT_EQ(image.file_channels, 3);
    for (int y = 0; y < HEIGHT; y++) {
        for (int x = 0; x < WIDTH; x++) {
            const uint8_t* rgb = decoded_pixel(image, x, y);
            Rgb expected = palette_colour(index_at(x, y));
            ASSERT_TRUE(rgb[0] == expected.r && rgb[1] == expected.g && rgb[2] == expected.b)
                << x << "," << y;
        }
    }
    // The picture's corners are background, and its middle row crosses the lettering.
    EXPECT_EQ(decoded_pixel(image, 0, 0)[0], 0);
    EXPECT_EQ(decoded_pixel(image, WIDTH - 1, HEIGHT - 1)[0], 0);
    // Row 32 must have more than 75 columns with a non-zero red value.
    int lit = 0;
    for (int x = 0; x < WIDTH; x++)
        lit += decoded_pixel(image, x, HEIGHT / 2)[0] != 0;
    EXPECT_GT(lit, WIDTH / 4);
}

} // namespace
