/*
 * Redraws a percentage bar in place on standard error, starting with a carriage return, and
 * remembers in the caller's ProgressLine what was drawn and whether a newline is still owed.
 */
#include "tools/progress/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int BAR_WIDTH = 40;

} // namespace

void show_progress(ProgressLine& line, uint64_t done, uint64_t total)
{
    if (line.shown < 0) line.shown = line.wanted && isatty(STDERR_FILENO) ? 1 : 0;
    if (line.shown == 0 || total == 0) return;
    int percent = static_cast<int>(done * 100 / total);
    if (percent == line.percent) return;
    line.percent = percent;
    char bar[BAR_WIDTH + 1];
    // Rounded down: 42% fills 42 * 40 / 100 = 16 cells.
    int filled = percent * BAR_WIDTH / 100;
    for (int i = 0; i < BAR_WIDTH; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[BAR_WIDTH] = 0;
    std::fprintf(stderr, "\r%s: [%s] %3d%%", line.program, bar, percent);
    line.open = true;
    if (done == total) end_progress_line(line);
}

void end_progress_line(ProgressLine& line)
{
    if (!line.open) return;
    std::fputc('\n', stderr);
    line.open = false;
}
