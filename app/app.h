// The application shell: start-up in its fixed order, the frame loop, the two keys and the
// display mode; it drives the picture with the window layer's clock. Every way out of the
// program is here.
#pragma once

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "assets/release.h" // the window's title
#include "module/module.h"
#include "scene/scene.h" // the window is the picture's size

struct Shell {
    GLFWwindow* window;
    GLFWmonitor* primary_monitor; // null when there is none, or once it went away
    GLFWvidmode primary_mode;     // read once at start-up; centring uses it for ever
    bool has_primary_mode;
    bool fullscreen_enabled;
    // Until then the picture may hold its first frame while the sound server has yet to answer.
    std::chrono::steady_clock::time_point sound_server_wait_end;
};
extern Shell shell;

void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);
void monitor_callback(GLFWmonitor* monitor, int event);
void apply_display_mode();
int centred_position(int screen_size, int window_size);

// Start-up in its fixed order, then the frame loop. load_module gives the Player to play: the
// built-in module's, or in a test build one that the loader refuses.
[[noreturn]] void start_up(LoadResult (*load_module)());
[[noreturn]] void frame_loop();
