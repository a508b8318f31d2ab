// The application shell: start-up in its fixed order, the frame loop, the two keys and the
// display mode; it drives the picture with the window layer's clock. Every way out of the
// program is here.
#pragma once

#include <GLFW/glfw3.h>

#include <cstddef>
#include <cstdint>

#include "assets/release.h" // the window's title
#include "module/model.h"
#include "scene/scene.h" // the window is the picture's size

struct Shell {
    GLFWwindow* window;
    GLFWmonitor* primary_monitor; // null when there is none, or once it went away
    GLFWvidmode primary_mode;     // read once at start-up; centring uses it for ever
    bool has_primary_mode;
    bool fullscreen_enabled;
};
extern Shell shell;

void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);
void monitor_callback(GLFWmonitor* monitor, int event);
void apply_display_mode();
int centred_position(int screen_size, int window_size);

// The built-in module's bytes; the program's build and the test builds each bring their own.
extern const uint8_t* const BUILTIN_MODULE;
extern const size_t BUILTIN_MODULE_SIZE;

Player* load_module();
[[noreturn]] void start_up();
[[noreturn]] void frame_loop();
