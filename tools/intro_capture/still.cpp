// Stills: one picture as a PNG, through the stb image writer, into an open file.
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "intro_capture.h"

namespace {

struct PngSink {
    int fd;
    int error; // the first write's errno, or 0
};

void write_to_sink(void* context, void* data, int size)
{
    PngSink& sink = *static_cast<PngSink*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t left = static_cast<size_t>(size);
    while (left > 0 && sink.error == 0) {
        ssize_t written = write(sink.fd, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            sink.error = written < 0 ? errno : ENOSPC;
            return;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

std::string write_png(int fd, const std::vector<uint32_t>& picture, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgb(picture.size() * 3);
    for (size_t i = 0; i < picture.size(); i++) {
        uint8_t pixel[4];
        std::memcpy(pixel, &picture[i], 4); // blue, green, red, unused
        rgb[3 * i] = pixel[2];
        rgb[3 * i + 1] = pixel[1];
        rgb[3 * i + 2] = pixel[0];
    }
    PngSink sink = {fd, 0};
    stbi_write_png_compression_level = 9; // mostly black: it pays to squeeze
    int stride = static_cast<int>(width * 3);
    bool encoded = stbi_write_png_to_func(write_to_sink, &sink, static_cast<int>(width),
                                          static_cast<int>(height), 3, rgb.data(), stride) != 0;
    if (sink.error != 0) return std::strerror(sink.error);
    if (!encoded) return "the picture cannot be encoded as PNG";
    return "";
}
