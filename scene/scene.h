// The picture: textures and glyphs, the frame composition (the step of timeline/step.h, then
// the drawing), the text pages, the sine scroller, the starfield and the lit object as they
// draw what the step left. All of it runs on the thread that holds the GL context; what it
// needs from its driver is in driver.h.
#pragma once

#include <cstdint>

#include "assets/release.h"
#include "driver.h"
#include "module/model.h"
#include "timeline/step.h"

// The picture's state: everything frames change, advanced by the step (timeline/step.h) and
// drawn from here. The names below are its parts.
extern IntroState intro_state;
extern FrameClock& frame_clock;
extern SceneState& scene;
extern TextPageState& text_page;
extern ScrollerState& scroller;
extern StarfieldState& starfield;
extern ObjectState& object;

// The release's pages, message and schedule, as the step reads them.
extern const IntroScript RELEASE_SCRIPT;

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
    Texture* logo_texture; // made by start-up; null if the logo could not be made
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

// Frame composition.

// One frame: its step (what the frame changes), then its drawing.
void compose_frame();
// The step alone, with the driver's time and music: a frame that is not shown.
void advance_frame();
// The drawing alone, of the state the last step left.
void draw_frame();

// Text pages, scroller, stars and object: each layer draws what the step left.

void draw_page();
void draw_scroller();

// Starfield and lit object.

void init_scene();
void init_stars();
Mesh* create_mesh();
void draw_stars();
void draw_object();
void draw_mesh(const Mesh& mesh);

// The picture's state saved whole: every record above that frames change, and the mesh the
// object moves. A driver that composes frames ahead of the intro (a still to show before
// it starts) puts it back after, so that the intro's first frame is the one a fresh start
// draws. Textures are left out: they are GL objects made once, and the viewport's size is
// set again by every frame.
struct SceneSnapshot {
    IntroState state;
    Mesh mesh;
};

SceneSnapshot save_scene_state();
void restore_scene_state(const SceneSnapshot& snapshot);
