// Format detection and the sizing pass: one walk over the data that counts everything
// the Player block must hold, and refuses data whose counts exceed the model's limits.
#include <algorithm>

#include "internal.h"

namespace {

// Data with another version number fails here and goes on to the later format tests in
// size_module.
bool is_xm(const ByteReader& r)
{
    return r.matches(XM_ID_TEXT_AT, "Extended Module: ") && r.u8(XM_ID_MARK_AT) == 0x1A &&
           r.u16le(XM_VERSION_AT) == 0x0104;
}

bool is_s3m(const ByteReader& r)
{
    return r.u8(S3M_TYPE_AT) == 0x10 && r.u8(S3M_TYPE_AT + 1) == 0 && r.u8(S3M_TYPE_AT + 2) == 0 &&
           r.matches(S3M_ID_AT, "SCRM");
}

// Whether any of the first song_length order entries names no stored pattern.
bool has_stray_orders(const ByteReader& r, uint16_t song_length, uint16_t patterns)
{
    for (uint16_t i = 0; i < song_length; i++)
        if (r.u8(XM_ORDERS_AT + i) >= patterns) return true;
    return false;
}

const char* size_xm(const ByteReader& r, ModuleSize& size)
{
    uint16_t channels = r.u16le(XM_CHANNELS_AT);
    uint16_t patterns = r.u16le(XM_PATTERNS_AT);
    uint16_t instruments = r.u16le(XM_INSTRUMENTS_AT);
    // The limits come before the walk, which loops over these counts, and before the narrowing
    // casts at the end: 255 is the most a uint8_t holds.
    if (channels > MAX_CHANNELS) return "too many channels (more than 255)";
    if (patterns > MAX_PATTERNS) return "too many patterns (more than 256)";
    if (instruments > MAX_INSTRUMENTS) return "too many instruments (more than 255)";

    uint64_t rows = 0;
    // From here on, at walks through the data, since each pattern and instrument is found only by
    // adding up the sizes of those before it.
    uint64_t at = xm_first_pattern(r);
    for (uint16_t p = 0; p < patterns; p++) {
        uint16_t pattern_rows = xm_pattern_rows(r, at);
        if (pattern_rows > MAX_PATTERN_ROWS) return "pattern with more than 256 rows";
        rows += pattern_rows;
        at += xm_pattern_span(r, at);
    }

    uint16_t stored_length = r.u16le(XM_SONG_LENGTH_AT);
    uint16_t song_length = stored_length < MAX_ORDERS ? stored_length : MAX_ORDERS;
    uint16_t pattern_count = patterns;
    // One empty pattern is added however many orders are stray, so pattern_count can reach 257.
    if (has_stray_orders(r, song_length, patterns)) {
        pattern_count++;
        rows += EMPTY_PATTERN_ROWS;
    }

    uint64_t samples = 0;
    uint64_t frames = 0;
    for (uint16_t k = 0; k < instruments; k++) {
        uint16_t count = xm_instrument_sample_count(r, at);
        samples += count;
        if (samples > 0xFFFF) return "too many samples (more than 65535)";
        // An instrument is its own header, whose size is its first field, then all its sample
        // headers, then all their data. So data_bytes is gathered in the loop and added once the
        // headers are passed.
        uint64_t header = at + r.u32le(at);
        uint64_t data_bytes = 0;
        for (uint16_t j = 0; j < count; j++) {
            SampleShape shape = xm_sample_shape(r, header + XM_SAMPLE_HEADER_SIZE * j);
            uint32_t limit = shape.ping_pong ? MAX_PING_PONG_FRAMES : MAX_SAMPLE_FRAMES;
            if (shape.length > limit) return "sample too long";
            // The length in frames counts towards the block, the length in bytes towards the place
            // of the next instrument.
            frames += shape.length;
            data_bytes += shape.byte_length;
        }
        at = header + XM_SAMPLE_HEADER_SIZE * count + data_bytes;
    }

    // Up to 65535 samples of 2^20 frames do not fit 32 bits; no block could hold them.
    if (frames > MAX_PLAYER_BYTES) return "module too large";
    // size is filled in only once every check has passed.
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
    uint16_t instruments = r.u16le(S3M_INSTRUMENT_COUNT_AT);
    uint16_t patterns = r.u16le(S3M_PATTERN_COUNT_AT);

    uint8_t orders[MAX_ORDERS];
    uint32_t song_length = s3m_orders(r, orders);
    if (song_length > MAX_ORDERS) return "too many orders (more than 256)";
    if (instruments > MAX_INSTRUMENTS) return "too many instruments (more than 255)";
    if (patterns > MAX_PATTERNS) return "too many patterns (more than 256)";

    uint64_t frames = 0;
    for (uint16_t i = 0; i < instruments; i++) {
        // sized_frames is never less than the length that load_sample stores, so their sum leaves
        // room for every sample.
        uint32_t sample_frames = s3m_sample_shape(r, s3m_instrument_header(r, i)).sized_frames;
        if (sample_frames > MAX_SAMPLE_FRAMES) return "sample too long";
        frames += sample_frames;
    }

    uint8_t map[16];
    size.format = FORMAT_S3M;
    size.song_length = static_cast<uint16_t>(song_length);
    size.sample_count = instruments;
    size.instrument_count = static_cast<uint8_t>(instruments);
    size.pattern_count = patterns;
    size.total_rows = uint32_t{S3M_ROWS} * patterns;
    size.channel_count = s3m_channel_map(r, map);
    size.total_frames = static_cast<uint32_t>(frames);
    return nullptr;
}

// The last format tried: data that is neither XM nor S3M ends up here, and is refused if
// mod_channel_count finds no channels.
const char* size_mod(const ByteReader& r, ModuleSize& size)
{
    bool flt8 = false;
    uint8_t channels = mod_channel_count(r, &flt8);
    if (channels == 0) return "unrecognised format";

    uint64_t frames = 0;
    for (int i = 0; i < MOD_SAMPLES; i++)
        frames += mod_sample_shape(r, i).length;

    // Every order entry counts, even beyond the song length, because the sample data starts only
    // after the last stored pattern.
    uint8_t highest = 0;
    for (int i = 0; i < MOD_ORDER_ENTRIES; i++)
        highest = std::max(highest, r.u8(MOD_ORDERS_AT + i));
    uint16_t patterns = static_cast<uint16_t>(highest + 1);
    // Here the orders count 4-channel patterns: a highest entry of 6 means 7 of them, which round
    // up to 4 patterns of 8 channels.
    if (flt8) patterns = static_cast<uint16_t>((patterns + 1) / 2);

    size.format = flt8 ? FORMAT_MOD_FLT8 : FORMAT_MOD;
    size.instrument_count = MOD_SAMPLES;
    size.sample_count = MOD_SAMPLES;
    size.song_length = r.u8(MOD_SONG_LENGTH_AT);
    size.pattern_count = patterns;
    size.total_rows = uint32_t{MOD_ROWS} * patterns;
    size.channel_count = channels;
    size.total_frames = static_cast<uint32_t>(frames);
    if (MOD_PATTERNS_AT + frames > r.length) return "sample data runs past the end of the file";
    return nullptr;
}

// Every header must be there too: a file cut between two instruments reads the missing ones as
// empty, which would hide the cut.
uint64_t xm_described_length(const ByteReader& r)
{
    uint64_t at = xm_first_pattern(r);
    // end only ever grows, while at follows the same walk as size_xm. Each header's fixed fields
    // are added on their own, so they count even where the sizes read from it are 0.
    uint64_t end = std::max(at, XM_ORDERS_AT);
    for (uint16_t p = 0; p < r.u16le(XM_PATTERNS_AT); p++) {
        end = std::max(end, at + XM_PATTERN_PACKED_SIZE_AT + 2);
        at += xm_pattern_span(r, at);
        end = std::max(end, at);
    }
    for (uint16_t k = 0; k < r.u16le(XM_INSTRUMENTS_AT); k++) {
        end = std::max(end, at + XM_INSTRUMENT_SAMPLES_AT + 2);
        uint16_t count = xm_instrument_sample_count(r, at);
        uint64_t header = at + r.u32le(at);
        at = header + XM_SAMPLE_HEADER_SIZE * count;
        // The sample headers are still read from header, because at has already moved past them
        // and now runs through the data.
        for (uint16_t j = 0; j < count; j++)
            at += xm_sample_shape(r, header + XM_SAMPLE_HEADER_SIZE * j).byte_length;
        end = std::max(end, at);
    }
    return end;
}

uint64_t mod_described_length(const ByteReader& r, const ModuleSize& size)
{
    // FLT8 stores its 8-channel patterns as pairs of 4-channel ones.
    uint64_t cells = uint64_t{MOD_ROWS} * size.pattern_count * size.channel_count;
    uint64_t end = MOD_PATTERNS_AT + MOD_CELL_BYTES * cells;
    for (int i = 0; i < MOD_SAMPLES; i++)
        end += mod_sample_shape(r, i).byte_length;
    return end;
}

uint64_t s3m_described_length(const ByteReader& r, const ModuleSize& size)
{
    // The header and its tables of pointers, each instrument's header, then the data.
    constexpr uint64_t INSTRUMENT_HEADER_BYTES = 80;
    // The parts of an S3M are found through pointers and may lie in any order, so the result is
    // the furthest end of any part, not a running sum.
    uint64_t end = pattern_pointers(r) + 2 * uint64_t{size.pattern_count};
    for (uint16_t i = 0; i < size.instrument_count; i++)
        if (uint64_t header = s3m_instrument_header(r, i); header != 0)
            end = std::max(end, header + INSTRUMENT_HEADER_BYTES);
    for (uint16_t p = 0; p < size.pattern_count; p++) {
        uint64_t at = s3m_pattern_offset(r, p);
        // A pointer of 0 is taken as an empty slot. The length includes its own two-byte field,
        // which has to be there even when the stored value is smaller.
        if (at != 0) end = std::max<uint64_t>(end, at + std::max<uint16_t>(r.u16le(at), 2));
    }
    for (uint16_t i = 0; i < size.instrument_count; i++) {
        uint64_t header = s3m_instrument_header(r, i);
        S3mSampleShape shape = s3m_sample_shape(r, header);
        // Without frames to read, the data pointer means nothing and must not stretch the result.
        if (shape.length == 0) continue;
        uint64_t at = 16 * (uint64_t{r.u8(header + S3M_SAMPLE_DATA_HIGH_AT)} << 16 |
                            r.u16le(header + S3M_SAMPLE_DATA_LOW_AT));
        end = std::max(end, at + uint64_t{shape.length} * (shape.sixteen_bit ? 2 : 1));
    }
    return end;
}

} // namespace

// Returns how many bytes the data's own headers call for, or 0 when size_module refuses the data.
// Sizing first also keeps the counts that the walks loop over within the limits.
uint64_t described_length(const uint8_t* data, size_t length)
{
    ModuleSize size;
    if (size_module(data, length, size) != nullptr) return 0;
    ByteReader reader{data, length};
    switch (size.format) {
    case FORMAT_XM: return xm_described_length(reader);
    case FORMAT_S3M: return s3m_described_length(reader, size);
    default: return mod_described_length(reader, size);
    }
}

// Returns nullptr on success and otherwise the reason for refusal. size is reset first, so nothing
// from an earlier call remains. XM and S3M are told by their signatures, and everything else is
// left to size_mod.
const char* size_module(const uint8_t* data, size_t length, ModuleSize& size)
{
    ByteReader reader{data, length};
    size = ModuleSize{};
    if (is_xm(reader)) return size_xm(reader, size);
    if (is_s3m(reader)) return size_s3m(reader, size);
    return size_mod(reader, size);
}
