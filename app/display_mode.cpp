// The two keys, and putting the window into the mode the display-mode flag asks for.
#include "app.h"

Shell shell;

// Halves truncate toward zero; a screen smaller than the window gives a negative position.
int centred_position(int screen_size, int window_size)
{
    return (screen_size - window_size) / 2;
}

void apply_display_mode()
{
    if (shell.fullscreen_enabled) {
        glfwSetWindowMonitor(shell.window, shell.primary_monitor, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT,
                             GLFW_DONT_CARE);
        return;
    }
    glfwSetWindowMonitor(shell.window, nullptr, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GLFW_DONT_CARE);
    if (!shell.has_primary_mode) return; // nothing to centre on: the window stays where it is
    glfwSetWindowPos(shell.window, centred_position(shell.primary_mode.width, WINDOW_WIDTH),
                     centred_position(shell.primary_mode.height, WINDOW_HEIGHT));
}

void key_callback(GLFWwindow* window, int key, int, int action, int)
{
    if (action != GLFW_PRESS) return; // repeats and releases do nothing
    if (key == GLFW_KEY_ESCAPE) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        return;
    }
    if (key != GLFW_KEY_F11) return;
    // Full screen needs a monitor to fill; without one F11 can only bring the window back.
    if (!shell.fullscreen_enabled && shell.primary_monitor == nullptr) return;
    shell.fullscreen_enabled = !shell.fullscreen_enabled;
    apply_display_mode();
}

// A handle to a monitor that went away must never be passed on again.
void monitor_callback(GLFWmonitor* monitor, int event)
{
    if (event == GLFW_DISCONNECTED && monitor == shell.primary_monitor)
        shell.primary_monitor = nullptr;
}
