// The frame loop: draw, show, handle events, until the window is asked to close.
#include <cstdlib>

#include "app.h"

void frame_loop()
{
    while (!glfwWindowShouldClose(shell.window)) {
        compose_frame();
        glfwSwapBuffers(shell.window);
        glfwPollEvents(); // runs the key callback
    }
    std::exit(0);
}
