// The picture's layers drawn into a real GL context: glyph cells, typing and fading, the
// scroller, the star steps and the object's slide. A font made in the test gives every cell
// its own colour, so each drawn pixel tells which cell and which row of it it came from.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "scene/scene.h"
#include "support/gl_context.h"

namespace {

// Pages and a message of the tests' own, so that the drawing is checked on known texts whatever
// the release announces. The first page is 24 cells at its widest, its last line, with two
// newlines: laid out at 768 - 8 * 24, (768 - 2 * 36) / 2. The second is 14 at its widest.
const char FIRST_PAGE[] = "   Guess what?\n"
                          "     Cells typed\n"
                          "With a page of its own!!";
const char SECOND_PAGE[] = "A second page\n"
                           "of two lines";
const std::string MESSAGE(260, 'M');

constexpr uint8_t TOP_ROW_BLUE = 255;
constexpr uint8_t OTHER_ROW_BLUE = 100;

// Cell c is red c, green 255 - c; its top pixel row is bluer than the rest.
Pixel cell_colour(int code, int row_in_cell)
{
    return {static_cast<uint8_t>(code), static_cast<uint8_t>(255 - code),
            row_in_cell == 0 ? TOP_ROW_BLUE : OTHER_ROW_BLUE};
}

Texture* coded_font()
{
    static Texture* font = [] {
        std::vector<Pixel> pixels(256 * 128);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 256; x++)
                pixels[static_cast<size_t>(y) * 256 + x] =
                    cell_colour((y / 16) * 32 + x / 8, y % 16);
        std::vector<uint8_t> bmp = make_bmp(256, 128, pixels);
        return load_texture(bmp.data(), static_cast<int>(bmp.size()));
    }();
    return font;
}

class Drawing : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(coded_font(), nullptr);
        textures.font_texture = coded_font();
        text_page = {nullptr, nullptr, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        scroller = {nullptr, 0, 0.0f, 0.0f, 90.0f, false};
        frame_clock = {0.0f, 0.0f};
        set_2d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
        glColor3f(1, 1, 1);
        clear_picture();
    }

    // One frame of the page layer at the given time: its step, then its drawing.
    void page_frame(float time)
    {
        refresh_frame_clock(frame_clock, time);
        step_page(intro_state);
        set_2d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
        clear_picture();
        draw_page();
    }
};

// The cell drawn at its scale; with nothing drawn beside it, its surroundings stay black.
void expect_glyph(const Picture& picture, int code, int scale, int x, int y, bool alone = true)
{
    for (int dy = 0; dy < 16 * scale; dy++)
        for (int dx = 0; dx < 8 * scale; dx++)
            ASSERT_EQ(picture.at(x + dx, y + dy), cell_colour(code, dy / scale))
                << "code " << code << " at +" << dx << ",+" << dy;
    if (!alone) return;
    const Pixel black = {0, 0, 0};
    EXPECT_EQ(picture.at(x - 1, y), black);
    EXPECT_EQ(picture.at(x, y - 1), black);
    if (x + 8 * scale < 1024) {
        EXPECT_EQ(picture.at(x + 8 * scale, y + 16 * scale - 1), black);
    }
    if (y + 16 * scale < 768) {
        EXPECT_EQ(picture.at(x + 8 * scale - 1, y + 16 * scale), black);
    }
}

} // namespace

TEST_F(Drawing, GlyphComesFromItsCellAtItsScale)
{
    struct Case {
        uint8_t code;
        int scale;
        int x, y;
        bool after_3d; // the last projection set was the perspective one
    };
    const Case cases[] = {
        {65, 2, 100, 50, false}, {200, 3, 300, 200, false}, {255, 1, 600, 400, false},
        {65, 2, 100, 50, true},  {126, 3, 1000, 719, true},
    };
    for (const Case& c : cases) {
        clear_picture();
        if (c.after_3d) set_3d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
        draw_glyph(c.code, c.scale, static_cast<float>(c.x), static_cast<float>(c.y));
        Picture picture = read_picture();
        expect_glyph(picture, c.code, c.scale, c.x, c.y);
    }
}

TEST_F(Drawing, LoadTextureRefusesDataThatIsNoBmp)
{
    const uint8_t not_bmp[] = "GIF89a this is not a bitmap";
    EXPECT_EQ(load_texture(not_bmp, sizeof not_bmp), nullptr);
    EXPECT_EQ(coded_font()->width, 256);
    EXPECT_EQ(coded_font()->height, 128);
    EXPECT_EQ(coded_font()->file_channels, 3);
    EXPECT_NE(coded_font()->gl_texture, 0u);
}

TEST_F(Drawing, PageTypesOnePositionPerStepAfterMoreThanAStepInterval)
{
    text_page.requested_page = FIRST_PAGE;
    layout_page(text_page, 1.0f);
    page_frame(1.02f); // not more than 0.02 s after the layout
    EXPECT_EQ(text_page.typed, 0u);
    page_frame(1.03f);
    EXPECT_EQ(text_page.typed, 1u);
    EXPECT_EQ(text_page.last_step, 1.03f);

    // At 60 frames a second a step falls on every second frame.
    float time = 1.03f;
    for (int frame = 0; frame < 4; frame++)
        page_frame(time += 1.0f / 60.0f);
    EXPECT_EQ(text_page.typed, 3u);

    // Positions up to typed are drawn: 'G' at position 3 shows, 'u' at 4 does not yet.
    page_frame(time += 0.001f);
    Picture picture = read_picture();
    expect_glyph(picture, 'G', 2, 576 + 3 * 16, 348, false);
    EXPECT_EQ(picture.at(576 + 4 * 16 + 8, 348 + 16), (Pixel{0, 0, 0}));

    for (int frame = 0; frame < 200; frame++)
        page_frame(time += 0.05f);
    EXPECT_EQ(text_page.typed, text_page.page_length);
    float finished = text_page.last_step;
    page_frame(time += 0.05f);
    EXPECT_EQ(text_page.typed, sizeof FIRST_PAGE - 1);
    EXPECT_EQ(text_page.last_step, finished);

    // Every character of every line sits on its cell of the laid-out block.
    picture = read_picture();
    expect_glyph(picture, 'W', 2, 576, 348 + 2 * 36, false);
    expect_glyph(picture, 'C', 2, 576 + 5 * 16, 348 + 36, false);
}

TEST_F(Drawing, PageFadesAlongACosineThenLaysOutTheNewPage)
{
    text_page.requested_page = FIRST_PAGE;
    layout_page(text_page, frame_clock.time);
    page_frame(0.5f);
    text_page.requested_page = SECOND_PAGE;

    const float start = 10.0f;
    page_frame(start);
    EXPECT_EQ(text_page.fade_start, start);
    EXPECT_EQ(text_page.brightness, 1.0f);
    EXPECT_EQ(text_page.shown_page, FIRST_PAGE);
    uint32_t typed_before = text_page.typed;

    float time = start;
    while (text_page.brightness > 0.0f) {
        page_frame(time += 0.03f);
        EXPECT_EQ(text_page.brightness, std::cos(4.0f * (time - start)));
        EXPECT_EQ(text_page.typed, typed_before); // typing is frozen while fading
        ASSERT_LT(time, start + 1.0f);
    }
    EXPECT_GT(time - start, 0.39f);
    EXPECT_EQ(text_page.shown_page, FIRST_PAGE);

    page_frame(time += 0.03f);
    EXPECT_EQ(text_page.shown_page, SECOND_PAGE);
    EXPECT_EQ(text_page.brightness, 1.0f);
    EXPECT_EQ(text_page.fade_start, 0.0f);
    EXPECT_EQ(text_page.typed, 0u); // the layout frame does not also type
    EXPECT_EQ(text_page.origin_x, 768.0f - 8 * 14);
}

TEST_F(Drawing, PageAskedForAgainDuringAFadeStopsTheFadeWhereItIs)
{
    text_page.requested_page = FIRST_PAGE;
    layout_page(text_page, frame_clock.time);
    page_frame(2.0f);
    text_page.requested_page = SECOND_PAGE;
    page_frame(3.0f);
    page_frame(3.1f);
    float brightness = text_page.brightness;
    ASSERT_LT(brightness, 1.0f);
    uint32_t typed = text_page.typed;

    text_page.requested_page = FIRST_PAGE;
    page_frame(3.2f);
    EXPECT_EQ(text_page.brightness, brightness);
    EXPECT_EQ(text_page.fade_start, 3.0f);
    EXPECT_EQ(text_page.typed, typed + 1);
}

TEST_F(Drawing, ScrollerMovesByItsSpeedAndStartsAgainOnceTheMessageHasLeft)
{
    scroller.scroll_text = MESSAGE.c_str();
    reset_scroller(scroller);
    EXPECT_EQ(scroller.scroll_length, 260);
    EXPECT_EQ(scroller.scroll_x, 1024.0f);
    EXPECT_EQ(scroller.scroll_y, 668.16f);

    frame_clock = {3.0f, 0.5f};
    step_scroller(intro_state);
    EXPECT_EQ(intro_state.view.scroll_x, 1024.0f); // the frame shows where it was
    EXPECT_EQ(scroller.scroll_x, 1024.0f - 45.0f);

    struct Case {
        float x_before;
        float delta;
        float x_after;
    };
    const Case cases[] = {
        {-6200.0f, 0.4f, -6236.0f}, // still some of the message on screen
        {-6231.0f, 0.1f, -6240.0f}, // exactly at the limit: not yet gone
        {-6239.0f, 0.1f, 1024.0f},  // past it: back at the right edge
        {500.0f, 10.0f, -400.0f},   // a long frame moves it all at once
    };
    for (const Case& c : cases) {
        scroller.scroll_x = c.x_before;
        frame_clock.delta = c.delta;
        step_scroller(intro_state);
        EXPECT_EQ(scroller.scroll_x, c.x_after) << c.x_before;
    }
}

TEST_F(Drawing, ScrollerCharactersRideTheWaveInTheCornerColours)
{
    for (GlyphColour& colour : scene.glyph_colours)
        colour = {1.0f, 1.0f, 1.0f};
    scroller.scroll_text = "AB C";
    reset_scroller(scroller);
    scroller.scroll_x = 100.0f;
    scroller.scroll_y = 600.0f;
    // Column 1 sits at sin(4 * (0.05 + t)); at this time that is 1, so 'A' is 48 lower.
    float time = std::acos(0.0f) / 4.0f - 0.05f;
    frame_clock = {time, 0.0f};
    step_scroller(intro_state);
    draw_scroller();
    Picture picture = read_picture();
    int a_top =
        static_cast<int>(std::ceil(600.0f + 48.0f * std::sin(4.0f * (0.05f + time)) - 0.5f));
    EXPECT_EQ(picture.at(110, a_top + 20), cell_colour('A', 20 / 3));
    EXPECT_EQ(picture.at(110, a_top - 2), (Pixel{0, 0, 0}));
    // The space moves the pen without drawing; 'C' is in column 4, three cells on.
    for (int y = 540; y < 700; y++)
        EXPECT_EQ(picture.at(148 + 12, y), (Pixel{0, 0, 0})) << y;
    bool c_drawn = false;
    for (int y = 540; y < 720; y++)
        c_drawn = c_drawn || picture.at(172 + 12, y).r == 'C';
    EXPECT_TRUE(c_drawn);
}

// A one-line message is drawn from the cells in view alone: it must draw what the walk of every
// byte draws, which a newline at its end makes the scroller take, wherever the message stands.
TEST_F(Drawing, ScrollerDrawsALongLineAsTheWalkOfEveryByteDoes)
{
    for (GlyphColour& colour : scene.glyph_colours)
        colour = {1.0f, 1.0f, 1.0f};
    std::string line;
    for (int i = 0; i < 4096; i++)
        line += i % 7 == 3 ? ' ' : static_cast<char>('!' + i % 90);
    const std::string walked = line + "\n";
    const float positions[] = {
        1024.0f, 1000.5f, -13.25f, -24.0f * 2000 + 7.75f, -24.0f * 4095 - 3.5f, -24.0f * 4096};
    for (float x : positions) {
        SCOPED_TRACE(x);
        Picture pictures[2];
        for (int k = 0; k < 2; k++) {
            scroller.scroll_text = k == 0 ? line.c_str() : walked.c_str();
            reset_scroller(scroller);
            scroller.scroll_x = x;
            frame_clock = {7.3f, 0.0f};
            clear_picture();
            step_scroller(intro_state); // no time passes: drawn where it was put
            draw_scroller();
            pictures[k] = read_picture();
        }
        EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels);
    }
    // The cell in view deep in the message is the message's own.
    scroller.scroll_text = line.c_str();
    reset_scroller(scroller);
    scroller.scroll_x = -24.0f * 2000 + 500.0f; // byte 2000 at x 500
    clear_picture();
    step_scroller(intro_state);
    draw_scroller();
    Picture picture = read_picture();
    bool found = false;
    for (int y = 600; y < 768; y++)
        found = found || picture.at(512, y).r == static_cast<uint8_t>(line[2000]);
    EXPECT_TRUE(found);
}

TEST_F(Drawing, StarsStepOncePerFrameAfterMoreThanAStepIntervalAndWrap)
{
    init_stars();
    for (const Star& star : starfield.stars) {
        ASSERT_LT(star.x, 1024);
        ASSERT_LT(star.y, 768);
        ASSERT_LT(star.depth, 1000u);
    }
    struct Case {
        int index;
        uint32_t depth;
        uint32_t after;
    };
    const Case cases[] = {
        {0, 500, 498}, {1, 500, 499}, {2, 500, 499}, {3, 1, 875},
        {4, 0, 875},   {6, 0, 874},   {5, 1, 0},
    };
    for (const Case& c : cases)
        starfield.stars[c.index].depth = c.depth;
    starfield.star_step_time = 0.0f;

    step_stars(starfield, 0.02f); // not more than 0.02 s: no step
    EXPECT_EQ(starfield.stars[0].depth, 500u);
    step_stars(starfield, 0.0201f);
    step_stars(starfield, 0.0201f); // the same frame time again: no second step
    for (const Case& c : cases)
        EXPECT_EQ(starfield.stars[c.index].depth, c.after) << c.index;
    EXPECT_EQ(starfield.star_step_time, 0.0201f);
}

TEST_F(Drawing, ObjectSlidesInFromTheLeftAndComesToRest)
{
    object.scene_mesh = create_mesh();
    ASSERT_NE(object.scene_mesh, nullptr);
    object.object_sliding = true;
    Mesh& mesh = *object.scene_mesh;
    EXPECT_EQ(mesh.translation[0], 5.0f);
    EXPECT_EQ(mesh.index_count, 72);
    EXPECT_EQ(mesh.indices[71], 71);
    EXPECT_EQ(mesh.scale[1], 1.4f);

    struct Step {
        float time;
        float x_after;
        bool sliding_after;
    };
    const Step steps[] = {
        {1.0f, 3.5f, true},                        // the first frame's delta spans all of start-up
        {2.0f, 2.0f, true},   {2.5f, 1.25f, true}, // the frame that overshoots shows it
        {2.51f, 1.4f, false}, {3.0f, 1.4f, false},
    };
    frame_clock = {0.0f, 0.0f};
    for (const Step& step : steps) {
        frame_clock.delta = step.time - frame_clock.time;
        frame_clock.time = step.time;
        step_object(object, frame_clock);
        EXPECT_EQ(mesh.translation[0], step.x_after) << step.time;
        EXPECT_EQ(object.object_sliding, step.sliding_after) << step.time;
    }

    // At rest it tumbles left of the centre: lit red and white there, nothing on the right.
    frame_clock = {0.0f, 0.0f};
    clear_picture();
    set_3d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
    gluLookAt(0, 0, -4, 0, 0, 0, 0, 1, 0);
    step_object(object, frame_clock);
    draw_object();
    EXPECT_EQ(mesh.rotation[0], 0.0f);
    EXPECT_EQ(mesh.rotation[1], 0.0f);
    EXPECT_EQ(mesh.rotation[2], 180.0f);
    Picture picture = read_picture();
    int left_lit = 0, right_lit = 0, reddish = 0;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 1024; x++) {
            Pixel p = picture.at(x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0) continue;
            (x < 512 ? left_lit : right_lit)++;
            if (p.r > 2 * p.g + 20) reddish++;
        }
    EXPECT_GT(left_lit, 20000);
    EXPECT_EQ(right_lit, 0);
    EXPECT_GT(reddish, 2000);
    EXPECT_NE(picture.at(279, 384), (Pixel{0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE) && glIsEnabled(GL_DEPTH_TEST));
}
