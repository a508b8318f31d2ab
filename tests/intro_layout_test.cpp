// The picture's layouts and texts, the scene schedule and the window centring: everything
// of the presentation that needs no GL context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "scene/scene.h"

namespace {

// Splits at each newline and keeps empty lines. An empty text gives one empty line, and a closing
// newline would add an empty last one.
std::vector<std::string> lines_of(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* p = text; *p != 0; p++) {
        if (*p == '\n')
            lines.emplace_back();
        else
            lines.back() += *p;
    }
    return lines;
}

// A line of nothing but spaces counts in full, and an empty line gives 0.
size_t leading_spaces(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                            : line.find_first_not_of(' ');
}

// layout_page takes no arguments: it works on the shared clock and text page, so both are set here
// first. The page state outlives a test, which is why each test lays out what it then looks at.
void lay_out(const char* page, float time = 0.0f)
{
    frame_clock.time = time;
    text_page.requested_page = page;
    layout_page();
}

} // namespace

// The origins follow from a block centred on x = 768 with 16 pixels a cell, where a line's newline
// counts as a cell. PAGE_PRESENTS has a longest line of 28 plus its newline, so 768 - 29 * 8 =
// 536; PAGE_WELCOME is widest in its last line, which has no newline, so 768 - 24 * 8 = 576.
// Downwards, each newline lifts the start by 18 from 384: three newlines give 330.
TEST(PageLayout, CentresEachPageAsInTheWorkedTable)
{
    struct Case {
        const char* name;
        const char* page;
        float origin_x;
        float origin_y;
    };
    const Case cases[] = {
        {"welcome", PAGE_WELCOME, 576, 348},
        {"presents", PAGE_PRESENTS, 536, 330},
        {"release", PAGE_RELEASE_INFO, 576, 330},
        {"credits", PAGE_CREDITS, 576, 312},
        {"greetings", PAGE_GREETINGS, 504, 204},
        {"closing", PAGE_CLOSING, 528, 312},
        {"one line", "ABC", 744, 384},
    };
    for (const Case& c : cases) {
        // A time other than zero shows that last_step is taken from the clock and not merely
        // cleared.
        lay_out(c.page, 7.5f);
        EXPECT_EQ(text_page.origin_x, c.origin_x) << c.name;
        EXPECT_EQ(text_page.origin_y, c.origin_y) << c.name;
        // Compares the pointers, not the characters: the shown page must be the very text that was
        // requested.
        EXPECT_EQ(text_page.shown_page, c.page) << c.name;
        EXPECT_EQ(text_page.page_length, std::strlen(c.page)) << c.name;
        EXPECT_EQ(text_page.typed, 0u) << c.name;
        EXPECT_EQ(text_page.last_step, 7.5f) << c.name;
    }
}

// The first call gives shown_page a known value, so the second can show that a null request leaves
// it alone, whatever ran before.
TEST(PageLayout, WithoutARequestNothingIsLaidOut)
{
    lay_out(PAGE_CREDITS);
    lay_out(nullptr);
    EXPECT_EQ(text_page.shown_page, PAGE_CREDITS);
}

// The byte count is the line lengths plus one for each newline: for PAGE_WELCOME 20 + 19 + 24 + 2
// = 65. A changed text therefore needs both columns updated, and a new longest line or line count
// also moves the origins expected above.
TEST(PageTexts, KeepTheLineLengthsTheirPlacesGiveThem)
{
    struct Case {
        const char* name;
        const char* page;
        size_t bytes;
        std::vector<size_t> line_lengths;
        std::vector<size_t> leading; // leading spaces per line, where they are fixed
    };
    const Case cases[] = {
        {"welcome", PAGE_WELCOME, 65, {20, 19, 24}, {}},
        {"presents", PAGE_PRESENTS, 81, {28, 25, 0, 25}, {}},
        {"release", PAGE_RELEASE_INFO, 95, {23, 23, 23, 23}, {0, 0, 0, 0}},
        {"credits", PAGE_CREDITS, 119, {23, 23, 23, 23, 23}, {0, 0, 0, 0, 0}},
        {"greetings",
         PAGE_GREETINGS,
         272,
         {23, 30, 27, 0, 31, 31, 32, 31, 0, 30, 27},
         {8, 1, 3, 0, 0, 1, 0, 1, 0, 0, 3}},
        {"closing", PAGE_CLOSING, 113, {28, 27, 0, 29, 25}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::strlen(c.page), c.bytes) << c.name;
        std::vector<std::string> lines = lines_of(c.page);
        // Must be an assertion that stops the test, since the loop below indexes the expected
        // lengths by the line number.
        ASSERT_EQ(lines.size(), c.line_lengths.size()) << c.name;
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_EQ(lines[i].size(), c.line_lengths[i]) << c.name << " line " << i;
            // An empty list means that the indents of that page are not checked.
            if (c.leading.empty() || lines[i].empty()) continue;
            EXPECT_EQ(leading_spaces(lines[i]), c.leading[i]) << c.name << " line " << i;
        }
    }
    EXPECT_EQ(std::string(PAGE_WELCOME),
              "   Guess who's back?\n     It's Calvorna!\nWith another OS release!");
}

// Each line must begin with the label and exactly that many dots. "OS" with 5 dots fills columns 0
// to 6, so column 7 is the first that must hold something else.
TEST(PageTexts, LabelsAndDotLeadersStandWhereTheyBelong)
{
    struct Case {
        const char* page;
        size_t line;
        const char* label;
        size_t dots;
    };
    const Case cases[] = {
        {PAGE_RELEASE_INFO, 1, "OS", 5},     {PAGE_RELEASE_INFO, 2, "UI", 5},
        {PAGE_RELEASE_INFO, 3, "Kernel", 5}, {PAGE_CREDITS, 1, "Code", 12},
        {PAGE_CREDITS, 2, "Logo", 5},        {PAGE_CREDITS, 3, "Font", 16},
        {PAGE_CREDITS, 4, "Music", 10},
    };
    for (const Case& c : cases) {
        std::string line = lines_of(c.page)[c.line];
        std::string leader = std::string(c.label) + std::string(c.dots, '.');
        EXPECT_EQ(line.substr(0, leader.size()), leader) << line;
        // Without this check a leader with too many dots would pass as well.
        EXPECT_NE(line[leader.size()], '.') << line;
    }
    EXPECT_EQ(lines_of(PAGE_RELEASE_INFO)[0], "- RELEASE INFORMATION -");
    EXPECT_EQ(lines_of(PAGE_CREDITS)[0], "-    INTRO CREDITS    -");
    EXPECT_EQ(lines_of(PAGE_GREETINGS)[0], "        STARSHININGS TO");
}

TEST(PageTexts, GreetingNamesAreSeparatedByACommaAndASpace)
{
    std::vector<std::string> lines = lines_of(PAGE_GREETINGS);
    struct Case {
        size_t line;
        size_t names;
        bool trailing_comma;
    };
    const Case cases[] = {{1, 3, true}, {2, 2, false}, {4, 3, true}, {5, 4, true},
                          {6, 3, true}, {7, 3, true},  {9, 3, true}, {10, 2, false}};
    for (const Case& c : cases) {
        const std::string& line = lines[c.line];
        size_t separators = 0;
        for (size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 1))
            separators++;
        EXPECT_EQ(separators, c.names - 1) << line;
        EXPECT_EQ(line.back() == ',', c.trailing_comma) << line;
    }
}

// The lengths add up to the whole: 160 + 3 + 50 + 3 + 44 = 260, where each 3 is a " * " joint.
TEST(ScrollMessage, HasThreeSegmentsOfTheirLengthsJoinedByStars)
{
    std::string message = SCROLL_MESSAGE;
    ASSERT_EQ(message.size(), 260u);
    size_t first = message.find(" * ");
    size_t second = message.find(" * ", first + 3);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(message.find(" * ", second + 3), std::string::npos);
    EXPECT_EQ(first, 160u);
    EXPECT_EQ(second - first - 3, 50u);
    EXPECT_EQ(message.size() - second - 3, 44u);
    // With a start position of 0, rfind can match only at the very beginning.
    EXPECT_EQ(message.rfind("Calvorna", 0), 0u);
    EXPECT_EQ(message.back(), '.');
}

TEST(ScreenTexts, UsePrintableAsciiOnly)
{
    for (const char* text : {PAGE_WELCOME, PAGE_PRESENTS, PAGE_RELEASE_INFO, PAGE_CREDITS,
                             PAGE_GREETINGS, PAGE_CLOSING, SCROLL_MESSAGE})
        for (const char* p = text; *p != 0; p++) {
            uint8_t byte = static_cast<uint8_t>(*p);
            EXPECT_TRUE(byte == '\n' || (byte >= 32 && byte <= 126)) << int{byte};
        }
}

// The schedule acts on a change of order position, so staying at 2 does nothing. Position 2 starts
// the scroller only if it is not running yet. Positions 0 and 1 ask for the closing page only
// while the scroller runs, which tells a song that has come round again from one that has just
// begun.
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
    // No case expects the schedule to request this page, so finding it afterwards means that the
    // request was left untouched.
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
        // The scroller starts away from the right edge, so a reset to 1024 can be told from a text
        // left at 300.
        scroller = {c.scroller_running ? SCROLL_MESSAGE : nullptr, 260, 300.0f, 668.16f, 90.0f};
        scene.previous_scene_order = c.previous;
        scene.scene_order = c.order;
        run_schedule();
        // The casts make the positions print as numbers; a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(testing::Message() << int{c.previous} << " -> " << int{c.order});
        EXPECT_EQ(text_page.requested_page, c.page_after);
        EXPECT_EQ(scroller.scroll_text != nullptr, c.scroller_after);
        EXPECT_EQ(scroller.scroll_x, c.scroller_reset ? 1024.0f : 300.0f);
    }
}

// At time 0 red stands at its lower bound and green and blue at their upper one, exactly enough to
// compare floats for equality. At the later times only the ranges are checked, and the floors
// differ: 0.6 for red, 0.4 for green, 0.2 for blue.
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

// The last two cases settle the rounding: (1023 - 1024) / 2 is 0 in integer division, while a
// right shift or a floor would give -1. A window larger than the screen gets a negative position,
// as (800 - 1024) / 2 = -112.
TEST(WindowPlacement, CentresOnTheScreenTruncatingTowardZero)
{
    struct Case {
        int screen;
        int window;
        int position;
    };
    const Case cases[] = {{1920, 1024, 448}, {1080, 768, 156}, {800, 1024, -112},
                          {600, 768, -84},   {1023, 1024, 0},  {767, 768, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(centred_position(c.screen, c.window), c.position) << c.screen;
}
