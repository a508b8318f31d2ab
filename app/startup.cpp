// Start-up in its fixed order: window layer, window and GL context, logo and resting GL state,
// scene, display mode, sound stream, the built-in module and its playback state.
#include <csignal>
#include <cstdlib>

#include "app.h"
#include "audio/audio.h"
#include "player/player.h"
#include "scene/scene.h"

namespace {

// A working server answers within milliseconds; one that takes longer than this may be
// stopped or hung, and the intro goes on without waiting for it (see the frame loop).
constexpr std::chrono::milliseconds SOUND_SERVER_WAIT{500};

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

void start_up(LoadResult (*load_module)())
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
    start_scene();
    shell.window = window;
    apply_display_mode();
    shell.sound_server_wait_end = std::chrono::steady_clock::now() + SOUND_SERVER_WAIT;
    sound_stream_open(active_player);
    LoadResult loaded = load_module();
    if (loaded.player == nullptr) std::exit(1);
    start_playback(*loaded.player);
    publish_player(loaded.player);
    frame_loop();
}
