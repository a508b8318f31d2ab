// Which characters the intro's font draws: printable ASCII in its own cells, and the upper
// half of code page 850 in cells 128 to 255, of which the box-drawing and block characters
// (and a few others) are left empty. The font is the one the intro embeds.
#include <stb/stb_image.h>

#include <cstdlib>

#include "assets/assets.h"
#include "make_release.h"

namespace {

// The code point of each of the cells 128 to 255 in code page 850.
constexpr uint16_t CODE_PAGE_850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // 0xF8
};

struct FontCells {
    bool known = false;
    bool drawn[256] = {};
};
FontCells font;

// A cell is drawn when any of its pixels is lit. The font decodes as the intro decodes it.
void find_drawn_cells()
{
    font.known = true;
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(FONT_BMP, static_cast<int>(FONT_BMP_SIZE), &width,
                                            &height, &channels, 3);
    if (pixels == nullptr) return; // a font that does not decode draws nothing
    for (int y = 0; y < height && y < 8 * GLYPH_HEIGHT; y++)
        for (int x = 0; x < width && x < FONT_COLUMNS * GLYPH_WIDTH; x++) {
            const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
            if ((p[0] | p[1] | p[2]) == 0) continue;
            font.drawn[(y / GLYPH_HEIGHT) * FONT_COLUMNS + x / GLYPH_WIDTH] = true;
        }
    stbi_image_free(pixels);
}

} // namespace

int font_cell(uint32_t code_point)
{
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
    for (int i = 0; i < 128; i++)
        if (CODE_PAGE_850[i] == code_point) return 128 + i;
    return -1;
}

bool cell_drawn(uint8_t cell)
{
    if (!font.known) find_drawn_cells();
    return font.drawn[cell];
}
