// The proof sheet: every scene of the release as a viewer sees it once its page has typed out,
// from one run of the intro, three pictures to a row: the welcome, presents and
// release-information pages above, the credits, greetings and closing pages below.
#include <algorithm>
#include <cstring>

#include "assets/release.h"
#include "intro_capture.h"
#include "scene/scene.h"
#include "timeline/timeline.h"

namespace {

constexpr uint32_t SHEET_COLUMNS = 3;
constexpr uint32_t SHEET_ROWS = (SCENE_COUNT + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
constexpr uint32_t SHEET_GAP = 16;          // pixels between the pictures
constexpr uint32_t GAP_PIXEL = 0x00404040u; // a dark grey, as read_picture lays out a pixel

// The frame of each scene's first showing on which its page is first whole. A rate so low
// that a page is asked to give way before it has typed out cannot make the sheet.
std::string find_shots(const Timeline& timeline, uint32_t fps, std::vector<uint64_t>& shots,
                       bool& rate_too_low)
{
    shots.assign(SCENE_COUNT, 0);
    bool found[SCENE_COUNT] = {};
    for (const TimelineScene& entry : timeline.scenes) {
        if (found[entry.scene]) continue;
        found[entry.scene] = true;
        if (entry.replaced && !entry.typed_out) {
            rate_too_low = true;
            return "--fps " + std::to_string(fps) + " is too low for a proof sheet: the page " +
                   SCENE_PAGE_NAMES[entry.scene] + " gives way before it has typed out";
        }
        shots[entry.scene] =
            entry.typed_out ? entry.typed_frame : entry.first_frame + entry.type_out_frames;
    }
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        if (!found[scene])
            return std::string("the built-in music never shows the page ") +
                   SCENE_PAGE_NAMES[scene];
    return "";
}

void place(std::vector<uint32_t>& sheet, uint32_t sheet_width, const std::vector<uint32_t>& picture,
           uint32_t width, uint32_t height, int scene)
{
    const uint32_t left = (scene % SHEET_COLUMNS) * (width + SHEET_GAP);
    const uint32_t top = (scene / SHEET_COLUMNS) * (height + SHEET_GAP);
    for (uint32_t y = 0; y < height; y++)
        std::copy_n(picture.data() + static_cast<size_t>(y) * width, width,
                    sheet.data() + static_cast<size_t>(top + y) * sheet_width + left);
}

} // namespace

std::string find_proof_sheet_shots(uint32_t fps, std::vector<uint64_t>& shots, bool& rate_too_low)
{
    rate_too_low = false;
    uint32_t page_lengths[SCENE_COUNT];
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        page_lengths[scene] = static_cast<uint32_t>(std::strlen(RELEASE_PAGES[scene]));
    Timeline timeline;
    std::string error = build_timeline(RELEASE_MODULE, RELEASE_MODULE_SIZE, page_lengths,
                                       RELEASE_SCHEDULE, fps, timeline);
    if (!error.empty()) return "the built-in module cannot be loaded: " + error;
    return find_shots(timeline, fps, shots, rate_too_low);
}

std::string capture_proof_sheet(const CaptureRequest& request, const std::vector<uint64_t>& shots)
{
    const uint32_t width = WINDOW_WIDTH * request.scale;
    const uint32_t height = WINDOW_HEIGHT * request.scale;
    const uint32_t sheet_width = SHEET_COLUMNS * width + (SHEET_COLUMNS - 1) * SHEET_GAP;
    const uint32_t sheet_height = SHEET_ROWS * height + (SHEET_ROWS - 1) * SHEET_GAP;
    std::vector<uint32_t> sheet(static_cast<size_t>(sheet_width) * sheet_height, GAP_PIXEL);
    std::vector<uint32_t> picture;
    const uint64_t last = *std::max_element(shots.begin(), shots.end());
    for (uint64_t n = 0; n <= last; n++) {
        if (interrupted_by != 0) return "interrupted";
        const bool shown = std::find(shots.begin(), shots.end(), n) != shots.end();
        if (shown)
            compose_offline_frame(n);
        else
            advance_offline_frame(n);
        show_progress(capture_progress, n + 1, last + 1);
        for (int scene = 0; shown && scene < SCENE_COUNT; scene++) {
            if (shots[scene] != n) continue;
            read_picture(request.scale, picture);
            place(sheet, sheet_width, picture, width, height, scene);
        }
    }
    std::string error = write_png(temporary_output_fd(), sheet, sheet_width, sheet_height);
    return error.empty() ? "" : "cannot write " + std::string(request.out_path) + ": " + error;
}
