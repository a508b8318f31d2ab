// The scroller's cost a frame against the length of its message: its step and the walk that
// finds the cells in view, with the glyphs counted instead of drawn (the GL calls are stubs here),
// so that what is measured is what the message's length can change. A message of one line, as a
// release's is, costs what the cells on the screen cost, whatever its length.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <string>

#include "scene.h"

IntroState intro_state = fresh_intro_state();
FrameClock& frame_clock = intro_state.clock;
SceneState& scene = intro_state.scene;
ScrollerState& scroller = intro_state.scroller;

namespace {
int64_t glyphs_drawn = 0;
} // namespace

void draw_glyph(uint8_t, int, float, float)
{
    glyphs_drawn++;
}

extern "C" {
void glPushMatrix() {}
void glPopMatrix() {}
void glEnableClientState(GLenum) {}
void glDisableClientState(GLenum) {}
void glColorPointer(GLint, GLenum, GLsizei, const void*) {}
}

namespace {

// Frames at 60 a second of a one-line message of `range(0)` bytes, from its start onwards.
void scroller_frame(benchmark::State& state)
{
    const std::string words = "A release greets the world on a sine wave * ";
    std::string message;
    while (message.size() < static_cast<size_t>(state.range(0)))
        message += words;
    message.resize(static_cast<size_t>(state.range(0)));
    scroller = {message.c_str(), 0, 0.0f, 0.0f, 90.0f, false};
    reset_scroller(scroller);
    glyphs_drawn = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        frame_clock.delta = 1.0f / 60.0f;
        frame_clock.time += frame_clock.delta;
        step_scroller(intro_state);
        draw_scroller();
        frames++;
    }
    state.counters["glyphs"] =
        benchmark::Counter(static_cast<double>(glyphs_drawn) / static_cast<double>(frames));
}

} // namespace

// The committed message's length, the longest a release may have, and a message as long as
// the largest release file.
BENCHMARK(scroller_frame)->ArgName("bytes")->Arg(260)->Arg(4096)->Arg(16 << 20);
BENCHMARK_MAIN();
