// The text page: a block of centred lines typed out one position per step, faded out along
// a cosine when another page is asked for.
#include <GL/gl.h>

#include "scene.h"

TextPageState text_page = {nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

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
        if (byte != SPACE && i <= text_page.typed)
            draw_glyph(static_cast<uint8_t>(byte), PAGE_SCALE, text_page.origin_x + pen_x,
                       text_page.origin_y + pen_y);
        pen_x += PAGE_ADVANCE;
    }
}

} // namespace

void layout_page()
{
    if (text_page.requested_page == nullptr) return;
    start_page(text_page, frame_clock.time);
    place_page();
}

void place_page()
{
    PageMeasure measure = measure_page(text_page.shown_page, text_page.page_length);
    text_page.origin_x = page_origin_x(measure);
    text_page.origin_y = page_origin_y(measure);
}

void draw_page()
{
    glPushMatrix();
    if (fade_step(text_page, frame_clock.time)) layout_page();
    // At or below 0 this is black: GL clamps the colour.
    glColor3f(text_page.brightness, text_page.brightness, text_page.brightness);
    draw_typed_characters();
    type_step(text_page, frame_clock.time);
    glPopMatrix();
}
