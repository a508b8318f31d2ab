// The standard CRC-32 (the one zlib and PNG use), table-driven, for the checksums in --dump.
#include <array>

#include "intro_render.h"

namespace {

// Runs a CRC a byte at a time through a 256-entry table that the compiler fills in, each entry
// being one byte value after eight shift steps; 16-bit frames are split into bytes and go through
// the same update.
constexpr std::array<uint32_t, 256> make_crc_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t length)
{
    // Undoes the inversion of the previous call's result, so a sum can be continued piece by
    // piece; a new one starts from 0.
    crc = ~crc;
    for (size_t i = 0; i < length; i++)
        crc = CRC_TABLE[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t crc32_frames(const int16_t* frames, size_t count)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < count; i++) {
        uint16_t frame = static_cast<uint16_t>(frames[i]);
        const uint8_t bytes[2] = {static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)};
        crc = crc32_update(crc, bytes, 2);
    }
    return crc;
}
