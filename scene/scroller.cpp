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

void draw_message()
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
        if (byte != ' ' && cell_in_view(x)) {
            float wave = std::sin(4.0f * (0.05f * static_cast<float>(column) + frame_clock.time));
            draw_glyph(static_cast<uint8_t>(byte), SCROLL_SCALE, x,
                       scroller.scroll_y + pen_y + WAVE_HEIGHT * wave);
        }
        pen_x += static_cast<float>(SCROLL_ADVANCE);
    }
}

} // namespace

void draw_scroller()
{
    glPushMatrix();
    // Corner k of every glyph quad takes colour k: a four-corner gradient over the font's white.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, scene.glyph_colours);
    draw_message();
    glDisableClientState(GL_COLOR_ARRAY);
    glPopMatrix();
}
