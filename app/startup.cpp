// Start-up in its fixed order: window layer, window and GL context, logo and resting GL state,
// scene, display mode, sound stream, the built-in module and its playback state.
#include <csignal>
#include <cstdlib>

#include "app.h"
#include "assets/release.h"
#include "audio/audio.h"
#include "module/module.h"
#include "player/player.h"
#include "scene/scene.h"

namespace {

// Window-layer errors are never reported: every outcome shows only as the exit status.
void ignore_window_layer_error(int, const char*) {}

void take_primary_monitor()
{
    shell.primary_monitor = glfwGetPrimaryMonitor();
    if (shell.primary_monitor == nullptr) return;
    const GLFWvidmode* mode = glfwGetVideoMode(shell.primary_monitor);
    if (mode == nullptr) return;
    shell.primary_mode = *mode; // a copy: the window layer's own record may go with the monitor
    shell.has_primary_mode = true;
}

GLFWwindow* create_window()
{
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // The intro always starts in a window; only F11 takes it to full screen.
    return glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE, nullptr, nullptr);
}

} // namespace

Player* load_module()
{
    LoadResult result = load_player(BUILTIN_MODULE, BUILTIN_MODULE_SIZE);
    if (result.player == nullptr) std::exit(1);
    return result.player;
}

void start_up()
{
    // A write to an X connection the server has just closed would end the program by SIGPIPE;
    // ignored, the X library sees the broken connection and ends it through exit instead.
    std::signal(SIGPIPE, SIG_IGN);
    if (!glfwInit()) std::exit(1);
    glfwSetErrorCallback(ignore_window_layer_error);
    take_primary_monitor();
    glfwSetMonitorCallback(monitor_callback);
    GLFWwindow* window = create_window();
    // Without a window there is nothing to show; reporting success would be wrong.
    if (window == nullptr) std::exit(1);
    glfwSetKeyCallback(window, key_callback);
    glfwMakeContextCurrent(window);
    scene.logo_texture = load_texture(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE));
    set_resting_gl_state();
    init_scene();
    shell.window = window;
    apply_display_mode();
    sound_stream_open();
    Player* player = load_module();
    start_playback(*player);
    active_player.store(player, std::memory_order_release);
    scene.scene_player = player;
    frame_loop();
}
