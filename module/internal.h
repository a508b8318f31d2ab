// Rules that the sizing pass and the loaders share, so that both walk the data alike.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "module.h"

// XM: where the first pattern starts, and the span of one pattern in the file.
uint64_t xm_first_pattern(const ByteReader& reader);
uint64_t xm_pattern_span(const ByteReader& reader, uint64_t at);
// XM sample count of the instrument at `at`; always read from its fixed offset.
uint16_t xm_instrument_sample_count(const ByteReader& reader, uint64_t at);

// Lengths of a sample in frames, after loop normalisation, and its bytes in the file.
struct SampleShape {
    uint32_t length;
    uint32_t loop_length;
    uint32_t byte_length;
    bool ping_pong;
    bool sixteen_bit;
};
SampleShape xm_sample_shape(const ByteReader& reader, uint64_t header);
SampleShape mod_sample_shape(const ByteReader& reader, int sample);

// Gives a cell its internal effect and parameter; the converters read as tables with it.
inline void set_effect(PatternSlot& cell, uint8_t effect, uint8_t param)
{
    cell.effect = effect;
    cell.param = param;
}

// MOD channel count from the signature at 1080; 0 for an unknown signature.
uint8_t mod_channel_count(const ByteReader& reader, bool* flt8);
constexpr uint64_t MOD_PATTERN_DATA = 1084;
constexpr int MOD_SAMPLES = 31;

// S3M layout.
constexpr uint64_t S3M_ORDER_LIST = 96;
constexpr int S3M_CHANNELS = 32;
constexpr uint8_t S3M_UNMAPPED = 0xFF;
uint64_t s3m_instrument_header(const ByteReader& reader, int instrument);
// Output channel per channel setting 0..15 (S3M_UNMAPPED when unused); returns the count.
uint8_t s3m_channel_map(const ByteReader& reader, uint8_t map[16]);
// Frames that sizing counts for the instrument at `header` (0 when it holds no sample).
uint32_t s3m_sized_frames(const ByteReader& reader, uint64_t header);
