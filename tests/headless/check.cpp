// Checks for the headless tests: what a viewer would see on a screenshot of the intro's window,
// and whether a recording of the sound server holds a rendering sample for sample.
// The pages, the logo, the title and the times are those of the release the program is built
// with, as the intro is.
//   intro-headless-check page SHOT.png FONT.bmp PAGE [AT_LEAST_TYPED]
//   intro-headless-check logo SHOT.png
//   intro-headless-check stars|object|scroller|no-scroller SHOT.png
//   intro-headless-check sound RECORDING.f32 REFERENCE.f32 SECONDS
//   intro-headless-check resumed RECORDING.f32 REFERENCE.f32 SECONDS MAX_SKIP_SECONDS
//   intro-headless-check enlarged BIG.png SHOT.png K
//   intro-headless-check title
//   intro-headless-check times FPS
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/release.h"
#include "scene/scene.h"
#include "timeline/timeline.h"

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first
    const uint8_t* at(int x, int y) const
    {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    3];
    }
};

bool load_image(const char* path, Image& image)
{
    int channels = 0;
    uint8_t* pixels = stbi_load(path, &image.width, &image.height, &channels, 3);
    if (pixels == nullptr) {
        std::fprintf(stderr, "cannot read the image %s\n", path);
        return false;
    }
    image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return true;
}

// The release's logo, decoded as the intro decodes it.
bool load_release_logo(Image& image)
{
    int channels = 0;
    uint8_t* pixels = stbi_load_from_memory(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE),
                                            &image.width, &image.height, &channels, 3);
    if (pixels == nullptr) {
        std::fprintf(stderr, "cannot decode the release's logo\n");
        return false;
    }
    image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return true;
}

bool lit(const uint8_t* p)
{
    // A page glyph is drawn white; no star between the text lines comes this close to white.
    return p[0] >= 245 && p[1] >= 245 && p[2] >= 245;
}

bool coloured(const uint8_t* p)
{
    int high = std::max(p[0], std::max(p[1], p[2]));
    int low = std::min(p[0], std::min(p[1], p[2]));
    return high - low > 24;
}

struct PageCase {
    const char* name;
    const char* text;
};

// The pages by the names the scripts give them, in the order of the scenes.
const PageCase PAGES[SCENE_COUNT] = {
    {"welcome", RELEASE_PAGES[SCENE_OPENING]},      {"presents", RELEASE_PAGES[SCENE_PRESENTS]},
    {"release", RELEASE_PAGES[SCENE_RELEASE_INFO]}, {"credits", RELEASE_PAGES[SCENE_CREDITS]},
    {"greetings", RELEASE_PAGES[SCENE_GREETINGS]},  {"closing", RELEASE_PAGES[SCENE_CLOSING]},
};

// Where a page's block lies on screen, as every release lays it out: centred on x 768 by its
// widest line, and on the picture's middle by its lines' advances, at 16 x 36 pixels a cell.
// A line that ends in a newline counts one character more than it shows.
struct Origin {
    int x;
    int y;
};

Origin page_origin(const char* text)
{
    int widest = 0, column = 0, newlines = 0;
    for (const char* p = text; *p != 0; p++) {
        column++;
        widest = std::max(widest, column);
        if (*p == '\n') {
            newlines++;
            column = 0;
        }
    }
    return {768 - 8 * widest, (768 - 36 * newlines) / 2};
}

// The page's cells, spaces included, in typing order: a typed cell shows the font's cell at
// twice its size, a cell not yet typed shows nothing. At least min_typed cells must be typed.
int check_page(const Image& shot, const Image& font, const PageCase& page, int min_typed)
{
    int cells = 0, typed = -1, stray = 0, pen_x = 0, pen_y = 0;
    const Origin origin = page_origin(page.text);
    for (const char* p = page.text; *p != 0; p++) {
        if (*p == '\n') {
            pen_x = 0;
            pen_y += 36;
            continue;
        }
        uint8_t code = static_cast<uint8_t>(*p);
        int x = origin.x + pen_x, y = origin.y + pen_y;
        int unlike_font = 0, lit_pixels = 0;
        for (int dy = 0; dy < 32; dy++)
            for (int dx = 0; dx < 16; dx++) {
                bool in_font =
                    font.at(8 * (code % 32) + dx / 2, 16 * (code / 32) + dy / 2)[0] > 127;
                bool seen = lit(shot.at(x + dx, y + dy));
                unlike_font += in_font != seen ? 1 : 0;
                lit_pixels += seen ? 1 : 0;
            }
        if (typed < 0 && unlike_font > 0) {
            typed = cells;
            std::fprintf(stderr, "page %s: cell %d '%c' at %d,%d has %d pixels unlike the font\n",
                         page.name, cells, *p, x, y, unlike_font);
        }
        if (typed >= 0 && lit_pixels > 0) stray++;
        cells++;
        pen_x += 16;
    }
    if (typed < 0) typed = cells;
    if (min_typed < 0) min_typed = cells;
    std::printf("page %s: %d of %d cells typed as the font draws them, %d untyped cells lit\n",
                page.name, typed, cells, stray);
    return typed >= min_typed && stray == 0 ? 0 : 1;
}

// The logo at twice its size, its top-left corner at 210, 15.36. Stars may brighten a few
// of its pixels; nothing may darken one.
int check_logo(const Image& shot, const Image& logo)
{
    int logo_lit = 0, brighter = 0, darker = 0;
    for (int y = 15; y <= 142; y++)
        for (int x = 210; x < 814; x++) {
            int row = static_cast<int>((static_cast<float>(y) + 0.5f - 15.36f) / 2.0f);
            const uint8_t* expected = logo.at((x - 210) / 2, row);
            const uint8_t* seen = shot.at(x, y);
            if (expected[0] | expected[1] | expected[2]) logo_lit++;
            if (std::memcmp(expected, seen, 3) == 0) continue;
            bool any_darker =
                seen[0] < expected[0] || seen[1] < expected[1] || seen[2] < expected[2];
            (any_darker ? darker : brighter)++;
        }
    std::printf("logo: %d lit pixels, %d brightened, %d darkened\n", logo_lit, brighter, darker);
    // make-release refuses a logo without a lit pixel, so one is always there to be seen.
    return logo_lit > 0 && darker == 0 && brighter < 604 * 128 / 30 ? 0 : 1;
}

// Grey points between the logo and the page, where nothing else is drawn.
int check_stars(const Image& shot)
{
    int points = 0;
    for (int y = 146; y < 190; y++)
        for (int x = 0; x < 1024; x++) {
            const uint8_t* p = shot.at(x, y);
            if (p[0] > 0 && p[0] == p[1] && p[1] == p[2]) points++;
        }
    std::printf("stars: %d grey pixels between logo and page\n", points);
    return points >= 40 ? 0 : 1;
}

// The object rests left of the centre: lit red there, no red on the right above the scroller.
int check_object(const Image& shot)
{
    int red_left = 0, red_right = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 1024; x++) {
            const uint8_t* p = shot.at(x, y);
            if (p[0] > 2 * p[1] + 40) (x < 512 ? red_left : red_right)++;
        }
    std::printf("object: %d red pixels left of the centre, %d right of it\n", red_left, red_right);
    return red_left > 5000 && red_right == 0 ? 0 : 1;
}

int coloured_in_scroller_band(const Image& shot)
{
    int count = 0;
    for (int y = 610; y < 768; y++)
        for (int x = 0; x < 1024; x++)
            count += coloured(shot.at(x, y)) ? 1 : 0;
    return count;
}

std::vector<float> read_floats(const char* path)
{
    std::vector<float> samples;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return samples;
    float buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, sizeof(float), 4096, file)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    std::fclose(file);
    samples.resize(samples.size() / 2 * 2); // whole frames only
    return samples;
}

size_t first_sounding_frame(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i] != 0.0f) return i / 2;
    return samples.size() / 2;
}

// The recording must hold the reference from its first frame on, bit for bit and without a gap.
int check_sound(const char* recording_path, const char* reference_path, double seconds)
{
    std::vector<float> recording = read_floats(recording_path);
    std::vector<float> reference = read_floats(reference_path);
    size_t frames = static_cast<size_t>(seconds * 48000.0);
    if (reference.size() / 2 < frames) {
        std::fprintf(stderr, "the reference holds only %zu frames\n", reference.size() / 2);
        return 1;
    }
    size_t heard = first_sounding_frame(recording);
    size_t rendered = first_sounding_frame(reference);
    if (rendered >= frames || heard < rendered) {
        std::fprintf(stderr, "no sound to line up: first sound at %zu recorded, %zu rendered\n",
                     heard, rendered);
        return 1;
    }
    size_t start = heard - rendered;
    if (recording.size() / 2 < start + frames) {
        std::fprintf(stderr, "the recording ends %zu frames after the music began, before %zu\n",
                     recording.size() / 2 - start, frames);
        return 1;
    }
    size_t differing = 0, first_difference = 0;
    for (size_t i = 0; i < frames * 2; i++) {
        if (std::memcmp(&recording[start * 2 + i], &reference[i], sizeof(float)) == 0) continue;
        if (differing++ == 0) first_difference = i / 2;
    }
    if (differing > 0) {
        std::fprintf(stderr, "%zu of %zu samples differ, the first at frame %zu (%.3f s)\n",
                     differing, frames * 2, first_difference, first_difference / 48000.0);
        return 1;
    }
    std::printf("sound: %zu frames (%.1f s) match sample for sample, from frame %zu of the "
                "recording\n",
                frames, seconds, start);
    return 0;
}

bool same_frames(const std::vector<float>& a, size_t a_frame, const std::vector<float>& b,
                 size_t b_frame, size_t frames)
{
    return std::memcmp(&a[a_frame * 2], &b[b_frame * 2], frames * 2 * sizeof(float)) == 0;
}

// The music broken off once and resumed: the recording holds the reference from its first
// frame on up to a point, then silence or nothing, then the reference again for SECONDS
// without a gap, from a frame at most MAX_SKIP seconds after the point where it broke off.
int check_resumed(const char* recording_path, const char* reference_path, double seconds,
                  double max_skip)
{
    std::vector<float> recording = read_floats(recording_path);
    std::vector<float> reference = read_floats(reference_path);
    const size_t recorded = recording.size() / 2, rendered = reference.size() / 2;
    size_t heard = first_sounding_frame(recording), begun = first_sounding_frame(reference);
    if (heard >= recorded || begun >= rendered) {
        std::fprintf(stderr, "no sound in the recording or the reference\n");
        return 1;
    }
    size_t before = 0; // frames that played as rendered before the break
    while (heard + before < recorded && begun + before < rendered &&
           same_frames(recording, heard + before, reference, begun + before, 1))
        before++;
    const size_t broke_off = begun + before;
    size_t again = heard + before;
    while (again < recorded && recording[again * 2] == 0.0f && recording[again * 2 + 1] == 0.0f)
        again++;
    // A window this long of bit-exact floats occurs once in a piece of music.
    const size_t window = 256, frames = static_cast<size_t>(seconds * 48000.0);
    if (before == 0 || again + frames > recorded) {
        std::fprintf(stderr, "%zu frames played before the break; %zu recorded after it, not %zu\n",
                     before, recorded > again ? recorded - again : 0, frames);
        return 1;
    }
    size_t resumed = 0;
    while (resumed + frames <= rendered &&
           !same_frames(recording, again, reference, resumed, window))
        resumed++;
    if (resumed + frames > rendered) {
        std::fprintf(stderr,
                     "the sound after the break (recording frame %zu) is nowhere in the "
                     "reference\n",
                     again);
        return 1;
    }
    std::printf("resumed: %.3f s played, then from %.3f s of the music on, %.3f s after it broke "
                "off\n",
                before / 48000.0, resumed / 48000.0,
                (static_cast<double>(resumed) - static_cast<double>(broke_off)) / 48000.0);
    for (size_t i = 0; i < frames; i++)
        if (!same_frames(recording, again + i, reference, resumed + i, 1)) {
            std::fprintf(stderr, "after the break the music differs at %.3f s\n", i / 48000.0);
            return 1;
        }
    const double skip = (static_cast<double>(resumed) - static_cast<double>(broke_off)) / 48000.0;
    if (skip > max_skip || skip < -max_skip) {
        std::fprintf(stderr, "the music resumed %.3f s from where it broke off, beyond %.3f s\n",
                     skip, max_skip);
        return 1;
    }
    return 0;
}

// Every pixel of the shot as a K x K block of the big picture, and nothing else in it.
int check_enlarged(const Image& big, const Image& shot, int k)
{
    if (k < 1 || big.width != shot.width * k || big.height != shot.height * k) {
        std::fprintf(stderr, "the picture is %dx%d, not %d times %dx%d\n", big.width, big.height, k,
                     shot.width, shot.height);
        return 1;
    }
    size_t differing = 0;
    for (int y = 0; y < big.height; y++)
        for (int x = 0; x < big.width; x++)
            differing += std::memcmp(big.at(x, y), shot.at(x / k, y / k), 3) != 0 ? 1 : 0;
    std::printf("enlarged: %zu of %d pixels differ from the shot's\n", differing,
                big.width * big.height);
    return differing == 0 ? 0 : 1;
}

// When each page of the music's first pass (and the closing of its second) is asked for, when
// it is whole and when the next is asked for, in seconds on the release's timeline at a frame
// rate: "NAME BEGINS WHOLE NEXT" a line, the pages by the names the checks give them.
int print_times(uint32_t fps)
{
    uint32_t lengths[SCENE_COUNT];
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        lengths[scene] = static_cast<uint32_t>(std::strlen(PAGES[scene].text));
    Timeline timeline;
    std::string error = build_timeline(RELEASE_MODULE, RELEASE_MODULE_SIZE, lengths,
                                       RELEASE_SCHEDULE, fps, timeline);
    if (!error.empty()) {
        std::fprintf(stderr, "the release's music does not load: %s\n", error.c_str());
        return 1;
    }
    bool printed[SCENE_COUNT] = {};
    for (const TimelineScene& entry : timeline.scenes) {
        if (printed[entry.scene] || !entry.typed_out || !entry.replaced) continue;
        printed[entry.scene] = true;
        std::printf("%s %.3f %.3f %.3f\n", PAGES[entry.scene].name,
                    static_cast<double>(frame_time(entry.first_frame, fps)),
                    static_cast<double>(frame_time(entry.typed_frame, fps)),
                    static_cast<double>(frame_time(entry.next_frame, fps)));
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: intro-headless-check page SHOT FONT PAGE [AT_LEAST] | logo SHOT | "
                         "stars|object|scroller|no-scroller SHOT | sound RECORDING REFERENCE "
                         "SECONDS | resumed RECORDING REFERENCE SECONDS MAX_SKIP | enlarged BIG "
                         "SHOT K | title | times FPS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "title") {
        std::printf("%s\n", WINDOW_TITLE);
        return 0;
    }
    if (argc < 3) return usage();
    std::string what = argv[1];
    if (what == "times" && argc == 3) {
        int fps = std::atoi(argv[2]);
        return fps > 0 ? print_times(static_cast<uint32_t>(fps)) : usage();
    }
    if (what == "sound")
        return argc == 5 ? check_sound(argv[2], argv[3], std::atof(argv[4])) : usage();
    if (what == "resumed")
        return argc == 6 ? check_resumed(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]))
                         : usage();

    if (what == "enlarged") {
        Image big, shot;
        if (argc != 5) return usage();
        if (!load_image(argv[2], big) || !load_image(argv[3], shot)) return 1;
        return check_enlarged(big, shot, std::atoi(argv[4]));
    }

    Image shot;
    if (!load_image(argv[2], shot)) return 1;
    if (shot.width != 1024 || shot.height != 768) {
        std::fprintf(stderr, "the screenshot is %dx%d, not 1024x768\n", shot.width, shot.height);
        return 1;
    }
    if (what == "page" && (argc == 5 || argc == 6)) {
        Image font;
        if (!load_image(argv[3], font)) return 1;
        int min_typed = argc == 6 ? std::atoi(argv[5]) : -1;
        for (const PageCase& page : PAGES)
            if (page.name == std::string(argv[4])) return check_page(shot, font, page, min_typed);
        return usage();
    }
    if (what == "logo" && argc == 3) {
        Image logo;
        return load_release_logo(logo) ? check_logo(shot, logo) : 1;
    }
    if (what == "stars") return check_stars(shot);
    if (what == "object") return check_object(shot);
    int count = coloured_in_scroller_band(shot);
    std::printf("scroller band: %d coloured pixels\n", count);
    if (what == "scroller") return count > 500 ? 0 : 1;
    if (what == "no-scroller") return count == 0 ? 0 : 1;
    return usage();
}
