// Where the pages begin: the order positions that the pages' headings give, the others where
// they begin by default. The music shows the pages in one order, so their positions must rise
// in it; a page held for minutes by a long song is worth a warning.
#include <cstdio>

#include "make_release.h"

namespace {

// A page shown longer than this is likely to bore: the next page could begin earlier.
constexpr double LONGEST_SHOWING_SECONDS = 60.0;

// The pages whose positions rise through a pass, in the order the music shows them.
constexpr Scene RISING[] = {SCENE_PRESENTS, SCENE_RELEASE_INFO, SCENE_CREDITS, SCENE_GREETINGS};

std::string page_name(Scene scene)
{
    return std::string("page ") + SCENE_PAGE_NAMES[scene];
}

SourcePosition where(const Release& release, Scene scene)
{
    const TextBlock& page = release.pages[scene];
    if (page.begins_given) return page.begins_at;
    return page.given ? SourcePosition{page.heading_line, 1} : SourcePosition{0, 0};
}

void add_switch(SceneSchedule& schedule, uint8_t order, Scene scene)
{
    if (schedule.count < MAX_SCENE_SWITCHES) schedule.switches[schedule.count++] = {order, scene};
}

} // namespace

void check_schedule(Release& release)
{
    SceneSchedule schedule = {};
    for (uint32_t i = 0; i < DEFAULT_SCHEDULE.count; i++) {
        const SceneSwitch& entry = DEFAULT_SCHEDULE.switches[i];
        const TextBlock& page = release.pages[entry.scene];
        if (page.begins_given) continue;
        add_switch(schedule, entry.order, entry.scene);
    }
    for (int scene = 0; scene < SCENE_COUNT; scene++) {
        const TextBlock& page = release.pages[scene];
        if (page.begins_given) add_switch(schedule, page.begins, static_cast<Scene>(scene));
    }
    release.schedule = schedule;

    // Where each page of the rising ones begins; each has exactly one position.
    auto begins = [&](Scene scene) {
        for (uint32_t i = 0; i < schedule.count; i++)
            if (schedule.switches[i].scene == scene) return schedule.switches[i].order;
        return uint8_t{0};
    };
    for (size_t i = 1; i < std::size(RISING); i++) {
        const Scene before = RISING[i - 1];
        const Scene scene = RISING[i];
        if (begins(scene) > begins(before)) continue;
        add_problem(release, where(release, scene),
                    page_name(scene) + " begins at order position " +
                        std::to_string(begins(scene)) + ", not after " + page_name(before) +
                        " (position " + std::to_string(begins(before)) +
                        "): the music shows presents, release-info, credits and greetings in "
                        "this order, each at a later position");
    }
    for (uint32_t i = 0; i < schedule.count; i++) {
        const SceneSwitch& closing = schedule.switches[i];
        if (closing.scene != SCENE_CLOSING) continue;
        for (const Scene scene : RISING)
            if (begins(scene) == closing.order)
                add_problem(release, where(release, SCENE_CLOSING),
                            page_name(SCENE_CLOSING) + " begins at order position " +
                                std::to_string(closing.order) + ", where " + page_name(scene) +
                                " begins: each page needs a position of its own");
    }
}

void warn_long_showing(Release& release, const Timeline& timeline, size_t index)
{
    const TimelineScene& entry = timeline.scenes[index];
    if (!entry.replaced) return;
    for (size_t i = 0; i < index; i++)
        if (timeline.scenes[i].scene == entry.scene) return; // said of its first showing
    const double shown = static_cast<double>(entry.next_frame - entry.first_frame) / timeline.fps;
    if (shown <= LONGEST_SHOWING_SECONDS) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", shown);
    const TextBlock& page = release.pages[entry.scene];
    add_warning(release, page.given ? SourcePosition{page.heading_line, 1} : SourcePosition{0, 0},
                page_name(entry.scene) + " (pass " + std::to_string(entry.pass) +
                    ") is shown for " + seconds + ", over a minute, before " +
                    page_name(entry.next_scene) + " replaces it: \"page " +
                    SCENE_PAGE_NAMES[entry.next_scene] +
                    " at POSITION\" can begin that page earlier");
}
