// The music against the scene schedule, on the release's timeline at 60 frames a second: each
// page must be shown, and typed out before the next page is asked for, and the music must
// sound. A page that is whole for only a moment is worth a warning. The timeline is printed
// apart from its judgement, with the verdict of each row.
#include <cstdio>
#include <cstring>

#include "make_release.h"
#include "module/module.h"
#include "player/player.h"

namespace {

// The rate of most displays. At 30 frames a second a page types as fast, a step falling on
// every frame instead of every second one; faster displays type faster, up to 50 a second.
constexpr uint32_t REFERENCE_FPS = 60;
// A page that is whole for less than this before it fades can hardly be read.
constexpr double READING_SECONDS = 2.0;

double seconds(uint64_t frames, uint32_t rate)
{
    return static_cast<double>(frames) / rate;
}

std::string seconds_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

SourcePosition page_position(const Release& release, Scene scene)
{
    const TextBlock& page = release.pages[scene];
    return page.given ? SourcePosition{page.heading_line, 1} : SourcePosition{0, 0};
}

std::string page_name(Scene scene)
{
    return std::string("page ") + SCENE_PAGE_NAMES[scene];
}

// The positions the schedule gives a scene, as words: "0 or 1".
std::string positions_of(const SceneSchedule& schedule, Scene scene)
{
    std::string words;
    for (uint32_t i = 0; i < schedule.count; i++) {
        if (schedule.switches[i].scene != scene) continue;
        if (!words.empty()) words += " or ";
        words += std::to_string(schedule.switches[i].order);
    }
    return words;
}

// Which position the music must reach for a scene, and why it never came. A song that runs
// on past the hour the timeline follows it may reach the position later.
std::string never_shown(const SceneSchedule& schedule, Scene scene, bool presents_shown,
                        const Timeline& timeline)
{
    const bool cut_at_an_hour = timeline.pass_frames[0] == 0;
    switch (scene) {
    case SCENE_OPENING: break;
    case SCENE_CLOSING:
        if (cut_at_an_hour)
            return "the first pass does not end within " +
                   std::to_string(LONGEST_PASS_SECONDS / 3600) +
                   " h, the longest the timeline follows it";
        return presents_shown
                   ? "the music never goes back to order position " +
                         positions_of(schedule, SCENE_CLOSING) + " after it has reached position " +
                         positions_of(schedule, SCENE_PRESENTS)
                   : "it follows the scroller, which starts at order position " +
                         positions_of(schedule, SCENE_PRESENTS);
    case SCENE_COUNT: break;
    default: {
        std::string position = "order position " + positions_of(schedule, scene);
        if (cut_at_an_hour)
            return "the music reaches " + position + " only after " +
                   std::to_string(LONGEST_PASS_SECONDS / 3600) +
                   " h, if at all, and the timeline follows it no longer";
        return "the music never reaches " + position;
    }
    }
    return "";
}

Verdict judge(Release& release, const Timeline& timeline, size_t index)
{
    const TimelineScene& entry = timeline.scenes[index];
    if (!entry.replaced) return Verdict::GOOD;
    const uint32_t fps = timeline.fps;
    const Scene next = entry.next_scene;
    const std::string shown = page_name(entry.scene) + " (shown from " +
                              seconds_text(seconds(entry.first_frame, fps)) + ", pass " +
                              std::to_string(entry.pass) + ")";
    const std::string until = " before " + page_name(next) + " replaces it at " +
                              seconds_text(seconds(entry.next_frame, fps));
    if (!entry.typed_out) {
        // The timeline follows a page's typing for an hour at most.
        const bool endless = entry.type_out_frames >= uint64_t{LONGEST_PASS_SECONDS} * fps;
        add_problem(release, page_position(release, entry.scene),
                    shown + " needs " +
                        (endless ? "more than " + std::to_string(LONGEST_PASS_SECONDS / 3600) + " h"
                                 : seconds_text(seconds(entry.type_out_frames, fps))) +
                        " to type out at " + std::to_string(fps) + " frames a second, but has " +
                        seconds_text(seconds(entry.next_frame - entry.first_frame, fps)) + until);
        return Verdict::TOO_SHORT;
    }
    double whole = seconds(entry.next_frame - entry.typed_frame, fps);
    if (whole >= READING_SECONDS) return Verdict::GOOD;
    add_warning(release, page_position(release, entry.scene),
                shown + " is whole for only " + seconds_text(whole) + until +
                    ": little time to read it");
    return Verdict::LITTLE_TIME;
}

void print_passes(const Timeline& timeline)
{
    for (int pass = 0; pass < 2; pass++) {
        const char* which = pass == 0 ? "The first pass" : "The second pass";
        if (timeline.pass_frames[pass] == 0) {
            std::printf("%s of the music does not end within %llu s.\n", which,
                        static_cast<unsigned long long>(LONGEST_PASS_SECONDS));
            return;
        }
        std::printf("%s of the music lasts %s: position %u goes back to %u.\n", which,
                    seconds_text(seconds(timeline.pass_frames[pass], PLAYBACK_RATE)).c_str(),
                    timeline.pass_end_from[pass], timeline.pass_end_to[pass]);
    }
}

uint32_t page_length(const Release& release, Scene scene)
{
    return static_cast<uint32_t>(block_text(release.pages[scene]).size());
}

} // namespace

bool make_timeline(Release& release, const std::vector<uint8_t>& module, Timeline& timeline)
{
    uint32_t page_lengths[SCENE_COUNT];
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        page_lengths[scene] = page_length(release, static_cast<Scene>(scene));
    std::string refused = build_timeline(module.data(), module.size(), page_lengths,
                                         release.schedule, REFERENCE_FPS, timeline);
    if (refused.empty()) return true;
    add_problem(release, release.music.at,
                "the music " + release.music.value + " cannot be loaded: " + refused);
    return false;
}

std::vector<Verdict> judge_timeline(Release& release, const Timeline& timeline)
{
    std::vector<Verdict> verdicts;
    bool shown[SCENE_COUNT] = {};
    for (size_t i = 0; i < timeline.scenes.size(); i++) {
        shown[timeline.scenes[i].scene] = true;
        verdicts.push_back(judge(release, timeline, i));
        warn_long_showing(release, timeline, i);
    }
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        if (!shown[scene])
            add_problem(release, page_position(release, static_cast<Scene>(scene)),
                        page_name(static_cast<Scene>(scene)) + " is never shown: " +
                            never_shown(release.schedule, static_cast<Scene>(scene),
                                        shown[SCENE_PRESENTS], timeline));
    if (!timeline.audible)
        add_problem(release, release.music.at,
                    "the music " + release.music.value +
                        " is silent over its whole first pass: the intro would play nothing");
    return verdicts;
}

void print_timeline(const Release& release, const std::vector<uint8_t>& module,
                    const Timeline& timeline, const std::vector<Verdict>& verdicts)
{
    ModuleSize size{};
    size_module(module.data(), module.size(), size);
    std::printf("%s: music %s (%s, %u order positions), logo %s\n", release.path.c_str(),
                release.music.value.c_str(), format_name(static_cast<uint8_t>(size.format)),
                timeline.song_length, release.logo.value.c_str());
    std::printf("At %u frames a second a page types %u positions a second.\n", timeline.fps,
                page_steps_per_second(timeline.fps));
    std::printf("pass  page          position     begins  music frame  bytes  types out in  "
                "shown for\n");
    for (size_t i = 0; i < timeline.scenes.size(); i++) {
        const TimelineScene& entry = timeline.scenes[i];
        std::string shown_for =
            entry.replaced
                ? seconds_text(seconds(entry.next_frame - entry.first_frame, timeline.fps))
                : "-";
        std::printf(
            "%4u  %-12s  %8u  %9s  %11llu  %5u  %12s  %9s%s\n", entry.pass,
            SCENE_PAGE_NAMES[entry.scene], entry.order_position,
            seconds_text(seconds(entry.music_frame, PLAYBACK_RATE)).c_str(),
            static_cast<unsigned long long>(entry.music_frame), page_length(release, entry.scene),
            seconds_text(seconds(entry.type_out_frames, timeline.fps)).c_str(), shown_for.c_str(),
            verdicts[i] == Verdict::TOO_SHORT     ? "  too short to type out"
            : verdicts[i] == Verdict::LITTLE_TIME ? "  little time to read"
                                                  : "");
    }
    print_passes(timeline);
}

void check_music(Release& release, const std::vector<uint8_t>& module)
{
    uint64_t described = described_length(module.data(), module.size());
    if (described <= module.size()) return;
    add_problem(release, release.music.at,
                "the music " + release.music.value + " is cut short: its headers describe " +
                    std::to_string(described) + " bytes of patterns and samples, the file holds " +
                    std::to_string(module.size()));
}
