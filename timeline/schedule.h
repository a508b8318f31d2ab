// The intro's time, in one place that needs no GL: which order position of the music asks for
// which scene, how a page types and fades from frame to frame, and the clock of a capture
// (the time of frame n, the music that lies before it). The picture draws by it, and the
// release checker's timeline, intro-capture and the browser page's driver call it, so that
// each of them finds the frames the picture shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "module/model.h"

// Step animations advance at most once per frame, and only after more than this many seconds.
constexpr float STEP_INTERVAL = 0.02f;
// A fading page's brightness is cos(PAGE_FADE_RATE * seconds since the fade began).
constexpr float PAGE_FADE_RATE = 4.0f;

// The scenes, each with its page; the opening shows from the first frame.
enum Scene : uint8_t {
    SCENE_OPENING,
    SCENE_PRESENTS,
    SCENE_RELEASE_INFO,
    SCENE_CREDITS,
    SCENE_GREETINGS,
    SCENE_CLOSING,
    SCENE_COUNT,
    SCENE_NONE = SCENE_COUNT,
};

// The name of each scene's page, as a release file and the timeline give it: the one table of
// the scenes' names. A release's pages (RELEASE_PAGES) are in the same order.
constexpr const char* SCENE_PAGE_NAMES[SCENE_COUNT] = {"welcome", "presents",  "release-info",
                                                       "credits", "greetings", "closing"};

// The scene whose page has that name, or SCENE_NONE.
constexpr Scene scene_named(std::string_view name)
{
    for (int scene = 0; scene < SCENE_COUNT; scene++)
        if (name == SCENE_PAGE_NAMES[scene]) return static_cast<Scene>(scene);
    return SCENE_NONE;
}

struct SceneSwitch {
    uint8_t order; // the low 8 bits of the music's order position
    Scene scene;
};

// The order positions that switch the scene when the music reaches them: a release sets them
// (the constant RELEASE_SCHEDULE), and nothing changes them at run time. The presents scene
// also starts the scroller, and the closing one comes only once the scroller runs.
constexpr uint32_t MAX_SCENE_SWITCHES = 8;
struct SceneSchedule {
    SceneSwitch switches[MAX_SCENE_SWITCHES];
    uint32_t count;
};

// What a release gives the step: the page of each scene (SCENE_COUNT of them, in the order of
// Scene), the scroll message and where in the music each page begins.
struct IntroScript {
    const char* const* pages;
    const char* scroll_message;
    const SceneSchedule* schedule;
};

// Where each page begins unless the release says otherwise.
constexpr SceneSchedule DEFAULT_SCHEDULE = {
    {{0, SCENE_CLOSING},
     {1, SCENE_CLOSING},
     {2, SCENE_PRESENTS},
     {4, SCENE_RELEASE_INFO},
     {6, SCENE_CREDITS},
     {8, SCENE_GREETINGS}},
    6,
};

constexpr Scene scene_at_order(const SceneSchedule& schedule, uint8_t order)
{
    for (uint32_t i = 0; i < schedule.count && i < MAX_SCENE_SWITCHES; i++)
        if (schedule.switches[i].order == order) return schedule.switches[i].scene;
    return SCENE_NONE;
}

// The schedule.

// What one frame's read of the music's position asks of the picture.
struct ScheduleAction {
    Scene page;          // the scene whose page is asked for; SCENE_NONE: the request stays
    bool start_scroller; // the scroller starts on this frame
    bool resumed;        // the frame follows a pause: the page is asked for as of its start
};

// Frames further apart than this are a pause (a hidden page, a stopped process, a blocked
// display), not a picture running slowly: no display, and no capture, draws fewer than one
// frame a second.
constexpr float PAUSE_SECONDS = 1.0f;

// The schedule of a frame that reads `scene_order` after `previous_scene_order`, `seconds`
// after the frame before it. A frame that sees a change acts on the position it sees. One
// that follows a pause acts as the frames it missed would have: on every scheduled position
// the music passed, playing on from the previous position through `song`'s order list, so
// that it asks for the page of the last of them and starts the scroller if the presents
// position was among them. Without a song only the position seen acts.
ScheduleAction schedule_action(const SceneSchedule& schedule, uint8_t scene_order,
                               uint8_t previous_scene_order, bool scroller_running, float seconds,
                               const Player* song);

// The text page.

struct TextPageState {
    const char* requested_page; // the page the schedule asks for; null until the first frame
    const char* shown_page;     // the page laid out and drawn
    uint32_t page_length;
    uint32_t typed; // the highest position drawn
    float origin_x;
    float origin_y;
    float last_step; // the frame time of the last typing step, fade step or layout
    float brightness;
    float fade_start; // 0 while no fade runs
};

// The layout: the requested page becomes the shown one, nothing of it typed, at `time`, its
// block centred as measure_page finds it.
void layout_page(TextPageState& page, float time);
// The step before the drawing, while another page is asked for: the shown page fades along a
// cosine, typing frozen. True when the fade is over and the requested page is to be laid out
// now; it then starts at full brightness.
bool fade_step(TextPageState& page, float time);
// The positions a page types a second at a frame rate, when frames come evenly: a step falls
// on the first frame more than STEP_INTERVAL after the last.
uint32_t page_steps_per_second(uint32_t fps);
// The step after the drawing: one position more, unless the page is whole.
void type_step(TextPageState& page, float time);
// Between the two steps: the requested page is drawn whole, at full brightness.
bool page_drawn_whole(const TextPageState& page);
// One frame of the page's steps without its drawing. Returns page_drawn_whole as the frame
// draws it; `drawn_typed`, when given, is the highest position the frame draws.
bool page_frame(TextPageState& page, float time, uint32_t* drawn_typed = nullptr);
// The frames a running picture draws between `from` and `to` (both left out), at
// CATCH_UP_FPS: a page asked for at the start of a pause fades and types on as if they had
// been drawn.
constexpr uint32_t CATCH_UP_FPS = 60;
void catch_up_page(TextPageState& page, float from, float to);

// The clock of a capture: frame n at a frame rate, and the music played before it.

// A song that never goes back would be followed for ever; an hour a pass is plenty.
constexpr uint64_t LONGEST_PASS_SECONDS = 60 * 60;

// The time of frame n as the frame clock reads it: a double of seconds, narrowed to float.
float frame_time(uint64_t frame, uint32_t fps);
// The frame shown at `seconds`: the last one composed at or before it. A time that names a
// frame exactly is taken as that frame, however the decimal was rounded.
uint64_t frame_at(double seconds, uint32_t fps);
// The output frames of music, at the player's rate, that lie before frame n.
uint64_t music_frames_before(uint64_t frame, uint32_t fps);
// The frames at `fps` that `music_frames` of music fill.
uint64_t frames_of_music(uint64_t music_frames, uint32_t fps);
