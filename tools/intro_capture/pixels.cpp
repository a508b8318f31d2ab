// The picture read back from GL, for the video and the still alike: top row first, as picture
// files and ffmpeg's raw frames have it, and enlarged for --scale.
#include <GL/gl.h>

#include <algorithm>

#include "intro_capture.h"
#include "scene/scene.h"

void read_pixels(std::vector<uint32_t>& pixels)
{
    // The pbuffer's own layout, which GL hands over without converting it; GL's row 0 is the
    // bottom one, and inverted packing copies the rows the other way round.
    pixels.resize(static_cast<size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
}

void enlarge_picture(const std::vector<uint32_t>& pixels, uint32_t scale,
                     std::vector<uint32_t>& picture)
{
    const size_t out_width = static_cast<size_t>(WINDOW_WIDTH) * scale;
    picture.resize(out_width * WINDOW_HEIGHT * scale);
    uint32_t* out = picture.data();
    for (int y = 0; y < WINDOW_HEIGHT; y++) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * WINDOW_WIDTH;
        uint32_t* first = out;
        for (int x = 0; x < WINDOW_WIDTH; x++)
            out = std::fill_n(out, scale, row[x]);
        for (uint32_t copy = 1; copy < scale; copy++)
            out = std::copy(first, first + out_width, out);
    }
}

void read_picture(uint32_t scale, std::vector<uint32_t>& picture)
{
    if (scale == 1) return read_pixels(picture);
    static std::vector<uint32_t> pixels;
    read_pixels(pixels);
    enlarge_picture(pixels, scale, picture);
}
