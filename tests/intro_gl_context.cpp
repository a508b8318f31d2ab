// Starts a private X server for the test process and opens the GL window on it, once, before
// the first test runs; stops the server when the tests are done.
#include "intro_gl_context.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns the server's process id once its display number is known and DISPLAY points at it, or
// -1. A failed fork or exec needs no case of its own: the pipe then has no writer left, so the
// read below gets 0 bytes.
pid_t start_private_x_server()
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test process
        close(fds[0]);
        // If the write end already is descriptor 3, closing it after the dup2 would close the only
        // copy.
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, the read would never see the end of the pipe and would
    // hang if the server died early.
    close(fds[1]);
    char number[16] = {};
    // Blocks until the server reports its display; Xvfb writes the number, for example "99\n",
    // once it is ready for clients.
    ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (got <= 0) return -1;
    number[std::strcspn(number, "\n")] = 0;
    setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
    return pid;
}

class GlEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        // The last 0 keeps a value already set in the caller's environment.
        setenv("LP_NUM_THREADS", "1", 0);
        // Must come before glfwInit, which connects to the display named by DISPLAY.
        server = start_private_x_server();
        ASSERT_GT(server, 0) << "Xvfb could not be started";
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        GLFWwindow* window = glfwCreateWindow(1024, 768, "intro test", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnable(GL_DEPTH_TEST);
    }

    void TearDown() override
    {
        // GLFW lets go of its display connection while the server is still running.
        glfwTerminate();
        if (server <= 0) return;
        kill(server, SIGTERM);
        // Reaps the child so that it does not stay behind as a zombie.
        waitpid(server, nullptr, 0);
    }

  private:
    pid_t server = -1;
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the object and deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new GlEnvironment);

void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

} // namespace

// Reads the back buffer, so call it before any buffer swap. OpenGL delivers the bottom row first;
// row y of the result is row 767 - y as read.
Picture read_picture()
{
    Picture picture;
    std::vector<Pixel> bottom_up(1024 * 768);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    picture.pixels.resize(bottom_up.size());
    for (int y = 0; y < 768; y++)
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * 1024],
                    &bottom_up[static_cast<size_t>(767 - y) * 1024], 1024 * sizeof(Pixel));
    return picture;
}

void clear_picture()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> make_bmp(int width, int height, const std::vector<Pixel>& top_down)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // row of 16.
    uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    uint32_t pixel_bytes = row_bytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out = {'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels.
    put_u32(out, 54 + pixel_bytes);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, static_cast<uint32_t>(width));
    put_u32(out, static_cast<uint32_t>(height));
    put_u16(out, 1);
    put_u16(out, 24);
    for (int i = 0; i < 6; i++)
        put_u32(out, 0);
    for (int y = height - 1; y >= 0; y--) { // bottom-up
        for (int x = 0; x < width; x++) {
            const Pixel& p = top_down[static_cast<size_t>(y) * width + x];
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.resize(out.size() + row_bytes - static_cast<uint32_t>(width) * 3, 0);
    }
    return out;
}
