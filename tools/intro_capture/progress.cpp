// A progress bar on standard error while a capture runs, only when that is a terminal.
#include <unistd.h>

#include <cstdio>

#include "intro_capture.h"

namespace {

struct Progress {
    int shown = -1; // -1: not yet known whether standard error is a terminal
    int percent = -1;
    bool line_open = false;
};
Progress progress;

} // namespace

void show_progress(uint64_t done, uint64_t total)
{
    if (progress.shown < 0) progress.shown = isatty(STDERR_FILENO) ? 1 : 0;
    if (progress.shown == 0 || total == 0) return;
    int percent = static_cast<int>(done * 100 / total);
    if (percent == progress.percent) return;
    progress.percent = percent;
    char bar[41];
    int filled = percent * 40 / 100;
    for (int i = 0; i < 40; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[40] = 0;
    std::fprintf(stderr, "\rintro-capture: [%s] %3d%%", bar, percent);
    progress.line_open = true;
    if (done == total) end_progress_line();
}

// Whatever is printed next starts on a line of its own.
void end_progress_line()
{
    if (!progress.line_open) return;
    std::fputc('\n', stderr);
    progress.line_open = false;
}
