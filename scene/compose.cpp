// One complete picture a frame: the frame's step (the clock, the music's position, the scene
// schedule and every layer's movement), then the layers in their fixed order (stars, object,
// page, scroller, logo).
#include <GL/gl.h>
#include <GL/glu.h>

#include "scene.h"

IntroState intro_state = fresh_intro_state();
FrameClock& frame_clock = intro_state.clock;
SceneState& scene = intro_state.scene;
TextPageState& text_page = intro_state.page;
ScrollerState& scroller = intro_state.scroller;
StarfieldState& starfield = intro_state.stars;
ObjectState& object = intro_state.object;

extern const IntroScript RELEASE_SCRIPT = {
    RELEASE_PAGES,
    SCROLL_MESSAGE,
    &RELEASE_SCHEDULE,
};

void set_resting_gl_state()
{
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
}

void start_scene()
{
    textures.logo_texture = load_texture(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE));
    set_resting_gl_state();
    init_scene();
}

void publish_player(Player* player)
{
    active_player.store(player, std::memory_order_release);
    scene.scene_player = player;
}

namespace {

void draw_logo()
{
    if (textures.logo_texture == nullptr) return; // start-up could not make it: no logo
    glPushMatrix();
    glColor3f(1, 1, 1);
    draw_texture_rect(*textures.logo_texture, 0, 0, LOGO_WIDTH, LOGO_HEIGHT, LOGO_X, LOGO_Y,
                      LOGO_SCALE * LOGO_WIDTH, LOGO_SCALE * LOGO_HEIGHT);
    glPopMatrix();
}

} // namespace

// The first frame asks for the music, so that music and pictures begin on the same frame.
void advance_frame()
{
    const FrameStep step =
        step_frame(intro_state, {driver_time(), sound_stream_is_playing()}, RELEASE_SCRIPT);
    if (step.start_sound && active_player.load(std::memory_order_acquire) != nullptr &&
        !sound_stream_is_playing())
        sound_stream_start();
}

void draw_frame()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    set_3d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
    gluLookAt(0, 0, -4, 0, 0, 0, 0, 1, 0); // looking along +z: world +x is to the left
    if (scene.show_stars) draw_stars();
    if (scene.show_object) draw_object(); // its blend depends on the stars beneath it

    set_2d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
    glPushMatrix();
    if (text_page.requested_page != nullptr) draw_page();
    if (scroller.scroll_text != nullptr) draw_scroller();
    if (scene.show_logo) draw_logo();
    glPopMatrix();
}

void compose_frame()
{
    advance_frame();
    draw_frame();
}
