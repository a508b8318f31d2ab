// A release other than the committed one, built in code: its release file, a song whose order
// positions last different times, and a logo of its own; and what its proof sheet must show.
// The release tests edit its file into broken ones, and build a capture of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/module_writer.h"

// The release file, in UTF-8, naming song.xm and logo.bmp beside it.
extern const char OTHER_RELEASE[];

// The rows of the pattern at each order position, at 3 ticks of 20 ms a row; the song goes
// back to position 1 after its last one.
extern const std::vector<uint16_t> OTHER_SONG_ROWS;

// An XM song of one pattern per order position with the given rows, a note at the start of
// each, going back to `restart` after its last position.
Bytes release_song(const std::vector<uint16_t>& rows, uint8_t restart = 1);

// The other release's logo: a BMP of 302 x 64 with 8 bits a pixel, a white frame around a
// gold bar on black.
Bytes other_logo();
// An uncompressed BMP of any size with 24 bits a pixel, all black.
Bytes black_bmp24(int width, int height);

// A page as its proof sheet picture must show it: the text in the font's code page, and the
// top-left corner of its block as the page layout puts it.
struct ShownPage {
    const char* name;
    const char* text;
    int origin_x;
    int origin_y;
};
extern const ShownPage OTHER_PAGES[6]; // in the order of the scenes

bool write_bytes(const std::string& path, const Bytes& bytes);
std::string read_text(const std::string& path);
// Writes release.txt, song.xm and logo.bmp into dir.
bool write_other_release(const std::string& dir);

// A program run to its end: its exit status (-1 when a signal ended it) and what it printed.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};
// Runs a command line (quoted as the shell needs it) with no input, its output collected
// through files in dir.
ToolRun run_tool(const std::string& command, const std::string& dir);
