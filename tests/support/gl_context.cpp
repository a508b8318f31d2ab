// Starts a private X server for the test process and opens the GL window on it, once, before
// the first test runs; stops the server when the tests are done.
#include "gl_context.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/byte_writer.h"

namespace {

// Whether the X server with this process id holds display number and listens on it: the
// lock file names the server that holds the number, whose socket may exist already.
bool x_server_ready(int number, pid_t pid)
{
    char socket[64];
    std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", number);
    struct stat info;
    if (stat(socket, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    char lock[64];
    std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", number);
    FILE* file = std::fopen(lock, "r");
    if (file == nullptr) return false;
    long holder = 0;
    bool named = std::fscanf(file, "%ld", &holder) == 1;
    std::fclose(file);
    return named && holder == pid;
}

// Each test process asks for a display number of its own, made from its process id, and
// takes the next one if that is held by another server.
pid_t start_private_x_server(int attempt)
{
    int number = 1000 + (getpid() * 7 + attempt) % 30000;
    char display[16];
    std::snprintf(display, sizeof display, ":%d", number);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test process
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return -1;
    for (int wait = 0; wait < 500; wait++) {
        if (x_server_ready(number, pid)) {
            setenv("DISPLAY", display, 1);
            return pid;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return -1; // the number was taken
        usleep(10000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Without its window no drawing test can run: that is a failure, never a skip.
[[noreturn]] void give_up(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

class GlEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        for (int attempt = 0; attempt < 5 && server <= 0; attempt++) {
            server = start_private_x_server(attempt);
        }
        if (server <= 0) give_up("Xvfb could not be started");
        if (!glfwInit()) give_up("the window layer could not be initialised");
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 1);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        GLFWwindow* window = glfwCreateWindow(1024, 768, "intro test", nullptr, nullptr);
        if (window == nullptr) give_up("no window with a 1.2 context");
        glfwMakeContextCurrent(window);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnable(GL_DEPTH_TEST);
    }

    // Like the intro, the window layer is never terminated: its libraries stay loaded, so
    // what they keep for themselves is still theirs when the leak check runs.
    void TearDown() override
    {
        if (server <= 0) return;
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }

  private:
    pid_t server = -1;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new GlEnvironment);

} // namespace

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
    uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    uint32_t pixel_bytes = row_bytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out = {'B', 'M'};
    append_u32le(out, 54 + pixel_bytes);
    append_u32le(out, 0);
    append_u32le(out, 54);
    append_u32le(out, 40);
    append_u32le(out, static_cast<uint32_t>(width));
    append_u32le(out, static_cast<uint32_t>(height));
    append_u16le(out, 1);
    append_u16le(out, 24);
    for (int i = 0; i < 6; i++)
        append_u32le(out, 0);
    for (int y = height - 1; y >= 0; y--) { // bottom-up
        for (int x = 0; x < width; x++) {
            const Pixel& p = top_down[static_cast<size_t>(y) * width + x];
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.resize(out.size() + row_bytes - static_cast<uint32_t>(width) * 3, 0);
    }
    return out;
}
