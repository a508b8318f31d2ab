// make-release's parts: the release file as read, the rules its texts, its logo and its
// music's timing must keep, and the C++ source of the constants the intro is built from.
// Every part adds what is wrong to the release's list of problems, with the place in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/model.h"
#include "timeline/layout.h"
#include "timeline/timeline.h"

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
    // A page's heading may say at which order position of the music the page begins.
    bool begins_given = false;
    uint8_t begins = 0;
    SourcePosition begins_at{}; // of the position's first digit
};

constexpr uint32_t TEXT_COLUMN = 2;

struct Setting {
    bool given = false;
    std::string value;   // as written (the title in UTF-8)
    SourcePosition at{}; // of the value's first character
};

struct Release {
    std::string path; // as given on the command line
    Setting title;
    Setting version; // the release's number, which the packages' version ends in
    Setting music;   // a path relative to the release file's folder
    Setting logo;
    TextBlock pages[SCENE_COUNT];
    TextBlock scroll;
    SceneSchedule schedule = DEFAULT_SCHEDULE; // the pages' own positions, once read
    std::vector<Problem> problems;
    size_t unkept_mistakes = 0; // beyond the problems kept, which are enough to act on
    // Bytes that are no UTF-8: the first is a problem (its index in problems), the rest are
    // counted in its message.
    size_t bytes_not_utf8 = 0;
    size_t first_not_utf8 = 0;
};

// The files a release reads, and their limits: nothing larger can be a module the loader
// accepts (its whole block holds at most this) or a logo of the intro's kind (file header,
// the largest info header, a full palette and 64 rows of 304 bytes).
constexpr uint64_t MAX_RELEASE_FILE_BYTES = 16 << 20;
constexpr uint64_t MAX_MODULE_BYTES = MAX_PLAYER_BYTES;
constexpr uint64_t MAX_LOGO_BYTES = 14 + 124 + 4 * 256 + (LOGO_WIDTH + 3) / 4 * 4 * LOGO_HEIGHT;
// A logo's text source (letter drawings and a shading recipe) is a few kilobytes.
constexpr uint64_t MAX_LOGO_SOURCE_BYTES = 1 << 20;

void add_problem(Release& release, SourcePosition at, const std::string& message);
void add_warning(Release& release, SourcePosition at, const std::string& message);

// Reads and parses the file; characters the font cannot draw are problems here. False when
// it cannot be read at all.
bool read_release(const char* path, Release& release);
// The problems printed, in the order of the file; the rest are counted.
constexpr size_t LISTED_PROBLEMS = 40;

// The text of a block as the intro holds it: its lines joined by newlines.
std::string block_text(const TextBlock& block);

// The schedule the pages' headings give, the other pages keeping where they begin by default:
// positions out of the order the music shows the pages in are refused.
void check_schedule(Release& release);
// A page shown for over a minute is worth a warning: the next page may begin earlier.
void warn_long_showing(Release& release, const Timeline& timeline, size_t index);

// The longest scroll message, in characters. One pass of it from the right edge takes
// (24 * 4096 + 1024) / 90 s, over 18 minutes, longer than anyone watches; and the scroller's x,
// a float, stays below 2^17 in size, where it is exact to 1/128 of a pixel, so the message
// moves as smoothly at its end as at its start.
constexpr size_t MAX_SCROLL_CHARACTERS = 4096;

// The texts against the picture: widths, the page band, the dot leaders, the scroll message
// and the title.
void check_texts(Release& release);

// Where a file the release names lies: beside the release file unless the path is absolute.
std::string beside_release(const Release& release, const std::string& path);

// Reads a regular file of at most `limit` bytes; anything else (a FIFO, a device, a folder, a
// larger file) is refused without waiting on it. The error says why, in a few words, naming
// the limit by `largest`.
bool read_bounded(const std::string& path, uint64_t limit, const char* largest,
                  std::vector<uint8_t>& bytes, std::string& error);
// A path as a Make or Ninja dependency file names it; false for one that it cannot hold (a
// control character, a trailing backslash).
bool depfile_path(const std::string& path, std::string& escaped);

// The music and the logo the release names, read from their files with the limits above; a
// logo named NAME.txt is its text source, drawn as make-logo draws it. False, with the reason
// as the setting's problem, when they cannot be read (or the source does not draw).
bool read_music(Release& release, std::vector<uint8_t>& module);
bool read_logo(Release& release, std::vector<uint8_t>& logo);

// The music's data against its headers: refused when cut short.
void check_music(Release& release, const std::vector<uint8_t>& module);
// The logo against what the intro draws: a 302 x 64 BMP with 8 bits a pixel, whole.
void check_logo(Release& release, const std::vector<uint8_t>& logo);

// The release's timeline at the rate the timing is judged at. False, with the loader's reason
// as the music's problem, when the module does not load.
bool make_timeline(Release& release, const std::vector<uint8_t>& module, Timeline& timeline);
// The timing: every page shown and typed out before the next one is asked for, and music that
// sounds. One verdict a row of the timeline.
enum class Verdict { GOOD, TOO_SHORT, LITTLE_TIME };
std::vector<Verdict> judge_timeline(Release& release, const std::vector<uint8_t>& module,
                                    const Timeline& timeline);
void print_timeline(const Release& release, const std::vector<uint8_t>& module,
                    const Timeline& timeline, const std::vector<Verdict>& verdicts);

// Code page 850 and the font: the cell that draws a character (a code point), or -1 when
// the font has none for it.
int font_cell(uint32_t code_point);
// Whether the font's cell holds a drawing (the space's cell is empty, as are a few others).
bool cell_drawn(uint8_t cell);

// The constants as C++ source.
std::string constants_source(const Release& release, const std::vector<uint8_t>& module,
                             const std::vector<uint8_t>& logo);
