// Where the picture puts the logo, the pages and the scroller: the numbers the scene draws by
// and the release checker measures a release with. Nothing here needs GL.
#pragma once

#include <cstdint>

// The size of the picture and of every viewport; the intro's window has this size.
constexpr int WINDOW_WIDTH = 1024;
constexpr int WINDOW_HEIGHT = 768;

// The font: 32 x 8 cells of 8 x 16 pixels.
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int FONT_COLUMNS = 32;

// The logo: the whole picture at twice its size, centred in the width, 2% of the height from
// the top.
constexpr int LOGO_WIDTH = 302;
constexpr int LOGO_HEIGHT = 64;
constexpr int LOGO_SCALE = 2;
constexpr float LOGO_X = 210.0f;
constexpr float LOGO_Y = 15.36f;

// Text pages: cells at twice the font's size, lines 36 pixels apart, the block centred on
// the middle of the picture's right half.
constexpr int PAGE_SCALE = 2;
constexpr float PAGE_ADVANCE = 16.0f;
constexpr float PAGE_LINE_HEIGHT = 36.0f;
constexpr float PAGE_CENTRE_X = 768.0f;

// The scroller: cells at three times the font's size on a wave 48 pixels high either side
// of its base line.
constexpr int SCROLL_SCALE = 3;
constexpr int SCROLL_ADVANCE = 24;
constexpr float SCROLL_LINE_HEIGHT = 48.0f;
constexpr float SCROLL_START_X = 1024.0f; // just beyond the right edge
constexpr float SCROLL_BASE_Y = 668.16f;  // 0.87 of the picture's height
constexpr float WAVE_HEIGHT = 48.0f;

// A page keeps between the logo's bottom edge and the highest top of a scroller character.
constexpr float PAGE_BAND_TOP = LOGO_Y + static_cast<float>(LOGO_SCALE * LOGO_HEIGHT);
constexpr float PAGE_BAND_BOTTOM = SCROLL_BASE_Y - WAVE_HEIGHT;

// The size of a page's block as layout measures it: a line that ends in a newline counts one
// more than its visible characters, the last line its characters only.
struct PageMeasure {
    uint32_t widest;
    uint32_t newlines;
};

constexpr PageMeasure measure_page(const char* page, uint32_t length)
{
    uint32_t column = 0;
    PageMeasure measure = {0, 0};
    for (uint32_t i = 0; i < length; i++) {
        column++;
        if (column > measure.widest) measure.widest = column;
        if (page[i] == '\n') {
            measure.newlines++;
            column = 0;
        }
    }
    return measure;
}

// The block's top-left corner: 16 * widest pixels wide, centred on x 768, and its newline
// advances centred on the middle of the picture's height.
constexpr float page_origin_x(const PageMeasure& measure)
{
    return PAGE_CENTRE_X - 8.0f * static_cast<float>(measure.widest);
}

constexpr float page_origin_y(const PageMeasure& measure)
{
    return (static_cast<float>(WINDOW_HEIGHT) -
            PAGE_LINE_HEIGHT * static_cast<float>(measure.newlines)) *
           0.5f;
}
