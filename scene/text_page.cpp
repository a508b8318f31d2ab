// The text page: a block of centred lines typed out one position per step, faded out along
// a cosine when another page is asked for.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "scene.h"

TextPageState text_page = {nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

namespace {

constexpr int PAGE_SCALE = 2;
constexpr float PAGE_ADVANCE = 16.0f; // a cell at scale 2
constexpr float PAGE_LINE_HEIGHT = 36.0f;
constexpr float PAGE_CENTRE_X = 768.0f; // the middle of the picture's right half
constexpr char NEWLINE = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char SPACE = ' ';

bool step_due()
{
    return frame_clock.time - text_page.last_step > STEP_INTERVAL;
}

void fade_or_switch_page()
{
    if (!step_due() || text_page.requested_page == text_page.shown_page) return;
    if (text_page.brightness <= 0.0f) {
        text_page.fade_start = 0.0f;
        text_page.brightness = 1.0f;
        layout_page();
        return;
    }
    if (text_page.fade_start == 0.0f) text_page.fade_start = frame_clock.time;
    text_page.last_step = frame_clock.time;
    text_page.brightness = std::cos(4.0f * (frame_clock.time - text_page.fade_start));
}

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

void type_next_position()
{
    if (!step_due() || text_page.typed == text_page.page_length) return;
    text_page.last_step = frame_clock.time;
    text_page.typed++;
}

} // namespace

void layout_page()
{
    if (text_page.requested_page == nullptr) return;
    text_page.shown_page = text_page.requested_page;
    text_page.page_length = static_cast<uint32_t>(std::strlen(text_page.shown_page));

    // A line ending in a newline counts one more than its visible characters.
    uint32_t column = 0;
    uint32_t widest = 0;
    uint32_t newlines = 0;
    for (uint32_t i = 0; i < text_page.page_length; i++) {
        column++;
        if (column > widest) widest = column;
        if (text_page.shown_page[i] == NEWLINE) {
            newlines++;
            column = 0;
        }
    }
    text_page.typed = 0;
    text_page.origin_x = PAGE_CENTRE_X - 8.0f * static_cast<float>(widest);
    text_page.origin_y = (768.0f - PAGE_LINE_HEIGHT * static_cast<float>(newlines)) * 0.5f;
    text_page.last_step = frame_clock.time;
}

void draw_page()
{
    glPushMatrix();
    fade_or_switch_page();
    // At or below 0 this is black: GL clamps the colour.
    glColor3f(text_page.brightness, text_page.brightness, text_page.brightness);
    draw_typed_characters();
    type_next_position();
    glPopMatrix();
}
