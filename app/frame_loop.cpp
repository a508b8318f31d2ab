// The frame loop: draw, show, handle events, until the window is asked to close. It drives
// the picture: the frame clock runs on the window layer's timer, and a font that cannot be
// made ends the intro. The sound stream provides the rest of what the picture asks for.
#include <cstdlib>

#include "app.h"

// Seconds since the window layer was initialised.
float driver_time()
{
    return static_cast<float>(glfwGetTime());
}

// Without its font the intro cannot show its text; it ends at once, saying nothing.
void font_texture_failed()
{
    std::exit(1);
}

void frame_loop()
{
    while (!glfwWindowShouldClose(shell.window)) {
        compose_frame();
        glfwSwapBuffers(shell.window);
        glfwPollEvents(); // runs the key callback
    }
    std::exit(0);
}
