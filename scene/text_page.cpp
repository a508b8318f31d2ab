// The text page: a block of centred lines typed out one position per step, faded out along
// a cosine when another page is asked for.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "scene.h"

// Each draw_page call first advances a fade or switches pages, then draws what has been typed,
// then types one more position if a step is due. Fading and typing share last_step, so a fade step
// uses up the interval and typing stands still until the new page is laid out. layout_page must
// have set shown_page before the first draw. Pages are told apart by pointer, not by their text.
TextPageState text_page = {nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

namespace {

constexpr char NEWLINE = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char SPACE = ' ';

bool step_due()
{
    return frame_clock.time - text_page.last_step > STEP_INTERVAL;
}

// The cosine starts at 1 and reaches 0 when PAGE_FADE_RATE times the elapsed time passes pi/2; the
// next due step then lays out the requested page at full brightness.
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
    text_page.brightness = std::cos(PAGE_FADE_RATE * (frame_clock.time - text_page.fade_start));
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
        // typed is the last visible index, not a count: at 0 the first character already shows.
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
    PageMeasure measure = measure_page(text_page.shown_page, text_page.page_length);
    text_page.typed = 0;
    text_page.origin_x = page_origin_x(measure);
    text_page.origin_y = page_origin_y(measure);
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
