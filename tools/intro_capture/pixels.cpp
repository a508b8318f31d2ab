// The picture read back from GL, for the video and the still alike: turned top row first,
// as picture files and ffmpeg's raw frames have it, and enlarged for --scale.
#include <GL/gl.h>

#include <algorithm>

#include "intro_capture.h"
#include "scene/scene.h"

void read_pixels(std::vector<uint32_t>& bottom_up)
{
    // The pbuffer's own layout, which GL hands over without converting it.
    bottom_up.resize(static_cast<size_t>(WINDOW_WIDTH) * WINDOW_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
}

void arrange_picture(const std::vector<uint32_t>& bottom_up, uint32_t scale,
                     std::vector<uint32_t>& picture)
{
    // GL's row 0 is the bottom one; a picture file's row 0 is the top.
    const size_t out_width = static_cast<size_t>(WINDOW_WIDTH) * scale;
    picture.resize(out_width * WINDOW_HEIGHT * scale);
    uint32_t* out = picture.data();
    for (int y = WINDOW_HEIGHT - 1; y >= 0; y--) {
        const uint32_t* row = bottom_up.data() + static_cast<size_t>(y) * WINDOW_WIDTH;
        uint32_t* first = out;
        for (int x = 0; x < WINDOW_WIDTH; x++)
            out = std::fill_n(out, scale, row[x]);
        for (uint32_t copy = 1; copy < scale; copy++)
            out = std::copy(first, first + out_width, out);
    }
}

void read_picture(uint32_t scale, std::vector<uint32_t>& picture)
{
    static std::vector<uint32_t> bottom_up;
    read_pixels(bottom_up);
    arrange_picture(bottom_up, scale, picture);
}
