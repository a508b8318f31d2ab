// The helpers the asset generators share; see asset_tools.h.
#include "asset_tools.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <stb/stb_image_write.h>

namespace {

// Supplies the generators with text input, error labels and byte output. Multi-byte numbers go
// through put_u16 in the end, so the low byte comes first whatever machine runs the tool.
// bmp_headers returns the start of a file, to which the caller appends palette and pixel rows
// before write_file stores the lot. where takes the index of a line as read_lines stored it, and
// the result of fail is meant to be returned from main.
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
        // getline removes only the "\n", so a "\r" left from a "\r\n" ending would otherwise count
        // as a character of the row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Reaching the end also sets the stream's fail state, so only bad tells a real read error from
    // a normal finish.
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

void put_u16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

std::vector<uint8_t> bmp_headers(int width, int height, int bits_per_pixel, int palette_size)
{
    // Rounds the row up to whole 32-bit units: 302 pixels of 8 bits are 2416 bits, which gives 76
    // units or 304 bytes.
    uint32_t row_bytes = (static_cast<uint32_t>(width) * bits_per_pixel + 31) / 32 * 4;
    uint32_t pixel_bytes = row_bytes * static_cast<uint32_t>(height);
    // Each palette entry takes four bytes, so 20 colours put the pixels at 14 + 40 + 80 = 134.
    uint32_t pixel_offset = BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * palette_size;
    std::vector<uint8_t> out{'B', 'M'};
    put_u32(out, pixel_offset + pixel_bytes);
    put_u32(out, 0);
    put_u32(out, pixel_offset);
    put_u32(out, BMP_INFO_HEADER);
    put_u32(out, width);
    put_u32(out, height);
    put_u16(out, 1); // planes
    put_u16(out, bits_per_pixel);
    put_u32(out, 0); // no compression
    put_u32(out, pixel_bytes);
    put_u32(out, PIXELS_PER_METRE);
    put_u32(out, PIXELS_PER_METRE);
    put_u32(out, palette_size);
    put_u32(out, 0); // every colour is important
    return out;
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close(); // a write the disk refuses shows only when the buffer is flushed
    return !file.fail();
}

bool write_png(const char* path, int width, int height, const std::vector<uint8_t>& pixels,
               int components)
{
    return stbi_write_png(path, width, height, components, pixels.data(), width * components) != 0;
}

int fail(const char* tool, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}
