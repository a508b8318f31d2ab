// make-release's parts: the release file as read, the rules its texts, its logo and its
// music's timing must keep, and the C++ source of the constants the intro is built from.
// Every part adds what is wrong to the release's list of problems, with the place in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/layout.h"
#include "timeline.h"

// Line and column in the release file, both from 1, the column counting characters; line 0
// stands for the file as a whole.
struct SourcePosition {
    uint32_t line;
    uint32_t column;
};

struct Problem {
    SourcePosition at;
    bool warning; // printed, but the release is built
    std::string message;
};

// A page or the scroll message: the text lines under its heading, in the font's code page.
// Character i of a line stands in column i + 2 of the file, after the "|".
struct TextBlock {
    bool given = false;
    uint32_t heading_line = 0;
    std::vector<std::string> lines;
    std::vector<uint32_t> line_numbers;
};

constexpr uint32_t TEXT_COLUMN = 2;

struct Setting {
    bool given = false;
    std::string value;   // as written (the title in UTF-8)
    SourcePosition at{}; // of the value's first character
};

struct Release {
    std::string path;
    Setting title;
    Setting version; // the release's number, which the packages' version ends in
    Setting music;   // a path relative to the release file's folder
    Setting logo;
    TextBlock pages[SCENE_COUNT];
    TextBlock scroll;
    std::vector<Problem> problems;
};

void add_problem(Release& release, SourcePosition at, const std::string& message);
void add_warning(Release& release, SourcePosition at, const std::string& message);

// Reads and parses the file; characters the font cannot draw are problems here. False when
// it cannot be read at all.
bool read_release(const char* path, Release& release);

// The text of a block as the intro holds it: its lines joined by newlines.
std::string block_text(const TextBlock& block);

// The texts against the picture: widths, the page band, the dot leaders, the scroll message
// and the title.
void check_texts(Release& release);

// Where a file the release names lies: beside the release file unless the path is absolute.
std::string beside_release(const Release& release, const std::string& path);
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The logo against what the intro draws: a 302 x 64 BMP with 8 bits a pixel.
void check_logo(Release& release, const std::vector<uint8_t>& logo);

// The music against the scene schedule: every page shown, and typed out before the next one
// is asked for. Also prints the timeline to standard output.
void check_timing(Release& release, const std::vector<uint8_t>& module);

// Code page 850 and the font: the cell that draws a character (a code point), or -1 when
// the font has none for it.
int font_cell(uint32_t code_point);
// Whether the font's cell holds a drawing (the space's cell is empty, as are a few others).
bool cell_drawn(uint8_t cell);

// The constants as C++ source.
std::string constants_source(const Release& release, const std::vector<uint8_t>& module,
                             const std::vector<uint8_t>& logo);
