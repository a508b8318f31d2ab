// The picture: textures and glyphs, the frame composition and its schedule, the text pages,
// the sine scroller, the starfield and the lit object. All of it runs on the thread that
// holds the GL context; what it needs from its driver is in driver.h.
#pragma once

#include <cstdint>

#include "assets/release.h"
#include "driver.h"
#include "layout.h"
#include "module/model.h"
#include "schedule.h"

// The driver's time, taken once per frame before anything is drawn.
struct FrameClock {
    float time;
    float delta; // this frame's time minus the previous frame's
};
extern FrameClock frame_clock;

// The first step of every frame: the new time from driver_time, and the delta to the last.
void refresh_frame_clock();

// Back-face culling of counter-clockwise front faces and the depth test: the state every
// layer starts from and returns to.
void set_resting_gl_state();

// The picture's part of start-up, once a GL context is current: the logo texture, the
// resting GL state, the stars and the object.
void start_scene();

// Hands the started Player to the driver's music (active_player) and to the picture, which
// reads its order position every frame.
void publish_player(Player* player);

// Textures and glyphs.

struct Texture {
    int32_t width;
    int32_t height;
    int32_t file_channels; // as the decoder reports them; not used for drawing
    uint32_t gl_texture;   // never 0 in a returned Texture
};

struct TextureState {
    Texture* font_texture; // made by the first draw_glyph
    int32_t viewport_width;
    int32_t viewport_height;
};
extern TextureState textures;

Texture* load_texture(const uint8_t* bytes, int length);
void set_2d_projection(int width, int height);
void set_3d_projection(int width, int height);
void draw_texture_rect(const Texture& texture, int src_left, int src_top, int src_right,
                       int src_bottom, float x, float y, int width, int height);
void draw_glyph(uint8_t code, int scale, float x, float y);

// Frame composition and scene schedule.

struct GlyphColour {
    float r, g, b;
};

struct SceneState {
    bool show_stars;
    bool show_object;
    bool show_logo;
    bool started;
    uint8_t scene_order;
    uint8_t previous_scene_order;
    Player* scene_player;
    GlyphColour glyph_colours[4];
    Texture* logo_texture; // made by start-up; null if the logo could not be made
};
extern SceneState scene;

void compose_frame();
void read_music_position();
void start_first_frame();
// The schedule on the position just read, `seconds` after the previous frame (0 on the first).
void run_schedule(float seconds = 0.0f);
void update_glyph_colours(float time);

// The page the picture shows for each scene.
const char* scene_page(Scene scene);

// Text pages (their state and steps are the schedule's).

extern TextPageState text_page;

void layout_page();
// The shown page's origin: its block centred as layout measures it.
void place_page();
void draw_page();

// Sine scroller.

struct ScrollerState {
    const char* scroll_text;
    int32_t scroll_length;
    float scroll_x;
    float scroll_y;
    float scroll_speed;
    // Whether the message is one line without carriage returns, as a release's is: byte i
    // then lies 24 * i pixels right of scroll_x, and a frame walks only the bytes in view.
    bool one_line;
};
extern ScrollerState scroller;

void reset_scroller();
void draw_scroller();

// Starfield and lit object.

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
extern StarfieldState starfield;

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
extern ObjectState object;

void init_scene();
void init_stars();
Mesh* create_mesh();
void step_stars(float time);
void draw_stars();
void draw_object();
void draw_mesh(const Mesh& mesh);

// The picture's state saved whole: every record above that frames change, and the mesh the
// object moves. A driver that composes frames ahead of the intro (a still to show before
// it starts) puts it back after, so that the intro's first frame is the one a fresh start
// draws. Textures are left out: they are GL objects made once, and the viewport's size is
// set again by every frame.
struct SceneSnapshot {
    FrameClock clock;
    SceneState scene;
    TextPageState page;
    ScrollerState scroller;
    StarfieldState stars;
    ObjectState object;
    Mesh mesh;
};

SceneSnapshot save_scene_state();
void restore_scene_state(const SceneSnapshot& snapshot);
