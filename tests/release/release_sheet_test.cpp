// The intro built from the other release: make-release's timeline of its song agrees with
// what intro-render's trace says of the song, and the capture's proof sheet shows every page
// of that release typed out where the page layout puts it, under that release's logo.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unistd.h>

#include "assets/assets.h"
#include "release_fixture.h"
#include "support/scratch_test.h"

namespace {

class OtherRelease : public ScratchTest {
  protected:
};

struct Switch {
    std::string page;
    unsigned position;
    unsigned long long frame; // the output frame of the tick that reached the position
};

// The rows of make-release's timeline: pass, page, position, begins, music frame, ...
std::vector<Switch> timeline_rows(const std::string& out)
{
    std::vector<Switch> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        unsigned pass = 0, position = 0;
        char page[32];
        double begins = 0;
        unsigned long long frame = 0;
        if (std::sscanf(line.c_str(), "%u %31s %u %lf s %llu", &pass, page, &position, &begins,
                        &frame) == 5)
            rows.push_back({page, position, frame});
    }
    return rows;
}

struct TraceChange {
    unsigned long long frame;
    unsigned from;
    unsigned to;
};

// Where the trace's order position changes: each line is a tick, frame then position first.
std::vector<TraceChange> position_changes(const std::string& trace_path)
{
    std::vector<TraceChange> changes;
    FILE* trace = std::fopen(trace_path.c_str(), "r");
    if (trace == nullptr) return changes;
    unsigned long long frame;
    unsigned position, last = 0;
    char rest[4096];
    while (std::fscanf(trace, "%llu %u", &frame, &position) == 2) {
        if (position != last) changes.push_back({frame, last, position});
        last = position;
        if (std::fgets(rest, sizeof rest, trace) == nullptr) break;
    }
    std::fclose(trace);
    return changes;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const
    {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3];
    }
};

Image decoded(const uint8_t* bytes, size_t length)
{
    Image image;
    int channels = 0;
    uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(length), &image.width,
                                            &image.height, &channels, 3);
    if (pixels == nullptr) return image;
    image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return image;
}

bool white(const uint8_t* p)
{
    return p[0] >= 245 && p[1] >= 245 && p[2] >= 245; // a page glyph; no star is this bright
}

// Every cell of the page, spaces too, shows the font's cell at twice its size, its top-left
// corner at the block's origin plus 16 a column and 36 a line. Returns the cells that differ.
int cells_unlike_font(const Image& sheet, int left, int top, const Image& font,
                      const ShownPage& page)
{
    int unlike = 0, column = 0, line = 0;
    for (const char* p = page.text; *p != 0; p++) {
        if (*p == '\n') {
            line++;
            column = 0;
            continue;
        }
        auto code = static_cast<uint8_t>(*p);
        int x = left + page.origin_x + 16 * column, y = top + page.origin_y + 36 * line;
        int differing = 0;
        for (int dy = 0; dy < 32; dy++)
            for (int dx = 0; dx < 16; dx++) {
                bool in_font =
                    font.at(8 * (code % 32) + dx / 2, 16 * (code / 32) + dy / 2)[0] > 127;
                differing += in_font != white(sheet.at(x + dx, y + dy)) ? 1 : 0;
            }
        if (differing > 0) {
            ADD_FAILURE() << page.name << ": line " << line << " column " << column << " at " << x
                          << "," << y << ": " << differing << " pixels unlike the font";
            unlike++;
        }
        column++;
    }
    return unlike;
}

// The logo at twice its size at 210, 15.36: stars may brighten a few pixels, nothing darkens.
void expect_logo(const Image& sheet, int left, int top, const Image& logo, const char* name)
{
    int lit = 0, darker = 0;
    for (int y = 16; y <= 142; y++)
        for (int x = 210; x < 814; x++) {
            int row = static_cast<int>((static_cast<float>(y) + 0.5f - 15.36f) / 2.0f);
            const uint8_t* expected = logo.at((x - 210) / 2, row);
            const uint8_t* seen = sheet.at(left + x, top + y);
            lit += (expected[0] | expected[1] | expected[2]) != 0 ? 1 : 0;
            darker += seen[0] < expected[0] || seen[1] < expected[1] || seen[2] < expected[2];
        }
    EXPECT_GT(lit, 4000) << name;
    EXPECT_EQ(darker, 0) << name;
}

int coloured_in_scroller_band(const Image& sheet, int left, int top)
{
    int count = 0;
    for (int y = 620; y < 768; y++)
        for (int x = 0; x < 1024; x++) {
            const uint8_t* p = sheet.at(left + x, top + y);
            int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            count += high - low > 24 ? 1 : 0;
        }
    return count;
}

} // namespace

TEST_F(OtherRelease, TimelineSwitchesScenesWhereTheTraceChangesPosition)
{
    ToolRun timeline = run_tool(
        std::string("'") + MAKE_RELEASE_PATH + "' '" OTHER_RELEASE_DIR "/release.txt'", dir);
    ASSERT_EQ(timeline.status, 0) << timeline.err;
    ToolRun render = run_tool(std::string("'") + INTRO_RENDER_PATH +
                                  "' '" OTHER_RELEASE_DIR "/song.xm' --seconds 60 --trace '" +
                                  path("trace.tsv") + "'",
                              dir);
    ASSERT_EQ(render.status, 0) << render.err;
    std::vector<TraceChange> changes = position_changes(path("trace.tsv"));

    // The schedule read off the trace by hand: positions 2, 4, 6 and 8 ask for their pages,
    // and 0 or 1 for the closing page once 2 has started the scroller.
    std::vector<Switch> expected = {{"welcome", 0, 0}};
    bool scroller = false;
    for (const TraceChange& change : changes) {
        const char* page = change.to == 2               ? "presents"
                           : change.to == 4             ? "release-info"
                           : change.to == 6             ? "credits"
                           : change.to == 8             ? "greetings"
                           : change.to <= 1 && scroller ? "closing"
                                                        : nullptr;
        scroller = scroller || change.to == 2;
        if (page != nullptr && expected.back().page != page)
            expected.push_back({page, change.to, change.frame});
    }
    std::vector<Switch> rows = timeline_rows(timeline.out);
    ASSERT_EQ(rows.size(), 10u) << timeline.out; // two passes of five scenes
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(rows[i].page, expected[i].page);
        EXPECT_EQ(rows[i].position, expected[i].position);
        EXPECT_EQ(rows[i].frame, expected[i].frame);
    }

    // One pass lasts until the position first goes back.
    const TraceChange* back = nullptr;
    for (const TraceChange& change : changes)
        if (back == nullptr && change.to < change.from) back = &change;
    ASSERT_NE(back, nullptr);
    char pass[128];
    std::snprintf(pass, sizeof pass,
                  "The first pass of the music lasts %.2f s: position %u goes back to %u.",
                  static_cast<double>(back->frame) / 48000.0, back->from, back->to);
    EXPECT_NE(timeline.out.find(pass), std::string::npos) << timeline.out;
}

TEST_F(OtherRelease, ProofSheetShowsEveryPageTypedOutWhereTheLayoutPutsIt)
{
    ToolRun capture = run_tool(std::string("'") + OTHER_CAPTURE_PATH + "' --proof-sheet '" +
                                   path("sheet.png") + "' --fps 30",
                               dir);
    ASSERT_EQ(capture.status, 0) << capture.err;
    EXPECT_EQ(capture.out + capture.err, "");
    std::string png = read_text(path("sheet.png"));
    Image sheet = decoded(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_EQ(sheet.width, 3 * 1024 + 2 * 16);
    ASSERT_EQ(sheet.height, 2 * 768 + 16);
    Image font = decoded(FONT_BMP, FONT_BMP_SIZE);
    Bytes logo_bytes = other_logo();
    Image logo = decoded(logo_bytes.data(), logo_bytes.size());

    for (int scene = 0; scene < 6; scene++) {
        const ShownPage& page = OTHER_PAGES[scene];
        SCOPED_TRACE(page.name);
        int left = (scene % 3) * (1024 + 16), top = (scene / 3) * (768 + 16);
        EXPECT_EQ(cells_unlike_font(sheet, left, top, font, page), 0);
        expect_logo(sheet, left, top, logo, page.name);
        // The scroller starts with the presents page and runs from then on.
        int coloured = coloured_in_scroller_band(sheet, left, top);
        if (scene == 0) {
            EXPECT_EQ(coloured, 0);
        } else {
            EXPECT_GT(coloured, 500);
        }
    }
}
