// One frame of the intro without its drawing: the clock, the music's position, the schedule
// and every layer's movement, in the order the frame draws the layers.
#include "step.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/player.h"

namespace {

constexpr uint32_t STAR_DEPTH_RANGE = 1004;
constexpr float REST_X = 1.4f; // beside the text pages, in the left half
constexpr float SLIDE_SPEED = 1.5f;

uint32_t star_speed(int index)
{
    return index % 3 == 0 ? 2 : 1;
}

void slide(ObjectState& object, Mesh& mesh, float delta)
{
    if (!object.object_sliding) return;
    // The test comes first: the frame that overshoots shows it, the next one puts it back.
    if (mesh.translation[0] <= REST_X) {
        mesh.translation[0] = REST_X;
        object.object_sliding = false;
        return;
    }
    mesh.translation[0] -= SLIDE_SPEED * delta;
}

void turn(Mesh& mesh, float t)
{
    mesh.rotation[0] = 90.0f * std::sin(0.75f * t);
    mesh.rotation[1] = 360.0f * std::sin(0.5f * t);
    mesh.rotation[2] = 180.0f * std::cos(0.75f * t);
}

} // namespace

void refresh_frame_clock(FrameClock& clock, float time)
{
    const float previous = clock.time;
    clock.time = time;
    clock.delta = clock.time - previous;
}

void read_music_position(IntroState& state, bool playing)
{
    if (!playing) return;
    SceneState& scene = state.scene;
    scene.previous_scene_order = scene.scene_order;
    scene.scene_order = static_cast<uint8_t>(load_order_position(*scene.scene_player));
}

// Music and pictures begin on the same frame: the welcome page shows at once, without a fade.
bool start_first_frame(IntroState& state, const IntroScript& script)
{
    SceneState& scene = state.scene;
    if (scene.started) return false;
    scene.started = true;
    scene.show_stars = true;
    scene.show_logo = true;
    scene.show_object = true;
    state.page.requested_page = script.pages[SCENE_OPENING];
    layout_page(state.page, state.clock.time);
    return true;
}

// Each switch falls one row ahead of the pattern it belongs to, as the player moves the order
// position while the last row of a pattern still plays. After a pause the page the music is
// at is asked for as of the pause's start, and the page goes on from there as if every frame
// of the pause had been drawn; the scroller moves by the time between frames anyway.
Scene run_schedule(IntroState& state, const IntroScript& script, float seconds)
{
    ScrollerState& scroller = state.scroller;
    const ScheduleAction action =
        schedule_action(*script.schedule, state.scene.scene_order,
                        state.scene.previous_scene_order, scroller.scroll_text != nullptr,
                        seconds, state.scene.scene_player);
    if (action.start_scroller) {
        scroller.scroll_text = script.scroll_message;
        reset_scroller(scroller); // its first frame moves it on by the pause
    }
    if (action.page != SCENE_NONE) state.page.requested_page = script.pages[action.page];
    if (action.resumed) catch_up_page(state.page, state.clock.time - seconds, state.clock.time);
    return action.page;
}

// A star passing depth 0 wraps through the unsigned difference modulo 1004: 0 - 1 gives 875.
void step_stars(StarfieldState& stars, float time)
{
    if (!(time - stars.star_step_time > STEP_INTERVAL)) return;
    for (int i = 0; i < STAR_COUNT; i++) {
        Star& star = stars.stars[i];
        star.depth = static_cast<uint32_t>(star.depth - star_speed(i)) % STAR_DEPTH_RANGE;
    }
    stars.star_step_time = time;
}

void step_object(ObjectState& object, const FrameClock& clock)
{
    if (object.scene_mesh == nullptr) return;
    slide(object, *object.scene_mesh, clock.delta);
    turn(*object.scene_mesh, clock.time);
}

// Four corner colours for the scroller's glyphs; each channel swings from its floor to 1.
void update_glyph_colours(SceneState& scene, float time)
{
    for (int i = 0; i < 4; i++) {
        GlyphColour& colour = scene.glyph_colours[i];
        colour.r = std::fabs(0.4f * std::sin(0.2f * time * static_cast<float>(i + 1))) + 0.6f;
        colour.g = std::fabs(0.6f * std::cos(0.4f * time * static_cast<float>(i + 2))) + 0.4f;
        colour.b = std::fabs(0.8f * std::cos(0.6f * time * static_cast<float>(i + 3))) + 0.2f;
    }
}

FrameStep step_page(IntroState& state)
{
    FrameStep step = {false, SCENE_NONE, false, false};
    const char* shown = state.page.shown_page;
    step.page_whole = page_frame(state.page, state.clock.time, &state.view.typed);
    step.laid_out = state.page.shown_page != shown;
    return step;
}

// The move comes after the drawing: a frame shows where the previous one left the message.
void step_scroller(IntroState& state)
{
    ScrollerState& scroller = state.scroller;
    state.view.scroll_x = scroller.scroll_x;
    scroller.scroll_x -= scroller.scroll_speed * state.clock.delta;
    if (scroller.scroll_x < static_cast<float>(-SCROLL_ADVANCE * scroller.scroll_length))
        reset_scroller(scroller);
}

void reset_scroller(ScrollerState& scroller)
{
    if (scroller.scroll_text == nullptr) return;
    scroller.scroll_length = static_cast<int32_t>(std::strlen(scroller.scroll_text));
    scroller.one_line = std::strpbrk(scroller.scroll_text, "\r\n") == nullptr;
    scroller.scroll_x = SCROLL_START_X;
    scroller.scroll_y = SCROLL_BASE_Y;
}

FrameStep step_frame(IntroState& state, const FrameInput& input, const IntroScript& script)
{
    refresh_frame_clock(state.clock, input.time);
    read_music_position(state, input.playing);
    const bool first_frame = start_first_frame(state, script);
    const Scene asked = run_schedule(state, script, first_frame ? 0.0f : state.clock.delta);
    if (state.scene.show_stars) step_stars(state.stars, state.clock.time);
    if (state.scene.show_object) step_object(state.object, state.clock);
    update_glyph_colours(state.scene, state.clock.time);
    FrameStep step = {first_frame, asked, first_frame, false};
    if (state.page.requested_page != nullptr) {
        const FrameStep page = step_page(state);
        step.laid_out = step.laid_out || page.laid_out;
        step.page_whole = page.page_whole;
    }
    if (state.scroller.scroll_text != nullptr) step_scroller(state);
    return step;
}

void render_music_until(OfflineClock& clock, uint64_t frames, std::vector<float>* music)
{
    static float block[2 * RENDER_BLOCK_FRAMES];
    while (clock.music_frames < frames) {
        const auto count = static_cast<uint32_t>(
            std::min<uint64_t>(frames - clock.music_frames, RENDER_BLOCK_FRAMES));
        render_frames(*clock.player, block, count);
        if (music != nullptr) music->insert(music->end(), block, block + 2 * count);
        clock.music_frames += count;
    }
}

void offline_clock_to(OfflineClock& clock, uint64_t n)
{
    render_music_until(clock, music_frames_before(n, clock.fps));
    clock.frame = n;
}

float offline_time(const OfflineClock& clock)
{
    return frame_time(clock.frame, clock.fps);
}
