// The sine scroller: one line of text moving right to left along the bottom of the picture,
// each character riding a travelling sine wave in four animated corner colours.
#include <GL/gl.h>

#include <cmath>

#include "scene.h"

// The colour array hands GL the four colours as twelve packed floats.
static_assert(sizeof(GlyphColour) == 3 * sizeof(float));

namespace {

// Cells whose left edge lies one cell beyond either side are still drawn.
bool cell_in_view(float x)
{
    return x >= -static_cast<float>(SCROLL_ADVANCE) && x <= SCROLL_START_X;
}

void draw_cell(uint8_t byte, uint32_t column, float x, float pen_y)
{
    float wave = std::sin(4.0f * (0.05f * static_cast<float>(column) + frame_clock.time));
    draw_glyph(byte, SCROLL_SCALE, x, scroller.scroll_y + pen_y + WAVE_HEIGHT * wave);
}

// Any message: every byte moves the pen, so the whole of it is walked.
void draw_lines()
{
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    uint32_t column = 0;
    for (const char* p = scroller.scroll_text; *p != 0; p++) {
        column++;
        char byte = *p;
        if (byte == '\r') continue;
        if (byte == '\n') {
            pen_x = 0.0f;
            pen_y += SCROLL_LINE_HEIGHT;
            column = 0;
            continue;
        }
        float x = intro_state.view.scroll_x + pen_x;
        if (byte != ' ' && cell_in_view(x)) draw_cell(static_cast<uint8_t>(byte), column, x, pen_y);
        pen_x += static_cast<float>(SCROLL_ADVANCE);
    }
}

// One line: byte i is in column i + 1 at 24 * i pixels, so only the cells in view are walked,
// whatever the message's length. The pen's sums of 24 are exact, as in the walk above, so the
// same cells land on the same pixels.
void draw_line()
{
    const int64_t length = scroller.scroll_length;
    const float scroll_x = intro_state.view.scroll_x;
    const float advance = static_cast<float>(SCROLL_ADVANCE);
    // The first cell that can be in view, one early for the rounding; then on to the first one
    // that is.
    double first = std::floor((-advance - static_cast<double>(scroll_x)) / advance) - 1.0;
    int64_t i = first <= 0.0                           ? 0
                : first >= static_cast<double>(length) ? length
                                                       : static_cast<int64_t>(first);
    for (; i < length; i++) {
        float x = scroll_x + static_cast<float>(i * SCROLL_ADVANCE);
        if (x > SCROLL_START_X) break;
        if (!cell_in_view(x)) continue;
        auto byte = static_cast<uint8_t>(scroller.scroll_text[i]);
        if (byte != ' ') draw_cell(byte, static_cast<uint32_t>(i + 1), x, 0.0f);
    }
}

} // namespace

void draw_scroller()
{
    glPushMatrix();
    // Corner k of every glyph quad takes colour k: a four-corner gradient over the font's white.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, scene.glyph_colours);
    if (scroller.one_line)
        draw_line();
    else
        draw_lines();
    glDisableClientState(GL_COLOR_ARRAY);
    glPopMatrix();
}
