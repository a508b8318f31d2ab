// The music against the scene schedule, on the release's timeline at 60 frames a second: each
// page must be shown, and typed out before the next page is asked for, and the music must
// sound. A page that is whole for only a moment is worth a warning. The timeline is printed
// apart from its judgement, with the verdict of each row.
#include <algorithm>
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

uint32_t page_length(const Release& release, Scene scene)
{
    return static_cast<uint32_t>(block_text(release.pages[scene]).size());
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

// How long the music plays before it repeats without going back to an earlier order position,
// as a song of one position does: the output frames from a tick that reads a row before the
// one it read last in the same position to the next such tick, or 0 when there are not two
// within the hour. (A pattern loop goes back a few rows as well; the song's own repeat is the
// likelier cause where the first pass never ends.)
uint64_t repeat_frames(const std::vector<uint8_t>& module)
{
    LoadResult loaded = load_player(module.data(), module.size());
    if (loaded.player == nullptr) return 0;
    Player& player = *loaded.player;
    start_playback(player);
    const uint64_t limit = uint64_t{LONGEST_PASS_SECONDS} * PLAYBACK_RATE;
    // From one going back to the next: the song's period, whatever the first rows hold.
    uint64_t first = 0, found = 0;
    bool started = false, seen = false;
    uint16_t position = 0;
    uint8_t row = 0;
    for (uint64_t frame = 0; frame < limit && found == 0; frame++) {
        if (!advance_timing(player)) continue;
        const uint16_t now = load_order_position(player);
        if (started && now == position && player.current_row < row) {
            if (seen) found = frame - first;
            seen = true;
            first = frame;
        }
        started = true;
        position = now;
        row = player.current_row;
    }
    free_player(loaded.player);
    return found;
}

// The order position the music reaches for a scene, and why it never came, with what would
// show it. A song that runs on past the hour the timeline follows it may reach it later.
std::string never_shown(const SceneSchedule& schedule, Scene scene, bool presents_shown,
                        const Timeline& timeline, uint64_t repeat)
{
    const bool cut_at_an_hour = timeline.pass_frames[0] == 0;
    const std::string repeats =
        repeat == 0 ? "" : ", and repeats every " + seconds_text(seconds(repeat, PLAYBACK_RATE));
    const std::string song = "the music has " + std::to_string(timeline.song_length) +
                             " order position" + (timeline.song_length == 1 ? "" : "s") + repeats;
    switch (scene) {
    case SCENE_OPENING: break;
    case SCENE_CLOSING:
        if (cut_at_an_hour)
            return repeat != 0 ? song + " without going back to an earlier position: the closing "
                                        "page needs music that goes back to one after the "
                                        "presents page's"
                               : "the first pass does not end within " +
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
        if (cut_at_an_hour && repeat != 0)
            return song + " without reaching " + position +
                   ": begin the page at a position the music reaches, or give it music of more "
                   "positions";
        if (cut_at_an_hour)
            return "the music reaches " + position + " only after " +
                   std::to_string(LONGEST_PASS_SECONDS / 3600) +
                   " h, if at all, and the timeline follows it no longer";
        return "the music never reaches " + position;
    }
    }
    return "";
}

// Whether a timeline passes the timing: every scene shown, and every page typed out before the
// next one is asked for.
bool timing_passes(const Timeline& timeline)
{
    bool shown[SCENE_COUNT] = {};
    for (const TimelineScene& entry : timeline.scenes) {
        if (entry.replaced && !entry.typed_out) return false;
        shown[entry.scene] = true;
    }
    return std::all_of(std::begin(shown), std::end(shown), [](bool s) { return s; });
}

// Whether the timeline of the release with `scene` beginning at `order` alone passes the timing.
bool passes_with(const Release& release, const std::vector<uint8_t>& module, uint32_t fps,
                 Scene scene, uint32_t order)
{
    uint32_t page_lengths[SCENE_COUNT];
    for (int s = 0; s < SCENE_COUNT; s++)
        page_lengths[s] = page_length(release, static_cast<Scene>(s));
    SceneSchedule schedule = {};
    for (uint32_t i = 0; i < release.schedule.count; i++) {
        const SceneSwitch& entry = release.schedule.switches[i];
        if (entry.scene == scene) continue;
        if (entry.order == order) return false; // another page's position
        schedule.switches[schedule.count++] = entry;
    }
    schedule.switches[schedule.count++] = {static_cast<uint8_t>(order), scene};
    Timeline trial;
    return build_timeline(module.data(), module.size(), page_lengths, schedule, fps, trial)
               .empty() &&
           timing_passes(trial);
}

// The first of a few positions from..to (before `to`) where `scene` beginning there passes the
// timing, or -1.
int passing_position(const Release& release, const std::vector<uint8_t>& module, uint32_t fps,
                     Scene scene, uint32_t from, uint32_t to)
{
    constexpr int TRIES = 4;
    int tried = 0;
    for (uint32_t order = from; order < to && order < 256 && tried < TRIES; order++) {
        bool taken = false;
        for (uint32_t i = 0; i < release.schedule.count; i++)
            taken = taken || (release.schedule.switches[i].scene != scene &&
                              release.schedule.switches[i].order == order);
        if (taken) continue;
        tried++;
        if (passes_with(release, module, fps, scene, order)) return static_cast<int>(order);
    }
    return -1;
}

// Where a page begins, when it has one position.
int begins_at(const SceneSchedule& schedule, Scene scene)
{
    for (uint32_t i = 0; i < schedule.count; i++)
        if (schedule.switches[i].scene == scene) return schedule.switches[i].order;
    return -1;
}

// A later position for the page after `scene` in the order the music shows them, that gives
// `scene` the time it needs and keeps the order; -1 when none of the first few does.
int later_position(const Release& release, const std::vector<uint8_t>& module,
                   const Timeline& timeline, Scene next)
{
    constexpr Scene RISING[] = {SCENE_PRESENTS, SCENE_RELEASE_INFO, SCENE_CREDITS, SCENE_GREETINGS};
    for (size_t i = 0; i < std::size(RISING); i++) {
        if (RISING[i] != next) continue;
        const int now = begins_at(release.schedule, next);
        const int after =
            i + 1 < std::size(RISING) ? begins_at(release.schedule, RISING[i + 1]) : 256;
        if (now < 0 || after < 0) return -1;
        return passing_position(
            release, module, timeline.fps, next, static_cast<uint32_t>(now) + 1,
            std::min<uint32_t>(static_cast<uint32_t>(after), timeline.song_length));
    }
    return -1;
}

Verdict judge(Release& release, const std::vector<uint8_t>& module, const Timeline& timeline,
              size_t index)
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
        // The longest text of this page that would type out in the time it has.
        const uint64_t has = entry.next_frame - entry.first_frame;
        uint32_t fits = 0;
        for (uint32_t low = 1, high = page_length(release, entry.scene); low <= high;) {
            const uint32_t middle = low + (high - low) / 2;
            if (page_type_out_frames(entry.scene, middle, entry.first_frame, fps) < has) {
                fits = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        const int later = later_position(release, module, timeline, next);
        const std::string position =
            later >= 0 ? "\"page " + std::string(SCENE_PAGE_NAMES[next]) + " at " +
                             std::to_string(later) + "\" would give it the time"
                       : "so would a later order position for " + page_name(next);
        const std::string fix = fits == 0 ? ": " + position
                                          : ": it would type out with at most " +
                                                std::to_string(fits) + " characters (it has " +
                                                std::to_string(page_length(release, entry.scene)) +
                                                ", each line's end counting as one); " + position;
        add_problem(release, page_position(release, entry.scene),
                    shown + " needs " +
                        (endless ? "more than " + std::to_string(LONGEST_PASS_SECONDS / 3600) + " h"
                                 : seconds_text(seconds(entry.type_out_frames, fps))) +
                        " to type out at " + std::to_string(fps) + " frames a second, but has " +
                        seconds_text(seconds(has, fps)) + until + fix);
        return Verdict::TOO_SHORT;
    }
    double whole = seconds(entry.next_frame - entry.typed_frame, fps);
    if (whole >= READING_SECONDS) return Verdict::GOOD;
    add_warning(release, page_position(release, entry.scene),
                shown + " is whole for only " + seconds_text(whole) + until +
                    ": little time to read it");
    return Verdict::LITTLE_TIME;
}

void print_passes(const Timeline& timeline, uint64_t repeat)
{
    for (int pass = 0; pass < 2; pass++) {
        const char* which = pass == 0 ? "The first pass" : "The second pass";
        if (timeline.pass_frames[pass] == 0 && pass == 0 && repeat != 0) {
            std::printf("The music repeats every %s without going back to an earlier order "
                        "position: it has %u.\n",
                        seconds_text(seconds(repeat, PLAYBACK_RATE)).c_str(), timeline.song_length);
            return;
        }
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

std::vector<Verdict> judge_timeline(Release& release, const std::vector<uint8_t>& module,
                                    const Timeline& timeline)
{
    const uint64_t repeat = timeline.pass_frames[0] == 0 ? repeat_frames(module) : 0;
    std::vector<Verdict> verdicts;
    bool shown[SCENE_COUNT] = {};
    for (size_t i = 0; i < timeline.scenes.size(); i++) {
        shown[timeline.scenes[i].scene] = true;
        verdicts.push_back(judge(release, module, timeline, i));
        warn_long_showing(release, timeline, i);
    }
    for (int scene = 0; scene < SCENE_COUNT; scene++) {
        if (shown[scene]) continue;
        std::string why = never_shown(release.schedule, static_cast<Scene>(scene),
                                      shown[SCENE_PRESENTS], timeline, repeat);
        if (scene == SCENE_CLOSING && shown[SCENE_PRESENTS] && timeline.pass_frames[0] == 0 &&
            repeat != 0) {
            // A song that stays in its last positions: the closing page may begin at one of them.
            const int after = begins_at(release.schedule, SCENE_GREETINGS);
            const int order =
                after < 0
                    ? -1
                    : passing_position(release, module, timeline.fps, SCENE_CLOSING,
                                       static_cast<uint32_t>(after) + 1, timeline.song_length);
            if (order >= 0)
                why += "; \"page closing at " + std::to_string(order) +
                       "\" would show it once the music reaches that position";
        }
        if (scene == SCENE_CLOSING && shown[SCENE_PRESENTS] && timeline.pass_frames[0] != 0) {
            const int order = passing_position(release, module, timeline.fps, SCENE_CLOSING,
                                               timeline.pass_end_to[0], timeline.song_length);
            if (order >= 0)
                why += "; its later passes reach position " + std::to_string(order) +
                       ", where \"page closing at " + std::to_string(order) + "\" would show it";
            else
                why += "; its later passes begin at position " +
                       std::to_string(timeline.pass_end_to[0]) +
                       ", and no position from there on shows the closing page whole: begin it "
                       "at a position the music reaches after page presents, and shorten it or "
                       "give it a longer one";
        }
        add_problem(release, page_position(release, static_cast<Scene>(scene)),
                    page_name(static_cast<Scene>(scene)) + " is never shown: " + why);
    }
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
    print_passes(timeline, timeline.pass_frames[0] == 0 ? repeat_frames(module) : 0);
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
