// One complete picture a frame: the clock, the music's position, the scene schedule and the
// layers in their fixed order (stars, object, page, scroller, logo).
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "scene.h"

SceneState scene;

void set_resting_gl_state()
{
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
}

void start_scene()
{
    scene.logo_texture = load_texture(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE));
    set_resting_gl_state();
    init_scene();
}

void publish_player(Player* player)
{
    active_player.store(player, std::memory_order_release);
    scene.scene_player = player;
}

void read_music_position()
{
    if (!sound_stream_is_playing()) return;
    scene.previous_scene_order = scene.scene_order;
    scene.scene_order = static_cast<uint8_t>(load_order_position(*scene.scene_player));
}

// Music and pictures begin on the same frame: the welcome page shows at once and the stream
// is uncorked.
void start_first_frame()
{
    if (scene.started) return;
    scene.started = true;
    scene.show_stars = true;
    scene.show_logo = true;
    scene.show_object = true;
    text_page.requested_page = PAGE_WELCOME;
    layout_page();
    if (active_player.load(std::memory_order_acquire) != nullptr && !sound_stream_is_playing())
        sound_stream_start();
}

const char* scene_page(Scene scene)
{
    switch (scene) {
    case SCENE_OPENING: return PAGE_WELCOME;
    case SCENE_PRESENTS: return PAGE_PRESENTS;
    case SCENE_RELEASE_INFO: return PAGE_RELEASE_INFO;
    case SCENE_CREDITS: return PAGE_CREDITS;
    case SCENE_GREETINGS: return PAGE_GREETINGS;
    case SCENE_CLOSING: return PAGE_CLOSING;
    case SCENE_NONE: break;
    }
    return nullptr;
}

// Each switch falls one row ahead of the pattern it belongs to, as the player moves the order
// position while the last row of a pattern still plays. After a pause the page the music is
// at is asked for as of the pause's start, and the page goes on from there as if every frame
// of the pause had been drawn; the scroller moves by the time between frames anyway.
void run_schedule(float seconds)
{
    const bool scroller_running = scroller.scroll_text != nullptr;
    const ScheduleAction action =
        schedule_action(RELEASE_SCHEDULE, scene.scene_order, scene.previous_scene_order,
                        scroller_running, seconds, scene.scene_player);
    if (action.start_scroller) {
        scroller.scroll_text = SCROLL_MESSAGE;
        reset_scroller(); // its first frame moves it on by the pause
    }
    if (action.page != SCENE_NONE) text_page.requested_page = scene_page(action.page);
    if (!action.resumed) return;
    const char* shown = text_page.shown_page;
    catch_up_page(text_page, frame_clock.time - seconds, frame_clock.time);
    if (text_page.shown_page != shown) place_page();
}

// Four corner colours for the scroller's glyphs; each channel swings from its floor to 1.
void update_glyph_colours(float time)
{
    for (int i = 0; i < 4; i++) {
        GlyphColour& colour = scene.glyph_colours[i];
        colour.r = std::fabs(0.4f * std::sin(0.2f * time * static_cast<float>(i + 1))) + 0.6f;
        colour.g = std::fabs(0.6f * std::cos(0.4f * time * static_cast<float>(i + 2))) + 0.4f;
        colour.b = std::fabs(0.8f * std::cos(0.6f * time * static_cast<float>(i + 3))) + 0.2f;
    }
}

namespace {

void draw_logo()
{
    if (scene.logo_texture == nullptr) return; // start-up could not make it: no logo
    glPushMatrix();
    glColor3f(1, 1, 1);
    draw_texture_rect(*scene.logo_texture, 0, 0, LOGO_WIDTH, LOGO_HEIGHT, LOGO_X, LOGO_Y,
                      LOGO_SCALE * LOGO_WIDTH, LOGO_SCALE * LOGO_HEIGHT);
    glPopMatrix();
}

} // namespace

void compose_frame()
{
    refresh_frame_clock();
    read_music_position();
    glClearColor(0, 0, 0, 1);
    const bool first_frame = !scene.started;
    start_first_frame();
    run_schedule(first_frame ? 0.0f : frame_clock.delta);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    set_3d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
    gluLookAt(0, 0, -4, 0, 0, 0, 0, 1, 0); // looking along +z: world +x is to the left
    if (scene.show_stars) draw_stars();
    if (scene.show_object) draw_object(); // its blend depends on the stars beneath it

    set_2d_projection(WINDOW_WIDTH, WINDOW_HEIGHT);
    glPushMatrix();
    update_glyph_colours(frame_clock.time);
    if (text_page.requested_page != nullptr) draw_page();
    if (scroller.scroll_text != nullptr) draw_scroller();
    if (scene.show_logo) draw_logo();
    glPopMatrix();
}
