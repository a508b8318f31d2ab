// The one way module bytes are read: a byte at or past the end of the data reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Offsets are 64-bit so that offsets computed from hostile fields never wrap.
struct ByteReader {
    const uint8_t* data;
    uint64_t length;

    uint8_t u8(uint64_t at) const { return at < length ? data[at] : 0; }
    int8_t s8(uint64_t at) const { return static_cast<int8_t>(u8(at)); }
    uint16_t u16le(uint64_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    uint16_t u16be(uint64_t at) const { return static_cast<uint16_t>(u8(at) << 8 | u8(at + 1)); }
    uint32_t u32le(uint64_t at) const
    {
        return static_cast<uint32_t>(u16le(at)) | static_cast<uint32_t>(u16le(at + 2)) << 16;
    }
    // The size bytes from `at` as a reader of their own; bytes past the range read as 0.
    ByteReader range(uint64_t at, uint64_t size) const
    {
        if (at >= length) return {data, 0};
        return {data + at, size < length - at ? size : length - at};
    }
    bool matches(uint64_t at, const char* text) const
    {
        for (uint64_t i = 0; text[i] != 0; i++)
            if (u8(at + i) != static_cast<uint8_t>(text[i])) return false;
        return true;
    }
};
