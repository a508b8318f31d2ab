// A GL context without any window system: Mesa's surfaceless EGL platform and pbuffers of
// the picture's size. Fixed-function drawing and reading the pixels back work as in a window.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "intro_capture.h"
#include "scene/scene.h"

namespace {

struct GlContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surfaces[FRAME_SURFACES] = {};
    EGLContext context = EGL_NO_CONTEXT;
};
GlContext gl;

std::string egl_failure(const char* call)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("no OpenGL context without a display: ") + call + " failed (EGL error " +
           code + ")";
}

// The window's pixel format, RGBA 8888 with a 24-bit depth buffer, drawable into a pbuffer.
// No stencil, which the picture never uses: the rasteriser clears a depth buffer that shares
// its words with a stencil one pixel by pixel, and one of its own with a plain fill.
constexpr EGLint CONFIG_ATTRIBUTES[] = {
    EGL_SURFACE_TYPE,
    EGL_PBUFFER_BIT,
    EGL_RENDERABLE_TYPE,
    EGL_OPENGL_BIT,
    EGL_RED_SIZE,
    8,
    EGL_GREEN_SIZE,
    8,
    EGL_BLUE_SIZE,
    8,
    EGL_ALPHA_SIZE,
    8,
    EGL_DEPTH_SIZE,
    24,
    EGL_STENCIL_SIZE,
    0,
    EGL_NONE,
};

constexpr EGLint PBUFFER_ATTRIBUTES[] = {EGL_WIDTH, WINDOW_WIDTH, EGL_HEIGHT, WINDOW_HEIGHT,
                                         EGL_NONE};

// The extension string names each extension once, separated by spaces.
bool has_extension(const char* name)
{
    const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t length = std::strlen(name);
    for (const char* at = names; at != nullptr && (at = std::strstr(at, name)) != nullptr;
         at += length) {
        bool starts = at == names || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

} // namespace

std::string create_gl_context()
{
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display == nullptr)
        return "no OpenGL context without a display: EGL offers no platform displays";
    gl.display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (gl.display == EGL_NO_DISPLAY) return egl_failure("the surfaceless platform display");
    if (!eglInitialize(gl.display, nullptr, nullptr)) return egl_failure("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_API)) return egl_failure("eglBindAPI");
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(gl.display, CONFIG_ATTRIBUTES, &config, 1, &count) || count < 1)
        return egl_failure("eglChooseConfig");
    for (EGLSurface& surface : gl.surfaces) {
        surface = eglCreatePbufferSurface(gl.display, config, PBUFFER_ATTRIBUTES);
        if (surface == EGL_NO_SURFACE) return egl_failure("eglCreatePbufferSurface");
    }
    // No version asked for: the compatibility profile has every fixed-function call of 1.2.
    gl.context = eglCreateContext(gl.display, config, EGL_NO_CONTEXT, nullptr);
    if (gl.context == EGL_NO_CONTEXT) return egl_failure("eglCreateContext");
    if (!eglMakeCurrent(gl.display, gl.surfaces[0], gl.surfaces[0], gl.context))
        return egl_failure("eglMakeCurrent");
    if (!has_extension("GL_MESA_pack_invert"))
        return "the OpenGL context cannot read pixels back top row first (GL_MESA_pack_invert)";
    return "";
}

void use_frame_surfaces(uint64_t drawn, uint64_t read)
{
    // Switching surfaces hands what was drawn to the rasteriser, which draws it while this
    // thread goes on.
    eglMakeCurrent(gl.display, gl.surfaces[drawn % FRAME_SURFACES],
                   gl.surfaces[read % FRAME_SURFACES], gl.context);
}
