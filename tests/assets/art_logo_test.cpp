// The logo as make-logo draws it from assets/logo.txt, which the release names: an 8-bit
// paletted BMP of 302 x 64 pixels with the 20 colours logo.txt gives, on a mostly black
// picture. No picture of it is committed: whatever colours the source gives are its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/art_decode.h"

namespace {

// Checks the built-in logo's bytes and the icon that the make-logo program writes. The logo is
// read straight from the file through fixed offsets, then compared with the decoder's result, so a
// swapped channel or a wrong flip shows up as a mismatch. The same palette reader tells the icon
// test which colours are allowed. That test needs a shell, a writable /tmp and the program at
// MAKE_LOGO_PATH.
constexpr int WIDTH = 302;
constexpr int HEIGHT = 64;
constexpr size_t PALETTE_OFFSET = 54;
// The palette starts after 14 + 40 header bytes, and 20 entries of 4 bytes take it to 134, where
// the pixels begin.
constexpr size_t PIXEL_OFFSET = 134;
// 302 index bytes plus 2 bytes of padding, as BMP rows end on a 4-byte boundary.
constexpr size_t ROW_BYTES = 304;
constexpr int COLOURS = 20;

struct Rgb {
    int r, g, b;
};

// The logo drawn from its source once, for every test of this file.
const std::vector<uint8_t>& drawn_logo()
{
    static const std::vector<uint8_t> bytes = [] {
        std::string dir = "/tmp/intro-logo-test.XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) return std::vector<uint8_t>();
        std::string bmp = dir + "/logo.bmp";
        std::string command =
            std::string("'") + MAKE_LOGO_PATH + "' '" + LOGO_TXT_PATH + "' " + bmp;
        std::vector<uint8_t> drawn;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(bmp, std::ios::binary);
            drawn.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::system(("rm -rf '" + dir + "'").c_str());
        return drawn;
    }();
    return bytes;
}

// `length` bytes of the drawn logo from `at`, or zeros where make-logo drew none of this
// size (the size test then says so).
const uint8_t* logo_bytes(size_t at, size_t length)
{
    static const uint8_t NONE[4] = {};
    return at + length <= drawn_logo().size() ? &drawn_logo()[at] : NONE;
}

Rgb palette_colour(int index)
{
    const uint8_t* entry = logo_bytes(PALETTE_OFFSET + 4 * static_cast<size_t>(index), 4);
    return {entry[2], entry[1], entry[0]}; // stored blue, green, red
}

// The palette index of pixel (x, y) from the top-left corner, read from the bottom-up rows.
int index_at(int x, int y)
{
    return *logo_bytes(PIXEL_OFFSET + static_cast<size_t>(HEIGHT - 1 - y) * ROW_BYTES + x, 1);
}

TEST(LogoFile, HasTheSizeAndHeadersTheIntroExpects)
{
    const std::vector<uint8_t>& logo = drawn_logo();
    ASSERT_EQ(logo.size(), 19590u) << "make-logo drew no logo of the size the intro expects";
    const uint8_t* bmp = logo.data();
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp_u32(bmp, 2), 19590u);
    EXPECT_EQ(bmp_u32(bmp, 10), PIXEL_OFFSET);
    EXPECT_EQ(bmp_u32(bmp, 14), 40u);
    EXPECT_EQ(bmp_u32(bmp, 18), static_cast<uint32_t>(WIDTH));
    EXPECT_EQ(bmp_u32(bmp, 22), static_cast<uint32_t>(HEIGHT)); // bottom-up
    EXPECT_EQ(bmp_u16(bmp, 26), 1u);
    EXPECT_EQ(bmp_u16(bmp, 28), 8u);
    EXPECT_EQ(bmp_u32(bmp, 30), 0u);
    EXPECT_EQ(PALETTE_OFFSET + 4 * COLOURS, PIXEL_OFFSET);
    for (int y = 0; y < HEIGHT; y++)
        for (size_t pad = WIDTH; pad < ROW_BYTES; pad++)
            EXPECT_EQ(bmp[PIXEL_OFFSET + y * ROW_BYTES + pad], 0) << "row " << y;
}

// Whatever colours logo.txt gives, the picture is on its black background, colour 0, and
// every colour of the palette is one of its own.
TEST(LogoFile, PaletteStartsWithTheBlackBackgroundAndRepeatsNoColour)
{
    Rgb black = palette_colour(0);
    EXPECT_TRUE(black.r == 0 && black.g == 0 && black.b == 0);
    for (int i = 0; i < COLOURS; i++)
        for (int j = i + 1; j < COLOURS; j++) {
            Rgb a = palette_colour(i), b = palette_colour(j);
            EXPECT_FALSE(a.r == b.r && a.g == b.g && a.b == b.b) << i << " and " << j;
        }
}

TEST(LogoFile, IsMostlyBackgroundAndUsesOnlyItsPalette)
{
    std::array<int, 256> counts{};
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            counts[index_at(x, y)]++;
    for (int i = COLOURS; i < 256; i++)
        EXPECT_EQ(counts[i], 0) << "index " << i;
    EXPECT_GT(counts[0], WIDTH * HEIGHT / 2);
}

TEST(LogoFile, DecodesAsTheIntroLoadsIt)
{
    DecodedImage image = decode_like_intro(drawn_logo().data(), drawn_logo().size());
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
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
    int lit = 0;
    for (int x = 0; x < WIDTH; x++)
        lit += decoded_pixel(image, x, HEIGHT / 2)[0] != 0;
    EXPECT_GT(lit, WIDTH / 4);
}

// The program icon make-logo draws from the logo's source, at the sizes the menu entry ships: a
// square of the asked size, the letter in the logo's own colours on a transparent ground,
// centred and filling most of it.
TEST(LogoIcon, IsTheLetterInTheLogosColoursCentredOnATransparentSquare)
{
    std::string dir = "/tmp/intro-icon-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    for (int size : {32, 64, 128, 256}) {
        SCOPED_TRACE(size);
        std::string png = dir + "/icon.png";
        std::string command = std::string("'") + MAKE_LOGO_PATH + "' '" + LOGO_TXT_PATH +
                              "' --icon " + std::to_string(size) + " " + png;
        ASSERT_EQ(std::system(command.c_str()), 0);
        int width = 0, height = 0, channels = 0;
        uint8_t* rgba = stbi_load(png.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(channels, 4);
        ASSERT_TRUE(width == size && height == size);
        int left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
                if (pixel[3] == 0) continue;
                ASSERT_EQ(pixel[3], 255) << x << "," << y;
                bool in_palette = false;
                for (int i = 1; i < COLOURS; i++) {
                    Rgb c = palette_colour(i);
                    in_palette |= c.r == pixel[0] && c.g == pixel[1] && c.b == pixel[2];
                }
                ASSERT_TRUE(in_palette) << x << "," << y;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        stbi_image_free(rgba);
        int margin = size / 16;
        EXPECT_TRUE(left >= margin && top >= margin && right < size - margin &&
                    bottom < size - margin);
        EXPECT_LE(std::abs(left - (size - 1 - right)), 1);
        EXPECT_LE(std::abs(top - (size - 1 - bottom)), 1);
        EXPECT_GE(bottom - top + 1, size * 2 / 3);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
