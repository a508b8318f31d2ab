// The tools' progress bar: one line on standard error, "PROGRAM: [####....]  42%", drawn
// again only when the whole percentage changes and only when standard error is a terminal,
// so that files and pipes of messages get nothing but messages.
#pragma once

#include <cstdint>

struct ProgressLine {
    const char* program; // the name the line starts with
    bool wanted = true;  // false: the line is never drawn, as for work too short to watch
    int shown = -1;      // -1 until it is known whether standard error is a terminal
    int percent = -1;
    bool open = false; // the bar was drawn and no newline has ended it yet
};

// Draws the bar at done of total; at done == total the line is ended.
void show_progress(ProgressLine& line, uint64_t done, uint64_t total);
// Whatever is printed next starts on a line of its own.
void end_progress_line(ProgressLine& line);
