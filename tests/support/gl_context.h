// A real GL context for the picture's unit tests: a private X server started for the test
// process and one 1024x768 window with a 1.2 context, in the intro's resting GL state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Pixel {
    uint8_t r, g, b;
    bool operator==(const Pixel&) const = default;
};

// The back buffer as the window shows it: row 0 at the top.
struct Picture {
    std::vector<Pixel> pixels;
    Pixel at(int x, int y) const { return pixels[static_cast<size_t>(y) * 1024 + x]; }
};

Picture read_picture();
void clear_picture();

// A BMP file image of 24-bit pixels given top row first, for textures made in a test.
std::vector<uint8_t> make_bmp(int width, int height, const std::vector<Pixel>& top_down);
