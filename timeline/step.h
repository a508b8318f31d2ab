// What one frame changes, without GL: the frame clock, the music's position, the schedule,
// the page's typing and fading, the scroller's offset, the stars, the object's slide and
// angles and the scroller's colours. The picture runs this step and then draws what it left;
// a still, the release's timeline and a catch-up run the step alone.
#pragma once

#include <cstdint>
#include <vector>

#include "layout.h"
#include "module/model.h"
#include "schedule.h"

// The driver's time, taken once per frame before anything is drawn.
struct FrameClock {
    float time;
    float delta; // this frame's time minus the previous frame's
};

struct GlyphColour {
    float r, g, b;
};

// The scene: its layers, its start and the music's position as the last frames read it.
struct SceneState {
    bool show_stars;
    bool show_object;
    bool show_logo;
    bool started;
    uint8_t scene_order;
    uint8_t previous_scene_order;
    Player* scene_player;
    GlyphColour glyph_colours[4]; // the scroller's corner colours, recomputed every frame
};

struct ScrollerState {
    const char* scroll_text;
    int32_t scroll_length;
    float scroll_x;
    float scroll_y;
    float scroll_speed;
    // Whether the message is one line without carriage returns, as a release's is: byte i
    // then lies 24 * i pixels right of scroll_x, and a frame draws only the bytes in view.
    bool one_line;
};

constexpr int STAR_COUNT = 2048;

struct Star {
    int32_t x;      // 0..1023
    int32_t y;      // 0..767
    uint32_t depth; // 0..1003, world z
};

struct StarfieldState {
    Star stars[STAR_COUNT];
    float star_step_time;
};

constexpr int MESH_VERTEX_COUNT = 72;
constexpr int MESH_VERTEX_FLOATS = 7; // x, y, z, r, g, b, a

struct Mesh {
    float* vertices;
    uint16_t* indices;
    int32_t index_count;
    float translation[3];
    float rotation[3]; // degrees about x, y, z
    float scale[3];
};

struct ObjectState {
    Mesh* scene_mesh; // null if it could not be allocated: the object layer then draws nothing
    bool object_sliding;
};

// What the frame's drawing reads that the step has already moved on: the page's typing and
// the scroller's offset advance after the frame shows them.
struct FrameView {
    uint32_t typed;  // the highest page position the frame draws
    float scroll_x;  // where the frame draws the message
};

// Everything frames change, in one record.
struct IntroState {
    FrameClock clock;
    SceneState scene;
    TextPageState page;
    ScrollerState scroller;
    StarfieldState stars;
    ObjectState object;
    FrameView view;
};

// The state before the first frame: nothing shown yet, the page at full brightness, the
// scroller's speed and the object about to slide in. The stars and the mesh come from start-up.
constexpr IntroState fresh_intro_state()
{
    IntroState state{};
    state.page.brightness = 1.0f;
    state.scroller.scroll_speed = 90.0f;
    state.object.object_sliding = true;
    return state;
}

// What the driver gives a frame: its time, and whether the music plays (until it does, the
// music's position is not read).
struct FrameInput {
    float time;
    bool playing;
};

// What a frame did that its driver or a timeline looks for.
struct FrameStep {
    bool start_sound;  // the first frame: the music is to start
    Scene asked;       // the scene whose page the schedule asked for, or SCENE_NONE
    bool laid_out;     // a page was laid out (the first one, or one whose predecessor faded)
    bool page_whole;   // the requested page is drawn whole, at full brightness
};

// One frame of the intro, everything but its drawing, in the order the frame draws it.
FrameStep step_frame(IntroState& state, const FrameInput& input, const IntroScript& script);

// The step's parts, in that order.
void refresh_frame_clock(FrameClock& clock, float time);
void read_music_position(IntroState& state, bool playing);
// The first frame shows the opening's page at once; true on that frame.
bool start_first_frame(IntroState& state, const IntroScript& script);
// The schedule on the position just read, `seconds` after the previous frame (0 on the first).
Scene run_schedule(IntroState& state, const IntroScript& script, float seconds);
void step_stars(StarfieldState& stars, float time);
void step_object(ObjectState& object, const FrameClock& clock);
void update_glyph_colours(SceneState& scene, float time);
// The page's fade, layout and typing around the frame's drawing of it.
FrameStep step_page(IntroState& state);
void step_scroller(IntroState& state);

// The scroller puts its message back at the right edge.
void reset_scroller(ScrollerState& scroller);

// The offline clock of a capture and of the page's test mode: frame n shows the intro
// frame_time(n, fps) after its first frame, with the music rendered up to
// music_frames_before(n, fps).

// The rate of most displays: a capture's frames unless it is asked for another, and the
// page's test mode.
constexpr uint32_t DEFAULT_FPS = 60;

struct OfflineClock {
    Player* player; // the music, advanced by nothing else
    uint32_t fps;
    uint64_t frame;        // the frame being composed
    uint64_t music_frames; // output frames the player has rendered
};

// Renders the music on to `frames` output frames; appends them, interleaved, to `music` when
// given.
void render_music_until(OfflineClock& clock, uint64_t frames, std::vector<float>* music = nullptr);
// Brings the music to frame n's time and makes n the frame the clock reads.
void offline_clock_to(OfflineClock& clock, uint64_t n);
// The time of the clock's frame.
float offline_time(const OfflineClock& clock);
