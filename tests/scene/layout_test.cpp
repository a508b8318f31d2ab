// The picture's layouts and texts, the scene schedule and the window centring: everything
// of the presentation that needs no GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace {

// Starts with one empty line and opens another at each '\n', so the result is never empty: ""
// gives one empty line, "AB\n\nC" gives "AB", "" and "C", and a final '\n' leaves an empty last
// line. Blank lines keep their index, which the tests below rely on when they pick lines by
// number.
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

// A line that is empty or all spaces counts as its whole length, so npos never reaches the
// centring arithmetic.
size_t leading_spaces(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                            : line.find_first_not_of(' ');
}

// The clock is set before layout_page() runs because the layout records that time as last_step.
// Both structures are globals, so what is laid out here stays for later calls and tests.
void lay_out(const char* page, float time = 0.0f)
{
    frame_clock.time = time;
    text_page.requested_page = page;
    layout_page();
}

} // namespace

TEST(PageLayout, CentresEachPageAsInTheWorkedTable)
{
    struct Case {
        const char* name;
        const char* page;
        float origin_x;
        float origin_y;
    };
    // A character is 16 pixels wide, and x is measured from 768, the middle of the right half:
    // "ABC" is 48 wide, so 768 - 24 = 744. The 23-column tables start at 576 rather than 584, as
    // if their width were 24. Each further line lowers y by 18: one line sits at 384, the five
    // credits lines at 384 - 72 = 312.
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
        // A time other than 0 shows that last_step was really taken from the clock.
        lay_out(c.page, 7.5f);
        EXPECT_EQ(text_page.origin_x, c.origin_x) << c.name;
        EXPECT_EQ(text_page.origin_y, c.origin_y) << c.name;
        // This compares pointers, not text: shown_page must be the very string that was requested.
        EXPECT_EQ(text_page.shown_page, c.page) << c.name;
        EXPECT_EQ(text_page.page_length, std::strlen(c.page)) << c.name;
        EXPECT_EQ(text_page.typed, 0u) << c.name;
        EXPECT_EQ(text_page.last_step, 7.5f) << c.name;
    }
}

TEST(PageLayout, WithoutARequestNothingIsLaidOut)
{
    lay_out(PAGE_CREDITS);
    // The first call puts a known page in place; the null request must then leave it shown.
    lay_out(nullptr);
    EXPECT_EQ(text_page.shown_page, PAGE_CREDITS);
}

// Every line of a page fits the picture's right half, where pages are centred: 512 pixels
// at 16 a character. The two table pages fill a fixed width.
constexpr size_t PAGE_COLUMNS = 32;
// The length of both table titles, such as "- RELEASE INFORMATION -"; every line of a table, blank
// ones included, must match it.
constexpr size_t TABLE_COLUMNS = 23;

TEST(PageTexts, LinesFitTheirWidthsAndAreCentredOnTheWidestLine)
{
    struct Case {
        const char* name;
        const char* page;
        size_t fixed_width; // 0: the lines may differ in length
    };
    const Case cases[] = {
        {"welcome", PAGE_WELCOME, 0},
        {"presents", PAGE_PRESENTS, 0},
        {"release", PAGE_RELEASE_INFO, TABLE_COLUMNS},
        {"credits", PAGE_CREDITS, TABLE_COLUMNS},
        {"greetings", PAGE_GREETINGS, 0},
        {"closing", PAGE_CLOSING, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = lines_of(c.page);
        size_t widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, line.size());
        EXPECT_LE(widest, PAGE_COLUMNS) << c.name;
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string& line = lines[i];
            SCOPED_TRACE(testing::Message() << c.name << " line " << i << ": " << line);
            if (c.fixed_width != 0) {
                EXPECT_EQ(line.size(), c.fixed_width);
            }
            // back() must not be called on an empty string. The width check stands above this so
            // that a blank line in a table still fails.
            if (line.empty()) continue;
            // Leading spaces centre a line; trailing ones would only hide a wrong centre.
            EXPECT_NE(line.back(), ' ');
            // In half columns, the middle of the text against the middle of the widest line.
            long off_centre =
                static_cast<long>(leading_spaces(line) + line.size()) - static_cast<long>(widest);
            // Two half columns are one whole column of tolerance, needed because an odd text
            // cannot sit exactly in an even width. "        STARSHININGS TO" has 8 leading spaces
            // and 23 characters, so against a widest line of 32 it gives 31 - 32 = -1.
            EXPECT_LE(std::labs(off_centre), 2);
        }
    }
}

TEST(PageTexts, TableLinesLeadFromTheirLabelWithDotsToTheirValue)
{
    struct Case {
        const char* page;
        size_t line;
        const char* label;
        size_t dots; // 0: any run of dots
    };
    const Case cases[] = {
        {PAGE_RELEASE_INFO, 1, "OS", 5},     {PAGE_RELEASE_INFO, 2, "UI", 5},
        {PAGE_RELEASE_INFO, 3, "Kernel", 5}, {PAGE_CREDITS, 1, "Code", 0},
        {PAGE_CREDITS, 2, "Logo", 0},        {PAGE_CREDITS, 3, "Font", 0},
        {PAGE_CREDITS, 4, "Music", 0},
    };
    for (const Case& c : cases) {
        std::string line = lines_of(c.page)[c.line];
        SCOPED_TRACE(line);
        std::string label = c.label;
        ASSERT_EQ(line.substr(0, label.size()), label);
        // Without dots this stops right after the label and the count is 0, which fails either
        // check below. For "OS" with five dots the value starts at 7, and 7 - 2 = 5.
        size_t value = line.find_first_not_of('.', label.size());
        ASSERT_NE(value, std::string::npos); // a value follows the dots
        size_t dots = value - label.size();
        if (c.dots != 0) {
            EXPECT_EQ(dots, c.dots);
        } else {
            EXPECT_GE(dots, 1u);
        }
        EXPECT_NE(line[value], ' ');
    }
    EXPECT_EQ(lines_of(PAGE_RELEASE_INFO)[0], "- RELEASE INFORMATION -");
    EXPECT_EQ(lines_of(PAGE_CREDITS)[0], "-    INTRO CREDITS    -");
    EXPECT_EQ(lines_of(PAGE_GREETINGS)[0], "        STARSHININGS TO");
}

TEST(PageTexts, GreetingNamesAreSeparatedByACommaAndASpace)
{
    std::vector<std::string> lines = lines_of(PAGE_GREETINGS);
    for (size_t i = 1; i < lines.size(); i++) {
        // On a blank line the search gives npos, and substr(npos) would throw; the minimum turns
        // it into an empty string, skipped below.
        std::string names =
            lines[i].substr(std::min(lines[i].find_first_not_of(' '), lines[i].size()));
        if (names.empty()) continue;
        if (names.back() == ',') names.pop_back(); // the list goes on on the next line
        for (size_t from = 0;;) {
            const size_t comma = names.find(", ", from);
            // At the last name comma is npos, and substr cuts the oversized count at the end of
            // the string.
            const std::string name = names.substr(from, comma - from);
            EXPECT_FALSE(name.empty()) << lines[i];
            // The split is on ", " only, so a comma with no space after it stays inside a name and
            // is caught here.
            EXPECT_EQ(name.find(','), std::string::npos) << "\"" << name << "\"";
            EXPECT_NE(name.back(), ' ') << "\"" << name << "\"";
            if (comma == std::string::npos) break;
            from = comma + 2;
        }
    }
}

TEST(ScrollMessage, IsOneLineOfSegmentsJoinedByStars)
{
    const std::string message = SCROLL_MESSAGE;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
    for (size_t from = 0;;) {
        const size_t star = message.find(" * ", from);
        const std::string segment = message.substr(from, star - from);
        EXPECT_FALSE(segment.empty()) << message;
        // A doubled space around a star ends up at the edge of a segment, so these two checks find
        // it.
        EXPECT_NE(segment.front(), ' ') << segment;
        EXPECT_NE(segment.back(), ' ') << segment;
        if (star == std::string::npos) break;
        from = star + 3;
    }
}

TEST(ScreenTexts, UsePrintableAsciiOnly)
{
    for (const char* text : {PAGE_WELCOME, PAGE_PRESENTS, PAGE_RELEASE_INFO, PAGE_CREDITS,
                             PAGE_GREETINGS, PAGE_CLOSING, SCROLL_MESSAGE})
        for (const char* p = text; *p != 0; p++) {
            // Where char is signed, bytes above 127 would be negative; the cast keeps them in
            // 128..255 for the range check and the failure message.
            uint8_t byte = static_cast<uint8_t>(*p);
            EXPECT_TRUE(byte == '\n' || (byte >= 32 && byte <= 126)) << int{byte};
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
    // None of the scenes in the table requests this page, so finding it afterwards means the
    // schedule left the request alone.
    const char* const KEPT = PAGE_WELCOME; // what was requested before
    // A scene acts only when the order changes: 2 after 2 does nothing. Order 2 starts the
    // scroller only if it is not running, and orders 0 and 1 ask for the closing page only if it
    // is, so the opening positions of a fresh start keep their page.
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
        // 300 lies away from the reset position of 1024, so scroll_x alone tells whether the
        // scroller was reset or left where it was.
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
    // At time 0 red must be exactly at its lower bound of 0.6, and green and blue at their upper
    // bound of 1. The later times check only that each channel stays within its range.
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
