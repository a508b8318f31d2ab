// The picture's layouts and texts, the scene schedule and the window centring: everything
// of the presentation that needs no GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "scene/scene.h"
#include "support/art_decode.h"
#include "support/text_lines.h"

namespace {

void lay_out(const char* page, float time = 0.0f)
{
    frame_clock.time = time;
    text_page.requested_page = page;
    layout_page();
}

} // namespace

// Every release's pages are laid out by one rule: the block is centred on x 768 by its widest
// line and on the picture's middle by its lines' advances, 16 x 36 pixels a cell, where a line
// that ends in a newline counts one character more than it shows.
TEST(PageLayout, CentresEachPageOnItsWidestLine)
{
    struct Case {
        const char* name;
        const char* page;
    };
    const Case cases[] = {
        {"welcome", PAGE_WELCOME},
        {"presents", PAGE_PRESENTS},
        {"release", PAGE_RELEASE_INFO},
        {"credits", PAGE_CREDITS},
        {"greetings", PAGE_GREETINGS},
        {"closing", PAGE_CLOSING},
        {"one line", "ABC"},
        {"a longer last line", "AB\nCDEF"},
        {"a longer first line", "ABC\nD"},
        {"an empty line", "A\n\nB"},
    };
    for (const Case& c : cases) {
        float widest = 0, column = 0, newlines = 0;
        for (const char* p = c.page; *p != 0; p++) {
            column++;
            widest = std::max(widest, column);
            if (*p == '\n') {
                newlines++;
                column = 0;
            }
        }
        lay_out(c.page, 7.5f);
        EXPECT_EQ(text_page.origin_x, 768 - 8 * widest) << c.name;
        EXPECT_EQ(text_page.origin_y, (768 - 36 * newlines) / 2) << c.name;
        EXPECT_EQ(text_page.shown_page, c.page) << c.name;
        EXPECT_EQ(text_page.page_length, std::strlen(c.page)) << c.name;
        EXPECT_EQ(text_page.typed, 0u) << c.name;
        EXPECT_EQ(text_page.last_step, 7.5f) << c.name;
    }
    // The worked cases by hand.
    lay_out("ABC");
    EXPECT_TRUE(text_page.origin_x == 744 && text_page.origin_y == 384);
    lay_out("AB\nCDEF");
    EXPECT_TRUE(text_page.origin_x == 736 && text_page.origin_y == 366);
    lay_out("ABCD\nE\nF");
    EXPECT_TRUE(text_page.origin_x == 728 && text_page.origin_y == 348);
}

TEST(PageLayout, WithoutARequestNothingIsLaidOut)
{
    lay_out(PAGE_CREDITS);
    lay_out(nullptr);
    EXPECT_EQ(text_page.shown_page, PAGE_CREDITS);
}

// What every release keeps, as make-release checks it: a page's lines end inside the picture's
// right edge, where the page layout puts them; every line of a table is as wide as its
// heading, a label, a run of dots and a value.
TEST(PageTexts, LinesEndInsideThePictureAndTablesKeepTheirWidth)
{
    struct Case {
        const char* name;
        const char* page;
        bool table;
    };
    const Case cases[] = {
        {"welcome", PAGE_WELCOME, false},     {"presents", PAGE_PRESENTS, false},
        {"release", PAGE_RELEASE_INFO, true}, {"credits", PAGE_CREDITS, true},
        {"greetings", PAGE_GREETINGS, false}, {"closing", PAGE_CLOSING, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = lines_of(c.page);
        lay_out(c.page);
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string& line = lines[i];
            SCOPED_TRACE(testing::Message() << c.name << " line " << i << ": " << line);
            EXPECT_LE(text_page.origin_x + 16.0f * static_cast<float>(line.size()), 1024.0f);
            if (!c.table || i == 0) continue;
            EXPECT_EQ(line.size(), lines[0].size());
            size_t dots = line.find('.');
            ASSERT_NE(dots, std::string::npos);
            EXPECT_GT(dots, 0u); // a label
            size_t value = line.find_first_not_of('.', dots);
            ASSERT_NE(value, std::string::npos); // a value follows the dots
            EXPECT_NE(line[value], ' ');
        }
    }
}

TEST(ScrollMessage, IsOneLine)
{
    const std::string message = SCROLL_MESSAGE;
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
}

// Any character the font draws may stand in a text, the letters and signs of code page 850
// in its upper half as well as printable ASCII; the space is the one empty cell a text uses.
TEST(ScreenTexts, UseOnlyCharactersTheFontDraws)
{
    DecodedImage font = decode_like_intro(FONT_BMP, FONT_BMP_SIZE);
    ASSERT_EQ(font.width, FONT_COLUMNS * GLYPH_WIDTH);
    const auto drawn = [&](uint8_t code) {
        int left = code % FONT_COLUMNS * GLYPH_WIDTH, top = code / FONT_COLUMNS * GLYPH_HEIGHT;
        for (int y = top; y < top + GLYPH_HEIGHT; y++)
            for (int x = left; x < left + GLYPH_WIDTH; x++)
                if (decoded_pixel(font, x, y)[0] > 127) return true;
        return false;
    };
    for (const char* text : {PAGE_WELCOME, PAGE_PRESENTS, PAGE_RELEASE_INFO, PAGE_CREDITS,
                             PAGE_GREETINGS, PAGE_CLOSING, SCROLL_MESSAGE})
        for (const char* p = text; *p != 0; p++) {
            uint8_t byte = static_cast<uint8_t>(*p);
            EXPECT_TRUE(byte == '\n' || byte == ' ' || drawn(byte))
                << "byte 0x" << std::hex << int{byte} << " of \"" << text << "\"";
        }
}

TEST(SceneSchedule, ActsOnTheOrderPositionsThatNameAScene)
{
    struct Case {
        uint8_t previous;
        uint8_t order;
        bool scroller_running;
        const char* page_after; // the page requested afterwards
        bool scroller_after;
        bool scroller_reset;
    };
    const char* const KEPT = PAGE_WELCOME; // what was requested before
    const Case cases[] = {
        {1, 2, false, PAGE_PRESENTS, true, true},
        {2, 2, false, KEPT, false, false},
        {3, 4, true, PAGE_RELEASE_INFO, true, false},
        {5, 6, true, PAGE_CREDITS, true, false},
        {7, 8, true, PAGE_GREETINGS, true, false},
        {9, 0, true, PAGE_CLOSING, true, false},
        {0, 1, true, PAGE_CLOSING, true, false},
        {0, 1, false, KEPT, false, false},
        {1, 2, true, PAGE_PRESENTS, true, false},
        {2, 3, true, KEPT, true, false},
        {4, 5, true, KEPT, true, false},
        {8, 9, true, KEPT, true, false},
        {9, 10, true, KEPT, true, false},
        {10, 255, true, KEPT, true, false},
    };
    for (const Case& c : cases) {
        text_page.requested_page = KEPT;
        scroller = {c.scroller_running ? SCROLL_MESSAGE : nullptr, 260, 300.0f, 668.16f, 90.0f};
        scene.previous_scene_order = c.previous;
        scene.scene_order = c.order;
        run_schedule();
        SCOPED_TRACE(testing::Message() << int{c.previous} << " -> " << int{c.order});
        EXPECT_EQ(text_page.requested_page, c.page_after);
        EXPECT_EQ(scroller.scroll_text != nullptr, c.scroller_after);
        EXPECT_EQ(scroller.scroll_x, c.scroller_reset ? 1024.0f : 300.0f);
    }
}

TEST(GlyphColours, StartAtTheirFloorAndCeiling)
{
    update_glyph_colours(0.0f);
    for (const GlyphColour& colour : scene.glyph_colours) {
        EXPECT_EQ(colour.r, 0.6f);
        EXPECT_EQ(colour.g, 1.0f);
        EXPECT_EQ(colour.b, 1.0f);
    }
    for (float t : {0.37f, 5.0f, 123.4f}) {
        update_glyph_colours(t);
        for (const GlyphColour& colour : scene.glyph_colours) {
            EXPECT_TRUE(colour.r >= 0.6f && colour.r <= 1.0f) << t;
            EXPECT_TRUE(colour.g >= 0.4f && colour.g <= 1.0f) << t;
            EXPECT_TRUE(colour.b >= 0.2f && colour.b <= 1.0f) << t;
        }
    }
}
