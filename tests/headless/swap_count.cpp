// For the intro build that counts its buffer swaps: at exit it tells on standard error how
// many frames it showed and over how long, so that a test can read its frame rate.
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

long swaps = 0;
Clock::time_point first_swap;

void report_swaps()
{
    std::chrono::duration<double> span = Clock::now() - first_swap;
    std::fprintf(stderr, "%ld %.3f\n", swaps, span.count());
}

} // namespace

// Stands in for the window layer's own, which it calls.
extern "C" void glfwSwapBuffers(GLFWwindow* window)
{
    using Swap = void (*)(GLFWwindow*);
    static const Swap swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    if (swaps++ == 0) {
        first_swap = Clock::now();
        std::atexit(report_swaps);
    }
    swap(window);
}
