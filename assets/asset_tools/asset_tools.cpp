// The helpers the asset generators share; see asset_tools.h.
#include "asset_tools.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <stb/stb_image_write.h>

#include "module/byte_writer.h"

namespace {

// These two sizes do double duty: they are added up for the pixel offset, and the info header's
// size is also written as its own first field.
constexpr uint32_t BMP_FILE_HEADER = 14;
constexpr uint32_t BMP_INFO_HEADER = 40;
constexpr uint32_t PIXELS_PER_METRE = 2835; // 72 dots per inch

} // namespace

std::string where(size_t index)
{
    return "line " + std::to_string(index + 1) + ": ";
}

bool read_lines(const char* path, std::vector<std::string>& lines)
{
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        // getline removes "\n" but leaves the "\r" of a "\r\n" ending, which would make an
        // eight-character pixel row nine characters long.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // The loop ends at the end of the file and on a read error alike; bad() tells the two apart.
    // After an error, lines still holds what was read before it.
    return !file.bad();
}

std::vector<std::string> split_words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

std::vector<uint8_t> bmp_headers(int width, int height, int bits_per_pixel, int palette_size)
{
    // Rounds the row up to whole 32-bit words: 302 pixels at 8 bits are 2416 bits, (2416 + 31) /
    // 32 = 76 words, 304 bytes.
    uint32_t row_bytes = (static_cast<uint32_t>(width) * bits_per_pixel + 31) / 32 * 4;
    uint32_t pixel_bytes = row_bytes * static_cast<uint32_t>(height);
    // A palette entry takes four bytes, so 20 colours put the pixels at 14 + 40 + 80 = 134.
    uint32_t pixel_offset = BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_size;
    std::vector<uint8_t> out{'B', 'M'};
    append_u32le(out, pixel_offset + pixel_bytes);
    append_u32le(out, 0);
    append_u32le(out, pixel_offset);
    append_u32le(out, BMP_INFO_HEADER);
    append_u32le(out, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, so the caller has to append the last row
    // first.
    append_u32le(out, static_cast<uint32_t>(height));
    append_u16le(out, 1); // planes
    append_u16le(out, static_cast<uint16_t>(bits_per_pixel));
    append_u32le(out, 0); // no compression
    append_u32le(out, pixel_bytes);
    append_u32le(out, PIXELS_PER_METRE);
    append_u32le(out, PIXELS_PER_METRE);
    append_u32le(out, static_cast<uint32_t>(palette_size));
    append_u32le(out, 0); // every colour is important
    return out;
}

int refuse_output_clash(const char* tool, const char* input,
                        const std::vector<NamedOutput>& outputs)
{
    guard_outputs();
    std::string clash = find_output_clash({input}, outputs, "which it reads");
    if (clash.empty()) return 0;
    std::fprintf(stderr, "%s: %s\n", tool, clash.c_str());
    return 2;
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    // An empty result means success; the text of an error is dropped, and callers name the path
    // themselves.
    return write_whole_file(path, bytes.data(), bytes.size()).empty();
}

namespace {

// The encoder may hand over its output in pieces, so each call appends to the vector passed as
// context.
void append_bytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

} // namespace

bool write_png(const char* path, int width, int height, const std::vector<uint8_t>& pixels,
               int components)
{
    std::vector<uint8_t> png;
    // The PNG is encoded in memory first, and && keeps the file from being written when that
    // fails. The stride is width * components because the rows are packed without padding.
    return stbi_write_png_to_func(append_bytes, &png, width, height, components, pixels.data(),
                                  width * components) != 0 &&
           write_file(path, png);
}

int fail(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}
