// --dump: the loaded and normalised song model, one item a line, for comparing loaders
// and spotting what a file really holds.
#include <algorithm>

#include "intro_render.h"
#include "module/module.h"

namespace {

// Turns a module into text that can be compared line by line. print_dump sizes the bytes to learn
// the format, loads them into one Player, and passes that to the printers in a fixed order:
// header, patterns, instruments, samples, then a checksum over all sample data. The printers only
// read the model and ignore write errors, which stay in the stream's error flag for the caller to
// find.
void print_header(const Player& p, uint8_t format, FILE* out)
{
    std::fprintf(out, "format %s\n", format_name(format));
    std::fprintf(out,
                 "song_length %u restart_position %u pattern_count %u sample_count %u "
                 "channel_count %u instrument_count %u row_count %u sample_data_length %u\n",
                 p.song_length, p.restart_position, p.pattern_count, p.sample_count,
                 p.channel_count, p.instrument_count, p.row_count, p.sample_data_length);
    std::fprintf(out,
                 "initial_speed %u initial_bpm %u initial_global_volume %u amiga_periods %u "
                 "fast_volume_slides %u repeat_limit %u\n",
                 p.initial_speed, p.initial_bpm, p.initial_global_volume, p.amiga_periods,
                 p.fast_volume_slides, p.repeat_limit);
    std::fprintf(out, "orders");
    // The whole array is printed whatever song_length says, while the panning below stops at
    // channel_count.
    for (uint8_t entry : p.orders)
        std::fprintf(out, " %u", entry);
    std::fprintf(out, "\ninitial_panning");
    for (int c = 0; c < p.channel_count; c++)
        std::fprintf(out, " %u", p.initial_panning[c]);
    std::fprintf(out, "\n");
}

void print_pattern(const Player& p, int index, FILE* out)
{
    const Pattern& pattern = p.patterns[index];
    std::fprintf(out, "pattern %d first_row %u rows %u\n", index, pattern.first_row, pattern.rows);
    uint64_t cells = uint64_t{p.row_count} * p.channel_count;
    for (int r = 0; r < pattern.rows; r++) {
        for (int c = 0; c < p.channel_count; c++) {
            // Cells lie row by row across all patterns: with 4 channels, first_row 64, row 2 and
            // channel 1 give (64 + 2) * 4 + 1 = 265. The sums are done in 64 bits so they cannot
            // wrap and slip under the limit. As the index only grows, the first one past the end
            // finishes the pattern.
            uint64_t at = (uint64_t{pattern.first_row} + r) * p.channel_count + c;
            if (at >= cells) return; // never read past the cells, whatever the pattern says
            const PatternSlot& s = p.slots[at];
            // Empty cells are left out, so a row and channel with no line means all five fields
            // are zero.
            if ((s.note | s.instrument | s.volume | s.effect | s.param) == 0) continue;
            std::fprintf(out, "  row %d ch %d note %u ins %u vol %02x eff %02x param %02x\n", r, c,
                         s.note, s.instrument, s.volume, s.effect, s.param);
        }
    }
}

void print_sample_map(const Instrument& instrument, FILE* out)
{
    std::fprintf(out, "  sample_map");
    int start = 0;
    // Joins neighbouring equal entries into one range and goes one step past the last entry to
    // print the final run; the bound is tested first so that step reads nothing. If the first 48
    // entries are 0 and the next is 1, i stops at 48 and prints 1-48:0, since the exclusive end
    // counted from 0 is the inclusive end counted from 1.
    for (int i = 1; i <= NOTE_COUNT; i++) {
        if (i < NOTE_COUNT && instrument.sample_map[i] == instrument.sample_map[start]) continue;
        uint16_t entry = instrument.sample_map[start];
        if (entry == NO_SAMPLE)
            std::fprintf(out, " %d-%d:none", start + 1, i);
        else
            std::fprintf(out, " %d-%d:%u", start + 1, i, entry);
        start = i;
    }
    std::fprintf(out, "\n");
}

void print_envelope(const char* name, const Envelope& envelope, FILE* out)
{
    std::fprintf(out, "  %s points %u sustain %u loop %u %u :", name, envelope.point_count,
                 envelope.sustain_point, envelope.loop_start, envelope.loop_end);
    // The line above shows the count as stored; only the points that fit the array are listed.
    int points = std::min<int>(envelope.point_count, MAX_ENVELOPE_POINTS);
    for (int i = 0; i < points; i++)
        std::fprintf(out, " %u,%u", envelope.points[i].tick, envelope.points[i].value);
    std::fprintf(out, "\n");
}

void print_instrument(const Instrument& instrument, int number, FILE* out)
{
    std::fprintf(out, "instrument %d fadeout %u vibrato type %u sweep %u depth %u rate %u\n",
                 number, instrument.fadeout, instrument.vibrato_type, instrument.vibrato_sweep,
                 instrument.vibrato_depth, instrument.vibrato_rate);
    print_sample_map(instrument, out);
    print_envelope("volume_envelope", instrument.volume_envelope, out);
    print_envelope("panning_envelope", instrument.panning_envelope, out);
}

void print_sample(const Player& p, int index, FILE* out)
{
    const Sample& s = p.samples[index];
    // Only the frames inside sample_data are summed, should a sample claim more.
    uint64_t first = std::min<uint64_t>(s.data_offset, p.sample_data_length);
    // Added in 64 bits, as offset plus length could wrap in 32. With 1000 frames of data, offset
    // 900 and length 300 sum frames 900 to 999; offset 1200 clamps both ends to 1000, which leaves
    // an empty range and a checksum of 0.
    uint64_t last = std::min<uint64_t>(uint64_t{s.data_offset} + s.length, p.sample_data_length);
    uint32_t crc = crc32_frames(p.sample_data + first, static_cast<size_t>(last - first));
    std::fprintf(out,
                 "sample %d data_offset %u length %u loop_length %u ping_pong %u volume %u "
                 "panning %u finetune %d relative_note %d crc32 %08x\n",
                 index, s.data_offset, s.length, s.loop_length, s.ping_pong, s.volume, s.panning,
                 s.finetune, s.relative_note, crc);
}

} // namespace

std::string print_dump(const ModuleFile& file, FILE* out)
{
    ModuleSize size{};
    if (const char* reason = size_module(file.bytes.data(), file.bytes.size(), size)) return reason;
    LoadResult loaded = load_player(file.bytes.data(), file.bytes.size());
    if (loaded.player == nullptr) return loaded.reason;
    const Player& p = *loaded.player;

    print_header(p, static_cast<uint8_t>(size.format), out);
    for (int i = 0; i < p.pattern_count; i++)
        print_pattern(p, i, out);
    // Instruments are numbered from 1 here, patterns and samples from 0.
    for (int k = 0; k < p.instrument_count; k++)
        print_instrument(p.instruments[k], k + 1, out);
    for (int i = 0; i < p.sample_count; i++)
        print_sample(p, i, out);
    std::fprintf(out, "sample_data length %u crc32 %08x\n", p.sample_data_length,
                 crc32_frames(p.sample_data, p.sample_data_length));
    // p refers to this Player, so it is freed only after the last line that reads it.
    free_player(loaded.player);
    return "";
}
