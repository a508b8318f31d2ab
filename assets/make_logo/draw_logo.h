// The group's wordmark drawn from its text source (assets/logo.txt): the lines of the file in,
// the picture out. make-logo writes it as a file; make-release draws a release's logo from its
// source, so that editing the source is enough.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The logo as large as the intro shows it: RGB pixels, rows top to bottom.
struct LogoPreview {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

// The logo as an uncompressed 8-bit paletted BMP of 302 x 64, and with a preview its pixels.
// False with the reason ("line N: ..." where a line is at fault) when the source does not draw
// a logo.
bool draw_logo(const std::vector<std::string>& source, std::vector<uint8_t>& bmp,
               LogoPreview* preview, std::string& error);

// The square program icon of `size` pixels: the word's first letter, shaded the same way, as
// RGBA pixels on a transparent ground.
bool draw_logo_icon(const std::vector<std::string>& source, int size, std::vector<uint8_t>& rgba,
                    std::string& error);
