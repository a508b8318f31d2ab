// page-head: writes what the page's <head> says of the release before any script runs: its
// title, and an icon made from its logo (its first letter, the lit columns up to the first
// unlit one, centred in a square of the lit rows' height on a clear ground, as an inline
// PNG); and the values the page's script takes from the intro (the output rate and the
// picture's size), as a script. Built for node at build time:
//     node page_head.js HEAD_OUTPUT VALUES_OUTPUT
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "assets/release.h"
#include "player/player.h"
#include "timeline/layout.h"
#include "tools/output_file/output_file.h"

namespace {

// The title as HTML text.
std::string escaped(const char* text)
{
    std::string out;
    for (const char* c = text; *c != '\0'; c++) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    }
    return out;
}

std::string base64(const std::string& bytes)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += DIGITS[(group >> 18) & 63];
        out += DIGITS[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? DIGITS[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[group & 63] : '=';
    }
    return out;
}

void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

// The icon as a PNG, or an empty string when the logo cannot be read.
std::string icon_png()
{
    int width = 0, height = 0, channels = 0;
    uint8_t* logo = stbi_load_from_memory(RELEASE_LOGO, static_cast<int>(RELEASE_LOGO_SIZE), &width,
                                          &height, &channels, 4);
    if (logo == nullptr) return {};
    auto lit = [&](int x, int y) {
        const uint8_t* p = logo + 4 * (static_cast<size_t>(y) * width + x);
        return (p[0] | p[1] | p[2]) != 0;
    };
    int first_column = width, top = height, bottom = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (lit(x, y)) {
                if (x < first_column) first_column = x;
                if (y < top) top = y;
                bottom = y;
            }
    std::string png;
    if (bottom >= 0) {
        int last_column = first_column;
        auto column_lit = [&](int x) {
            for (int y = top; y <= bottom; y++)
                if (lit(x, y)) return true;
            return false;
        };
        while (last_column + 1 < width && column_lit(last_column + 1))
            last_column++;
        const int letter = last_column - first_column + 1;
        const int side = std::max(bottom - top + 1, letter);
        const int left = first_column - (side - letter) / 2;
        std::vector<uint8_t> icon(4 * static_cast<size_t>(side) * side, 0);
        for (int y = 0; y < side && top + y < height; y++)
            for (int x = 0; x < side; x++) {
                const int from = left + x;
                // Black is the logo's background: the icon's is clear.
                if (from < first_column || from > last_column || !lit(from, top + y)) continue;
                const uint8_t* p = logo + 4 * (static_cast<size_t>(top + y) * width + from);
                std::copy(p, p + 4, icon.begin() + 4 * (static_cast<size_t>(y) * side + x));
            }
        stbi_write_png_compression_level = 9;
        stbi_write_png_to_func(append, &png, side, side, 4, icon.data(), 4 * side);
    }
    stbi_image_free(logo);
    return png;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: page-head HEAD_OUTPUT VALUES_OUTPUT\n");
        return 2;
    }
    const std::string png = icon_png();
    if (png.empty()) {
        std::fprintf(stderr, "page-head: the release's logo cannot be made into an icon\n");
        return 1;
    }
    const std::string head = "<title>" + escaped(WINDOW_TITLE) +
                             "</title>\n<link rel=\"icon\" type=\"image/png\" "
                             "href=\"data:image/png;base64," +
                             base64(png) + "\">\n";
    // The rate the music is rendered at, which the page's audio context must run at, and
    // the size of the picture the page shows.
    const std::string values =
        "const INTRO_VALUES = Object.freeze({output_rate: " + std::to_string(PLAYBACK_RATE) +
        ", width: " + std::to_string(WINDOW_WIDTH) + ", height: " + std::to_string(WINDOW_HEIGHT) +
        "});\n";
    for (const auto& [path, text] : {std::pair{argv[1], head}, std::pair{argv[2], values}})
        if (std::string why = write_whole_file(path, text.data(), text.size()); !why.empty()) {
            std::fprintf(stderr, "page-head: cannot write %s: %s\n", path, why.c_str());
            return 1;
        }
    return 0;
}
