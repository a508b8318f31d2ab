// Format detection and the sizing pass: one walk over the data that counts everything
// the Player block must hold, and refuses data whose counts exceed the model's limits.
#include "internal.h"

namespace {

bool is_xm(const ByteReader& r)
{
    return r.matches(0, "Extended Module: ") && r.u8(37) == 0x1A && r.u8(58) == 4 && r.u8(59) == 1;
}

bool is_s3m(const ByteReader& r)
{
    return r.u8(29) == 0x10 && r.u8(30) == 0 && r.u8(31) == 0 && r.matches(44, "SCRM");
}

// Whether any of the first song_length order entries names no stored pattern.
bool has_stray_orders(const ByteReader& r, uint16_t song_length, uint16_t patterns)
{
    for (uint16_t i = 0; i < song_length; i++)
        if (r.u8(80 + i) >= patterns) return true;
    return false;
}

const char* size_xm(const ByteReader& r, ModuleSize& size)
{
    uint16_t channels = r.u16le(68);
    uint16_t patterns = r.u16le(70);
    uint16_t instruments = r.u16le(72);
    if (channels > MAX_CHANNELS) return "too many channels (more than 255)";
    if (patterns > 256) return "too many patterns (more than 256)";
    if (instruments > 255) return "too many instruments (more than 255)";

    uint64_t rows = 0;
    uint64_t at = xm_first_pattern(r);
    for (uint16_t p = 0; p < patterns; p++) {
        uint16_t pattern_rows = r.u16le(at + 5);
        if (r.u16le(at + 7) == 0)
            pattern_rows = 64;
        else if (pattern_rows > MAX_PATTERN_ROWS)
            return "pattern with more than 256 rows";
        rows += pattern_rows;
        at += xm_pattern_span(r, at);
    }

    uint16_t song_length = r.u16le(64) < MAX_ORDERS ? r.u16le(64) : MAX_ORDERS;
    uint16_t pattern_count = patterns;
    if (has_stray_orders(r, song_length, patterns)) {
        pattern_count++;
        rows += 64;
    }

    uint64_t samples = 0;
    uint64_t frames = 0;
    for (uint16_t k = 0; k < instruments; k++) {
        uint16_t count = xm_instrument_sample_count(r, at);
        samples += count;
        if (samples > 0xFFFF) return "too many samples (more than 65535)";
        uint64_t header = at + r.u32le(at);
        uint64_t data_bytes = 0;
        for (uint16_t j = 0; j < count; j++) {
            SampleShape shape = xm_sample_shape(r, header + 40 * uint64_t{j});
            uint32_t limit = shape.ping_pong ? MAX_PING_PONG_FRAMES : MAX_SAMPLE_FRAMES;
            if (shape.length > limit) return "sample too long";
            frames += shape.length;
            data_bytes += shape.byte_length;
        }
        at = header + 40 * uint64_t{count} + data_bytes;
    }

    // Up to 65535 samples of 2^20 frames do not fit 32 bits; no block could hold them.
    if (frames > MAX_PLAYER_BYTES) return "module too large";
    size.format = FORMAT_XM;
    size.total_rows = static_cast<uint32_t>(rows);
    size.total_frames = static_cast<uint32_t>(frames);
    size.pattern_count = pattern_count;
    size.sample_count = static_cast<uint16_t>(samples);
    size.song_length = song_length;
    size.channel_count = static_cast<uint8_t>(channels);
    size.instrument_count = static_cast<uint8_t>(instruments);
    return nullptr;
}

const char* size_s3m(const ByteReader& r, ModuleSize& size)
{
    uint16_t order_count = r.u16le(32);
    uint16_t instruments = r.u16le(34);
    uint16_t patterns = r.u16le(36);

    uint32_t song_length = 0;
    for (uint16_t i = 0; i < order_count; i++) {
        uint8_t entry = r.u8(S3M_ORDER_LIST + i);
        if (entry == 255) break;
        if (entry == 254) continue;
        if (++song_length > MAX_ORDERS) return "too many orders (more than 256)";
    }
    if (instruments > 255) return "too many instruments (more than 255)";
    if (patterns > 256) return "too many patterns (more than 256)";

    uint64_t frames = 0;
    for (uint16_t i = 0; i < instruments; i++) {
        uint32_t sample_frames = s3m_sized_frames(r, s3m_instrument_header(r, i));
        if (sample_frames > MAX_SAMPLE_FRAMES) return "sample too long";
        frames += sample_frames;
    }

    uint8_t map[16];
    size.format = FORMAT_S3M;
    size.song_length = static_cast<uint16_t>(song_length);
    size.sample_count = instruments;
    size.instrument_count = static_cast<uint8_t>(instruments);
    size.pattern_count = patterns;
    size.total_rows = 64u * patterns;
    size.channel_count = s3m_channel_map(r, map);
    size.total_frames = static_cast<uint32_t>(frames);
    return nullptr;
}

const char* size_mod(const ByteReader& r, ModuleSize& size)
{
    bool flt8 = false;
    uint8_t channels = mod_channel_count(r, &flt8);
    if (channels == 0) return "unrecognised format";

    uint64_t frames = 0;
    for (int i = 0; i < MOD_SAMPLES; i++)
        frames += mod_sample_shape(r, i).length;

    uint8_t highest = 0;
    for (int i = 0; i < 128; i++)
        if (r.u8(952 + i) > highest) highest = r.u8(952 + i);
    uint16_t patterns = static_cast<uint16_t>(highest + 1);
    if (flt8) patterns = static_cast<uint16_t>((patterns + 1) / 2);

    size.format = flt8 ? FORMAT_MOD_FLT8 : FORMAT_MOD;
    size.instrument_count = MOD_SAMPLES;
    size.sample_count = MOD_SAMPLES;
    size.song_length = r.u8(950);
    size.pattern_count = patterns;
    size.total_rows = 64u * patterns;
    size.channel_count = channels;
    size.total_frames = static_cast<uint32_t>(frames);
    if (MOD_PATTERN_DATA + frames > r.length) return "sample data runs past the end of the file";
    return nullptr;
}

} // namespace

const char* size_module(const uint8_t* data, size_t length, ModuleSize& size)
{
    ByteReader reader{data, length};
    size = ModuleSize{};
    if (is_xm(reader)) return size_xm(reader, size);
    if (is_s3m(reader)) return size_s3m(reader, size);
    return size_mod(reader, size);
}
