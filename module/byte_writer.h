// The one way the programs and tests that make files write multi-byte fields: ByteReader's
// counterpart, in the byte orders the formats use. A field is appended at the end of a
// buffer, or stored at an offset, growing the buffer with zeros when it is shorter. The
// engine itself writes no files and does not use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void append_u16le(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void append_u32le(std::vector<uint8_t>& out, uint32_t value)
{
    append_u16le(out, static_cast<uint16_t>(value));
    append_u16le(out, static_cast<uint16_t>(value >> 16));
}

inline void put_u8(std::vector<uint8_t>& bytes, size_t at, uint8_t value)
{
    if (bytes.size() <= at) bytes.resize(at + 1);
    bytes[at] = value;
}

inline void put_u16le(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    put_u8(bytes, at, static_cast<uint8_t>(value));
    put_u8(bytes, at + 1, static_cast<uint8_t>(value >> 8));
}

inline void put_u32le(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    put_u16le(bytes, at, static_cast<uint16_t>(value));
    put_u16le(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

inline void put_u16be(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    put_u8(bytes, at, static_cast<uint8_t>(value >> 8));
    put_u8(bytes, at + 1, static_cast<uint8_t>(value));
}
