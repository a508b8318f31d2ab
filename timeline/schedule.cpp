// The intro's time: the scene schedule, the page's typing and fading steps and the clock of a
// capture. Everything here is arithmetic on plain records, so that the picture, the release
// checker and the drivers share it to the bit.
#include "schedule.h"

#include <cmath>
#include <cstring>

#include "layout.h"
#include "player/player.h"

namespace {

// The rule for a position a frame sees: the scene it names, if the scroller allows it.
ScheduleAction act_on(const SceneSchedule& schedule, uint8_t order, bool scroller_running)
{
    ScheduleAction action = {SCENE_NONE, false, false};
    Scene scene = scene_at_order(schedule, order);
    if (scene == SCENE_CLOSING && !scroller_running) return action;
    if (scene == SCENE_PRESENTS) action.start_scroller = !scroller_running;
    if (scene != SCENE_OPENING) action.page = scene;
    return action;
}

// The positions the music went through from `previous` to `order` (the previous one left
// out), as it plays on through the order list and back to the song's restart position. Each
// scheduled one acts as a frame that saw it would have. Where the walk never comes to
// `order` (the music jumped to a position off the song's loop), only `order` itself acts.
ScheduleAction walk_from(const SceneSchedule& schedule, uint8_t previous, uint8_t order,
                         bool scroller_running, const Player& song)
{
    ScheduleAction walked = {SCENE_NONE, false, true};
    uint16_t position = previous;
    for (uint32_t steps = 0; steps <= song.song_length; steps++) {
        position = next_order_position(song, position);
        ScheduleAction step = act_on(schedule, static_cast<uint8_t>(position), scroller_running);
        if (step.start_scroller) {
            walked.start_scroller = true;
            scroller_running = true;
        }
        if (step.page != SCENE_NONE) walked.page = step.page;
        if (static_cast<uint8_t>(position) == order) return walked;
    }
    ScheduleAction seen = act_on(schedule, order, scroller_running);
    seen.resumed = true;
    return seen;
}

bool step_due(const TextPageState& page, float time)
{
    return time - page.last_step > STEP_INTERVAL;
}

} // namespace

ScheduleAction schedule_action(const SceneSchedule& schedule, uint8_t scene_order,
                               uint8_t previous_scene_order, bool scroller_running, float seconds,
                               const Player* song)
{
    const bool resumed = seconds > PAUSE_SECONDS;
    if (scene_order == previous_scene_order) return {SCENE_NONE, false, resumed};
    if (!resumed || song == nullptr) {
        ScheduleAction seen = act_on(schedule, scene_order, scroller_running);
        seen.resumed = resumed;
        return seen;
    }
    return walk_from(schedule, previous_scene_order, scene_order, scroller_running, *song);
}

void layout_page(TextPageState& page, float time)
{
    page.shown_page = page.requested_page;
    page.page_length = static_cast<uint32_t>(std::strlen(page.shown_page));
    page.typed = 0;
    page.last_step = time;
    const PageMeasure measure = measure_page(page.shown_page, page.page_length);
    page.origin_x = page_origin_x(measure);
    page.origin_y = page_origin_y(measure);
}

bool fade_step(TextPageState& page, float time)
{
    if (!step_due(page, time) || page.requested_page == page.shown_page) return false;
    if (page.brightness <= 0.0f) {
        page.fade_start = 0.0f;
        page.brightness = 1.0f;
        return true;
    }
    if (page.fade_start == 0.0f) page.fade_start = time;
    page.last_step = time;
    page.brightness = std::cos(PAGE_FADE_RATE * (time - page.fade_start));
    return false;
}

void type_step(TextPageState& page, float time)
{
    if (!step_due(page, time) || page.typed == page.page_length) return;
    page.last_step = time;
    page.typed++;
}

uint32_t page_steps_per_second(uint32_t fps)
{
    uint64_t frames = 1;
    while (!(frame_time(frames, fps) - frame_time(0, fps) > STEP_INTERVAL))
        frames++;
    return static_cast<uint32_t>(fps / frames);
}

bool page_drawn_whole(const TextPageState& page)
{
    return page.shown_page == page.requested_page && page.brightness == 1.0f &&
           static_cast<uint64_t>(page.typed) + 1 >= page.page_length;
}

bool page_frame(TextPageState& page, float time, uint32_t* drawn_typed)
{
    if (fade_step(page, time)) layout_page(page, time);
    const bool whole = page_drawn_whole(page);
    if (drawn_typed != nullptr) *drawn_typed = page.typed;
    type_step(page, time);
    return whole;
}

void catch_up_page(TextPageState& page, float from, float to)
{
    if (page.requested_page == nullptr) return;
    const double start = from;
    for (uint64_t n = 1;; n++) {
        const auto time = static_cast<float>(start + static_cast<double>(n) / CATCH_UP_FPS);
        if (!(time < to)) return;
        page_frame(page, time);
    }
}

float frame_time(uint64_t frame, uint32_t fps)
{
    return static_cast<float>(static_cast<double>(frame) / fps);
}

uint64_t frame_at(double seconds, uint32_t fps)
{
    return static_cast<uint64_t>(std::floor(seconds * fps + 1e-6));
}

uint64_t music_frames_before(uint64_t frame, uint32_t fps)
{
    return frame * PLAYBACK_RATE / fps;
}

uint64_t frames_of_music(uint64_t music_frames, uint32_t fps)
{
    return music_frames * fps / PLAYBACK_RATE;
}
