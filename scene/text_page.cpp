// The text page: the block of centred lines as far as the step has typed it, at the
// brightness of its fade.
#include <GL/gl.h>

#include "scene.h"

namespace {

constexpr char NEWLINE = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char SPACE = ' ';

void draw_typed_characters()
{
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    for (uint32_t i = 0; text_page.shown_page[i] != 0; i++) {
        char byte = text_page.shown_page[i];
        if (byte == CARRIAGE_RETURN) continue;
        if (byte == NEWLINE) {
            pen_x = 0.0f;
            pen_y += PAGE_LINE_HEIGHT;
            continue;
        }
        if (byte != SPACE && i <= intro_state.view.typed)
            draw_glyph(static_cast<uint8_t>(byte), PAGE_SCALE, text_page.origin_x + pen_x,
                       text_page.origin_y + pen_y);
        pen_x += PAGE_ADVANCE;
    }
}

} // namespace

void draw_page()
{
    glPushMatrix();
    // At or below 0 this is black: GL clamps the colour.
    glColor3f(text_page.brightness, text_page.brightness, text_page.brightness);
    draw_typed_characters();
    glPopMatrix();
}
