// A compact writer of XM, MOD and S3M files for the tests, so that every byte a test
// depends on is built, and visible, in the test itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "module/byte_writer.h" // put_u8, put_u16le, put_u32le, put_u16be
#include "module/internal.h"    // the formats' field offsets, which the loaders read
#include "module/module.h"

using Bytes = std::vector<uint8_t>;

// Stores at an offset, growing the buffer with zeros when needed.
void put_text(Bytes& bytes, size_t at, const std::string& text);

// ---- XM ----

constexpr uint32_t XM_INSTRUMENT_HEADER_SIZE = 263; // what the writer gives a full header

struct XmCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

// A mask byte, then only the fields that are not zero (0x80 alone for an empty cell).
void xm_packed_cell(Bytes& out, const XmCell& cell);
// The five fields as they are; the note must be below 0x80.
void xm_unpacked_cell(Bytes& out, const XmCell& cell);
// All cells, row by row, in the packed form.
Bytes xm_pack(const std::vector<XmCell>& cells);

struct XmPattern {
    uint16_t rows = 64;
    Bytes packed = {}; // empty: packed size 0, the pattern is 64 empty rows
    uint32_t header_length = 9;
};

struct XmEnvelope {
    uint16_t points[12][2] = {}; // x (tick), y (value)
    uint8_t point_count = 0;
    uint8_t sustain = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
    uint8_t type = 0; // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmSample {
    uint32_t length = 0; // in bytes, as the header counts
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0; // bits 0..1 loop kind, bit 4 16-bit
    uint8_t panning = 128;
    int8_t relative_note = 0;
    Bytes data = {};           // delta-coded, as stored; cut or zero-padded to length bytes
    bool data_missing = false; // write no data at all, as in a file that ends here
};

struct XmInstrument {
    uint32_t header_size = XM_INSTRUMENT_HEADER_SIZE; // only this much of the header is written
    uint8_t sample_map[96] = {};
    XmEnvelope volume_envelope;
    XmEnvelope panning_envelope;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
    uint16_t fadeout = 0;
    std::vector<XmSample> samples;
};

struct XmModule {
    uint16_t song_length = 1;
    uint16_t restart_position = 0;
    uint16_t channels = 2;
    uint16_t flags = 1; // bit 0: linear frequency table
    uint16_t tempo = 6;
    uint16_t bpm = 125;
    uint8_t orders[256] = {};
    uint32_t header_size = 276;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// Where the writer put each part, for tests that patch or cut the file there.
struct XmLayout {
    std::vector<size_t> pattern_at;
    std::vector<size_t> instrument_at;
    size_t end = 0;
};

Bytes write_xm(const XmModule& module, XmLayout* layout = nullptr);

// Delta coding of sample frames, as XM stores them.
Bytes xm_delta8(const std::vector<int8_t>& frames);
Bytes xm_delta16(const std::vector<int16_t>& frames);

// ---- MOD ----

struct ModCell {
    uint16_t period = 0;
    uint8_t instrument = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct ModSample {
    uint16_t length_words = 0;
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint16_t loop_start_words = 0;
    uint16_t loop_length_words = 0;
    Bytes data = {}; // signed bytes; cut or zero-padded to 2 * length_words
};

struct ModModule {
    std::string signature = "M.K.";
    uint8_t channels = 4; // cells per stored row (4 for FLT8, which stores 4-channel halves)
    uint8_t song_length = 1;
    uint8_t restart_position = 0;
    uint8_t orders[128] = {};
    ModSample samples[31];
    std::vector<std::vector<ModCell>> patterns; // up to 64 * channels cells each, the rest empty
};

Bytes write_mod(const ModModule& module);

// ---- S3M ----

constexpr size_t S3M_INSTRUMENT_HEADER_SIZE = 80; // what the writer gives each header

// Command numbers are letters: A = 1.
constexpr uint8_t s3m_command(char letter)
{
    return static_cast<uint8_t>(letter - 'A' + 1);
}

struct S3mEvent {
    uint8_t row = 0;
    uint8_t channel = 0; // 0..31
    uint8_t what = 0;    // S3M_NOTE | S3M_VOLUME | S3M_COMMAND
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t command = 0;
    uint8_t param = 0;
};

// 64 packed rows (without the pattern's length word); events sorted by row.
Bytes s3m_pack(const std::vector<S3mEvent>& events);

struct S3mSample {
    uint8_t type = 1;    // 1: a sample
    uint32_t length = 0; // header values, in bytes
    uint32_t loop_begin = 0;
    uint32_t loop_end = 0;
    uint8_t volume = 64;
    uint8_t flags = 0; // bit 0 loop, bit 2 16-bit
    uint32_t c2_speed = 8363;
    Bytes data = {}; // written as it is
};

struct S3mModule {
    std::vector<uint8_t> orders;           // the order list as stored, 254 and 255 included
    std::vector<uint8_t> channel_settings; // the first settings; the rest of the 32 are 255
    uint16_t flags = 0;
    uint16_t tracker_version = 0x1320;
    uint16_t sample_format = 2; // 1 signed, 2 unsigned
    uint8_t global_volume = 64;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint8_t master_volume = 0xB0; // bit 7: stereo
    uint8_t pan_marker = 0;       // 0xFC: the pan table is written
    uint8_t pan_table[32] = {};
    std::vector<S3mSample> instruments;
    std::vector<Bytes> patterns; // packed rows, see s3m_pack
};

struct S3mLayout {
    std::vector<size_t> instrument_at;
    std::vector<size_t> sample_data_at;
    std::vector<size_t> pattern_at;
    size_t end = 0;
};

Bytes write_s3m(const S3mModule& module, S3mLayout* layout = nullptr);

// ---- Small complete songs ----

// One of each kind, with cells, instruments and looping samples, for tests that
// need a whole file rather than one field (truncation sweeps, the tools).
Bytes small_xm_song(XmLayout* layout = nullptr);
Bytes small_mod_song();
Bytes small_flt8_song();
Bytes small_s3m_song(S3mLayout* layout = nullptr);

// ---- Loading what was written ----

struct LoadedModule {
    Player* player = nullptr;
    const char* reason = nullptr; // set when the data was refused
    ModuleSize size{};            // what sizing counted (block_size set once allocated)

    LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    ~LoadedModule();
};

// The whole load, as the program does it (sizing, loader, normalisation).
LoadedModule load_bytes(const Bytes& bytes);
// Sizing and the format's loader only, so the loader's own cells can be seen.
LoadedModule load_without_normalising(const Bytes& bytes);

// Checks everything the model promises after a load: counts within what sizing
// counted, patterns laid end to end, samples inside sample_data, valid envelopes
// and sample maps, and the cells normalisation guarantees.
void expect_model_invariants(const LoadedModule& loaded);
// The whole load of data that must load, with the invariants checked.
LoadedModule load_ok(const Bytes& bytes);

// The cell of channel c on row r of pattern p.
const PatternSlot& cell_at(const Player& player, int pattern, int row, int channel);
// The frames of sample i.
std::vector<int16_t> sample_frames(const Player& player, int sample);
