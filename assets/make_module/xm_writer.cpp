// Writes the XM file: header and order table, packed patterns, instruments with one
// 8-bit delta-coded sample each. Padding to an exact size stores empty fields explicitly.
#include <algorithm>

#include "asset_tools.h"
#include "make_module.h"
#include "module/byte_writer.h"

namespace {

constexpr uint32_t HEADER_SIZE = 276; // counted from offset 60; ends the 256-entry order table
constexpr uint32_t PATTERN_HEADER_LENGTH = 9;
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;
constexpr uint16_t FLAG_LINEAR_FREQUENCIES = 1;
constexpr uint8_t ENVELOPE_ON = 1;
constexpr uint8_t LOOP_FORWARD = 1;
constexpr uint16_t FADEOUT = 256;
constexpr uint8_t MASK_CELL = 0x80;
constexpr int CELL_FIELDS = 5;

struct Writer {
    std::vector<uint8_t>& bytes;
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { append_u16le(bytes, static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { append_u32le(bytes, v); }
    void text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; i++)
            u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
};

// Which of a cell's five fields go into the file: bit i for note, instrument, volume,
// effect, param. A field that is zero may be left out; all five present is stored unpacked.
uint8_t natural_fields(const ScoreCell& cell)
{
    const uint8_t values[CELL_FIELDS] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                         cell.param};
    uint8_t fields = 0;
    for (int i = 0; i < CELL_FIELDS; i++)
        if (values[i] != 0) fields = static_cast<uint8_t>(fields | 1 << i);
    return fields;
}

int field_count(uint8_t fields)
{
    return __builtin_popcount(fields);
}

// Bytes a cell takes: unpacked when all five fields are there, else a mask and the fields.
uint32_t cell_bytes(uint8_t fields)
{
    int count = field_count(fields);
    return count == CELL_FIELDS ? CELL_FIELDS : 1 + count;
}

void write_cell(Writer& out, const ScoreCell& cell, uint8_t fields)
{
    const uint8_t values[CELL_FIELDS] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                         cell.param};
    if (field_count(fields) == CELL_FIELDS) {
        for (uint8_t v : values)
            out.u8(v);
        return;
    }
    out.u8(MASK_CELL | fields);
    for (int i = 0; i < CELL_FIELDS; i++)
        if (fields & 1 << i) out.u8(values[i]);
}

// Grows cells by storing absent fields as explicit zeros, first cell first, lowest field
// first, until spare bytes are used up. A cell stays in mask form (at most six bytes).
uint32_t pad_cells(std::vector<std::vector<uint8_t>>& fields, uint32_t spare)
{
    for (std::vector<uint8_t>& pattern : fields)
        for (uint8_t& cell : pattern)
            for (int i = 0; i < CELL_FIELDS && spare > 0; i++) {
                if (field_count(cell) == CELL_FIELDS - 1) break; // a fifth would unpack it
                if (cell & 1 << i) continue;
                cell = static_cast<uint8_t>(cell | 1 << i);
                spare--;
            }
    return spare;
}

void write_header(Writer& out, const Score& score)
{
    out.text("Extended Module: ", 17);
    out.text(score.title, 20);
    out.u8(0x1A);
    out.text("make-module", 20);
    out.u16(0x0104);
    out.u32(HEADER_SIZE);
    out.u16(static_cast<uint32_t>(score.orders.size()));
    out.u16(score.restart);
    out.u16(score.channels);
    out.u16(static_cast<uint32_t>(score.patterns.size()));
    out.u16(INSTRUMENT_COUNT);
    out.u16(FLAG_LINEAR_FREQUENCIES);
    out.u16(score.speed);
    out.u16(score.bpm);
    for (size_t i = 0; i < 256; i++)
        out.u8(i < score.orders.size() ? score.orders[i] : 0);
}

void write_instrument(Writer& out, const InstrumentRecipe& recipe,
                      const std::vector<int8_t>& frames)
{
    out.u32(INSTRUMENT_HEADER_SIZE);
    out.text(recipe.name, 22);
    out.u8(0);
    out.u16(1);
    out.u32(SAMPLE_HEADER_SIZE);
    for (int note = 0; note < NOTE_COUNT; note++)
        out.u8(0);
    for (int point = 0; point < MAX_ENVELOPE_POINTS; point++) {
        bool used = point < recipe.envelope_points;
        out.u16(used ? recipe.envelope[point].tick : 0);
        out.u16(used ? recipe.envelope[point].value : 0);
    }
    for (int point = 0; point < MAX_ENVELOPE_POINTS * 2; point++)
        out.u16(0); // panning
    out.u8(recipe.envelope_points);
    out.u8(0); // panning points
    for (int i = 0; i < 6; i++)
        out.u8(0); // sustain and loops
    out.u8(recipe.envelope_points ? ENVELOPE_ON : 0);
    out.u8(0); // panning envelope type
    for (int i = 0; i < 4; i++)
        out.u8(0); // no auto-vibrato
    out.u16(FADEOUT);
    out.text("", 22);

    out.u32(recipe.length);
    out.u32(recipe.loop_start);
    out.u32(recipe.loop_length);
    out.u8(64);
    out.u8(static_cast<uint8_t>(recipe.finetune));
    out.u8(recipe.loop_length ? LOOP_FORWARD : 0);
    out.u8(128);
    out.u8(static_cast<uint8_t>(recipe.relative_note));
    out.u8(0);
    out.text(recipe.name, 22);

    // The format stores each frame as the difference to the one before, modulo 256.
    uint8_t previous = 0;
    for (int8_t frame : frames) {
        uint8_t value = static_cast<uint8_t>(frame);
        out.u8(static_cast<uint8_t>(value - previous));
        previous = value;
    }
}

} // namespace

std::string write_xm(const Score& score, std::vector<uint8_t>& file)
{
    std::vector<std::vector<uint8_t>> fields(score.patterns.size());
    uint32_t total = 60 + HEADER_SIZE;
    for (size_t p = 0; p < score.patterns.size(); p++) {
        total += PATTERN_HEADER_LENGTH;
        for (const ScoreCell& cell : score.patterns[p].cells) {
            fields[p].push_back(natural_fields(cell));
            total += cell_bytes(fields[p].back());
        }
    }
    std::vector<std::vector<int8_t>> samples;
    for (int i = 0; i < INSTRUMENT_COUNT; i++) {
        samples.push_back(synthesise_sample(i));
        total += INSTRUMENT_HEADER_SIZE + SAMPLE_HEADER_SIZE + uint32_t(samples[i].size());
    }
    if (score.file_size != 0) {
        if (total > score.file_size)
            return "the score packs into " + std::to_string(total) + " bytes, " +
                   std::to_string(total - score.file_size) + " more than the file size allows";
        if (uint32_t left = pad_cells(fields, score.file_size - total); left != 0)
            return "not enough cells to pad the file by " + std::to_string(left) + " bytes";
    }

    file.clear();
    Writer out{file};
    write_header(out, score);
    for (size_t p = 0; p < score.patterns.size(); p++) {
        uint32_t packed = 0;
        for (uint8_t f : fields[p])
            packed += cell_bytes(f);
        if (packed > 0xFFFF) return "pattern " + std::to_string(p) + " packs too large";
        out.u32(PATTERN_HEADER_LENGTH);
        out.u8(0);
        out.u16(score.patterns[p].rows);
        out.u16(packed);
        for (size_t c = 0; c < fields[p].size(); c++)
            write_cell(out, score.patterns[p].cells[c], fields[p][c]);
    }
    for (int i = 0; i < INSTRUMENT_COUNT; i++)
        write_instrument(out, INSTRUMENT_RECIPES[i], samples[i]);
    return "";
}
