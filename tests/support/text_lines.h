// A text cut at its newlines, as the tests compare pages and constants line by line.
#pragma once

#include <string>
#include <vector>

// The lines of a NUL-terminated text: one entry per newline more than the text holds, the
// last one empty where the text ends in a newline.
inline std::vector<std::string> lines_of(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* p = text; *p != 0; p++) {
        if (*p == '\n')
            lines.emplace_back();
        else
            lines.back() += *p;
    }
    return lines;
}
