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
    text_page.requested_page = page;
    layout_page(text_page, time);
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
        {"welcome", RELEASE_PAGES[SCENE_OPENING]},
        {"presents", RELEASE_PAGES[SCENE_PRESENTS]},
        {"release", RELEASE_PAGES[SCENE_RELEASE_INFO]},
        {"credits", RELEASE_PAGES[SCENE_CREDITS]},
        {"greetings", RELEASE_PAGES[SCENE_GREETINGS]},
        {"closing", RELEASE_PAGES[SCENE_CLOSING]},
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
        {"welcome", RELEASE_PAGES[SCENE_OPENING], false},
        {"presents", RELEASE_PAGES[SCENE_PRESENTS], false},
        {"release", RELEASE_PAGES[SCENE_RELEASE_INFO], true},
        {"credits", RELEASE_PAGES[SCENE_CREDITS], true},
        {"greetings", RELEASE_PAGES[SCENE_GREETINGS], false},
        {"closing", RELEASE_PAGES[SCENE_CLOSING], false},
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
    std::vector<const char*> texts(RELEASE_PAGES, RELEASE_PAGES + SCENE_COUNT);
    texts.push_back(SCROLL_MESSAGE);
    for (const char* text : texts)
        for (const char* p = text; *p != 0; p++) {
            uint8_t byte = static_cast<uint8_t>(*p);
            EXPECT_TRUE(byte == '\n' || byte == ' ' || drawn(byte))
                << "byte 0x" << std::hex << int{byte} << " of \"" << text << "\"";
        }
}

// Every position of the release's schedule, reached from another position and seen a second
// time, with the scroller stopped and running: a frame that sees a scheduled position asks
// for its scene's page, the presents one starting the scroller at the right edge and the
// closing one only once the scroller runs; the opening page is the one shown from the start,
// and a position named by no scene, or seen again, asks for nothing.
TEST(SceneSchedule, ActsOnTheOrderPositionsThatNameAScene)
{
    const char* const KEPT = "kept"; // what was requested before
    std::vector<uint8_t> positions;
    for (uint32_t i = 0; i < RELEASE_SCHEDULE.count; i++)
        positions.push_back(RELEASE_SCHEDULE.switches[i].order);
    for (uint32_t order = 0; order < 256; order++)
        if (scene_at_order(RELEASE_SCHEDULE, static_cast<uint8_t>(order)) == SCENE_NONE) {
            positions.push_back(static_cast<uint8_t>(order));
            break;
        }
    ASSERT_GT(RELEASE_SCHEDULE.count, 0u);
    for (uint8_t order : positions)
        for (bool seen_before : {false, true})
            for (bool scroller_running : {false, true}) {
                const uint8_t previous = seen_before ? order : static_cast<uint8_t>(order - 1);
                text_page.requested_page = KEPT;
                scroller = {scroller_running ? SCROLL_MESSAGE : nullptr,
                            260,
                            300.0f,
                            668.16f,
                            90.0f,
                            false};
                scene.previous_scene_order = previous;
                scene.scene_order = order;
                run_schedule(intro_state, RELEASE_SCRIPT, 0.0f);
                const Scene named =
                    seen_before ? SCENE_NONE : scene_at_order(RELEASE_SCHEDULE, order);
                const bool acts = named != SCENE_NONE && named != SCENE_OPENING &&
                                  (named != SCENE_CLOSING || scroller_running);
                const bool starts = named == SCENE_PRESENTS && !scroller_running;
                SCOPED_TRACE(testing::Message() << int{previous} << " -> " << int{order}
                                                << (scroller_running ? ", scrolling" : ""));
                EXPECT_EQ(text_page.requested_page, acts ? RELEASE_PAGES[named] : KEPT);
                EXPECT_EQ(scroller.scroll_text != nullptr, scroller_running || starts);
                EXPECT_EQ(scroller.scroll_x, starts ? 1024.0f : 300.0f);
            }
}

TEST(GlyphColours, StartAtTheirFloorAndCeiling)
{
    update_glyph_colours(scene, 0.0f);
    for (const GlyphColour& colour : scene.glyph_colours) {
        EXPECT_EQ(colour.r, 0.6f);
        EXPECT_EQ(colour.g, 1.0f);
        EXPECT_EQ(colour.b, 1.0f);
    }
    for (float t : {0.37f, 5.0f, 123.4f}) {
        update_glyph_colours(scene, t);
        for (const GlyphColour& colour : scene.glyph_colours) {
            EXPECT_TRUE(colour.r >= 0.6f && colour.r <= 1.0f) << t;
            EXPECT_TRUE(colour.g >= 0.4f && colour.g <= 1.0f) << t;
            EXPECT_TRUE(colour.b >= 0.2f && colour.b <= 1.0f) << t;
        }
    }
}
