// Shared by the logo and font tests: the BMP fields they check, and the decoder as the intro
// calls it (flipped so that the first row is the picture's bottom row, three channels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t bmp_u16(const uint8_t* file, size_t at)
{
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8);
}

inline uint32_t bmp_u32(const uint8_t* file, size_t at)
{
    return bmp_u16(file, at) | bmp_u16(file, at + 2) << 16;
}

struct DecodedImage {
    int width, height, file_channels;
    std::vector<uint8_t> rgb; // bottom row first, as GL wants it
};

// Returns an image of width 0 when the decoder refuses the bytes.
DecodedImage decode_like_intro(const uint8_t* bytes, size_t length);

// The decoded colour of pixel (x, y), counted from the picture's top-left corner.
inline const uint8_t* decoded_pixel(const DecodedImage& image, int x, int y)
{
    size_t row = static_cast<size_t>(image.height - 1 - y);
    return &image.rgb[(row * image.width + x) * 3];
}
