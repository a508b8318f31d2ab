// XM loader: header, packed patterns with effect conversion, instruments with envelopes,
// and delta-coded 8- and 16-bit sample data widened to signed 16-bit frames.
#include <algorithm>

#include "internal.h"

namespace {

constexpr uint8_t XM_KEY_OFF = 97;

// XM effect letters beyond the classic sixteen.
constexpr uint8_t XM_EFFECT_KEY_OFF = 0x14;
constexpr uint8_t XM_EFFECT_EXTRA_FINE_PORTA = 0x21;

// E4y and E7y: waveform in bits 0..1, the keep-phase flag (y bit 2) moved to bit 7.
uint8_t waveform_param(uint8_t y)
{
    // For y = 6 the result is 0x82, waveform 2 with the flag set; for y = 3 it is plain 3. Bit 3
    // of y is discarded.
    return static_cast<uint8_t>((y & 4) << 5 | (y & 3));
}

// The high nibble of the parameter picks the command and the low nibble is its value. Both are
// read before set_effect overwrites the cell.
void convert_extended_effect(PatternSlot& cell)
{
    uint8_t y = low_nibble(cell.param);
    switch (high_nibble(cell.param)) {
    case 0x1: set_effect(cell, EFFECT_FINE_PORTA_UP, y); return;
    case 0x2: set_effect(cell, EFFECT_FINE_PORTA_DOWN, y); return;
    case 0x3: set_effect(cell, EFFECT_GLISSANDO, 1); return;
    case 0x4: set_effect(cell, EFFECT_VIBRATO_CONTROL, waveform_param(y)); return;
    case 0x5: set_effect(cell, EFFECT_SET_FINETUNE, y); return;
    case 0x6: set_effect(cell, EFFECT_PATTERN_LOOP, y); return;
    case 0x7: set_effect(cell, EFFECT_TREMOLO_CONTROL, waveform_param(y)); return;
    // Stretches 0..15 over the full byte: 8 becomes 136 and 15 becomes 255.
    case 0x8: set_effect(cell, EFFECT_CHANNEL_PANNING, static_cast<uint8_t>(y * 17)); return;
    case 0x9: set_effect(cell, EFFECT_RETRIG_NOTE, y); return;
    case 0xA: set_effect(cell, EFFECT_FINE_VOLUME_UP, y); return;
    case 0xB: set_effect(cell, EFFECT_FINE_VOLUME_DOWN, y); return;
    case 0xC: set_effect(cell, EFFECT_NOTE_CUT, y); return;
    case 0xD: set_effect(cell, EFFECT_NOTE_DELAY, y); return;
    case 0xE: set_effect(cell, EFFECT_PATTERN_DELAY, y); return;
    default: set_effect(cell, EFFECT_NOTHING, 0); return;
    }
}

// Works in stages whose order matters: XM's own effects are settled first and return, leftover
// numbers above 0x0F are cleared, and only then does convert_classic_effect see the cell. The
// volume column is passed on unconverted.
void convert_xm_cell(PatternSlot& cell)
{
    if (cell.note == XM_KEY_OFF) cell.note = NOTE_OFF;

    switch (cell.effect) {
    // The file's number for these already equals the player's, so effect and parameter stay as
    // they are.
    case EFFECT_SET_GLOBAL_VOLUME:
    case EFFECT_GLOBAL_VOLUME_SLIDE:
    case EFFECT_SET_ENVELOPE_POSITION:
    case EFFECT_PANNING_SLIDE:
    case EFFECT_MULTI_RETRIG:
    case EFFECT_TREMOR: return;
    case XM_EFFECT_KEY_OFF:
        // K00 releases the key at once, exactly like a key-off note.
        if (cell.param == 0) {
            cell.note = NOTE_OFF;
            cell.effect = EFFECT_NOTHING;
        } else {
            cell.effect = EFFECT_KEY_OFF;
        }
        return;
    case XM_EFFECT_EXTRA_FINE_PORTA:
        if (high_nibble(cell.param) == 1)
            set_effect(cell, EFFECT_EXTRA_FINE_PORTA_UP, low_nibble(cell.param));
        else if (high_nibble(cell.param) == 2)
            set_effect(cell, EFFECT_EXTRA_FINE_PORTA_DOWN, low_nibble(cell.param));
        else
            set_effect(cell, EFFECT_NOTHING, 0);
        return;
    default: break;
    }

    // Effects not handled above have no counterpart in the player and are cleared, parameter
    // included.
    if (cell.effect > 0x0F) {
        set_effect(cell, EFFECT_NOTHING, 0);
        return;
    }
    convert_classic_effect(cell);
    // The random waveform is played as a square in XM.
    bool waveform_control =
        cell.effect == EFFECT_VIBRATO_CONTROL || cell.effect == EFFECT_TREMOLO_CONTROL;
    // Must follow the conversion, which puts the keep-phase flag in bit 7. The mask ignores that
    // flag in the test and the assignment retains it: 0x83 becomes 0x82.
    if (waveform_control && (cell.param & 0x7F) == 3) cell.param = (cell.param & 0x80) | 2;
}

// Decodes one pattern's packed cells; cells beyond the pattern's own are ignored.
void decode_pattern(const ByteReader& packed, PatternSlot* cells, uint32_t cell_count)
{
    uint64_t used = 0;
    for (uint32_t k = 0; used < packed.length; k++) {
        uint8_t fields[5] = {};
        uint8_t b = packed.u8(used++);
        // With the top bit set, bits 0..4 tell which of the five fields follow, and the rest stay
        // 0: 0x83 is followed by note and instrument only. Without it, the byte is itself the note
        // and the other four fields follow.
        if (b & 0x80) {
            for (int i = 0; i < 5; i++)
                if (b & (1 << i)) fields[i] = packed.u8(used++);
        } else {
            fields[0] = b;
            for (int i = 1; i < 5; i++)
                fields[i] = packed.u8(used++);
        }
        // Surplus cells are still unpacked, but this test must precede the write, since cells
        // holds room for cell_count entries. If the packed data ends early, the remaining cells
        // are left untouched.
        if (k >= cell_count) continue;
        PatternSlot cell{fields[0], fields[1], fields[2], fields[3], fields[4]};
        convert_xm_cell(cell);
        cells[k] = cell;
    }
}

// Loads the patterns and returns the file position after the last one.
uint64_t load_patterns(Player& player, const ByteReader& r, uint16_t stored_patterns,
                       const ModuleSize& size)
{
    uint64_t at = xm_first_pattern(r);
    for (uint16_t p = 0; p < stored_patterns; p++) {
        // A size of 0 means no cells are stored; the pattern still takes its rows, but its slots
        // are not written.
        uint16_t packed_size = r.u16le(at + XM_PATTERN_PACKED_SIZE_AT);
        uint32_t first = player.row_count;
        // Never more rows than sizing counted.
        uint32_t rows = std::min<uint32_t>(xm_pattern_rows(r, at), size.total_rows - first);
        player.patterns[p] = {static_cast<uint16_t>(first), static_cast<uint16_t>(rows)};
        player.row_count = first + rows;
        if (packed_size != 0) {
            // Packed data starts after the pattern header, whose own length is its first field.
            // The range confines decoding to this pattern, so a bad mask byte cannot pull in bytes
            // of the next one.
            ByteReader packed = r.range(at + r.u32le(at), packed_size);
            decode_pattern(packed, player.slots + uint64_t{first} * player.channel_count,
                           rows * player.channel_count);
        }
        at += xm_pattern_span(r, at);
    }
    return at;
}

// Order entries that name no stored pattern play one appended empty pattern.
void append_empty_pattern(Player& player)
{
    // Runs after load_patterns, because the new pattern's rows begin at the final row_count. With
    // 10 stored patterns, an order of 200 is rewritten to 10, the index of the appended one. All
    // stray orders share that single pattern.
    bool stray = false;
    for (uint16_t i = 0; i < player.song_length; i++) {
        if (player.orders[i] >= player.pattern_count) {
            // The cast loses nothing: an order byte can only reach pattern_count if that count is
            // at most 255.
            player.orders[i] = static_cast<uint8_t>(player.pattern_count);
            stray = true;
        }
    }
    if (!stray) return;
    // The count is raised only after the loop, since the loop compares against the number of
    // stored patterns.
    player.patterns[player.pattern_count++] = {static_cast<uint16_t>(player.row_count),
                                               EMPTY_PATTERN_ROWS};
    player.row_count += EMPTY_PATTERN_ROWS;
}

// An envelope's twelve points, its point count, its sustain and loop bytes and its type.
struct EnvelopeFields {
    uint64_t points, count, sustain, type;
};
// Offsets count from the start of the instrument. Twelve points of 4 bytes take 48, so the volume
// points at 129 end where the panning points begin, at 177.
constexpr EnvelopeFields VOLUME_ENVELOPE{129, 225, 227, 233};
constexpr EnvelopeFields PANNING_ENVELOPE{177, 226, 230, 234};

// Each point is two 16-bit words, tick then value. Values are limited before narrowing, as 256
// would otherwise turn into 0. The other bytes are copied unchecked, so validate_envelope must run
// last, before anything uses them as point indices.
void load_envelope(Envelope& envelope, const ByteReader& inst, const EnvelopeFields& at)
{
    for (int i = 0; i < MAX_ENVELOPE_POINTS; i++) {
        uint16_t value = inst.u16le(at.points + 4 * i + 2);
        envelope.points[i] = {inst.u16le(at.points + 4 * i),
                              static_cast<uint8_t>(std::min<uint16_t>(value, MAX_VOLUME))};
    }
    envelope.point_count = inst.u8(at.count);
    envelope.sustain_point = inst.u8(at.sustain);
    envelope.loop_start = inst.u8(at.sustain + 1);
    envelope.loop_end = inst.u8(at.sustain + 2);
    validate_envelope(envelope, inst.u8(at.type));
}

uint8_t vibrato_type(uint8_t file_type)
{
    constexpr uint8_t TYPES[4] = {0, 2, 1, 4}; // the file's square and ramp are swapped
    // File types above 3 are treated as 3, which also keeps the index inside the table.
    return TYPES[std::min<uint8_t>(file_type, 3)];
}

// Stores a sample's frames, undoing the delta coding.
void load_sample_data(Player& player, const Sample& sample, const ByteReader& bytes, bool wide)
{
    // The caller must have set data_offset and limited length to the room left, because the loops
    // below write length frames without a further check.
    int16_t* out = player.sample_data + sample.data_offset;
    if (wide) {
        uint16_t acc = 0;
        for (uint32_t i = 0; i < sample.length; i++) {
            acc = static_cast<uint16_t>(acc + bytes.u16le(2 * uint64_t{i})); // wraps by design
            out[i] = static_cast<int16_t>(acc);
        }
    } else {
        // Each byte is a difference from the previous frame, summed modulo 256 and then read as
        // signed: deltas 100 and 100 give 100 and 200, and 200 reads as -56, stored as -14336.
        uint8_t acc = 0;
        for (uint32_t i = 0; i < sample.length; i++) {
            acc = static_cast<uint8_t>(acc + bytes.u8(i)); // wraps by design
            out[i] = static_cast<int16_t>(static_cast<int8_t>(acc) * 256);
        }
    }
}

// Maps the 96 notes to module-wide sample indices. A map entry past the declared
// header size falls back to the instrument's first sample.
void load_sample_map(Instrument& instrument, const ByteReader& inst, uint16_t base, uint16_t count)
{
    for (uint32_t i = 0; i < NOTE_COUNT; i++) {
        uint64_t at = XM_SAMPLE_MAP_AT + i;
        uint8_t v = at < inst.length ? inst.u8(at) : 0;
        // With base 10 and count 3, entry 2 maps to sample 12 and entry 3 to NO_SAMPLE. An
        // instrument without samples gets NO_SAMPLE for every note.
        instrument.sample_map[i] = v < count ? static_cast<uint16_t>(base + v) : NO_SAMPLE;
    }
}

// Lengths come from the shape, already in frames, and may still be shortened by load_instrument.
// The data offset is not set here.
void load_sample_header(Sample& sample, const ByteReader& r, uint64_t header,
                        const SampleShape& shape)
{
    sample.length = shape.length;
    sample.loop_length = shape.loop_length;
    sample.ping_pong = shape.ping_pong;
    sample.volume = std::min(r.u8(header + XM_SAMPLE_VOLUME_AT), MAX_VOLUME) & 0x7F;
    // 1/128 to 1/16 semitone, toward minus infinity.
    sample.finetune = static_cast<int8_t>(r.s8(header + XM_SAMPLE_FINETUNE_AT) >> 3);
    sample.panning = r.u8(header + XM_SAMPLE_PANNING_AT);
    sample.relative_note = r.s8(header + XM_SAMPLE_RELATIVE_NOTE_AT);
}

// Loads one instrument with its samples; returns the position of the next instrument.
uint64_t load_instrument(Player& player, const ByteReader& r, uint64_t at, Instrument& instrument,
                         const ModuleSize& size)
{
    uint32_t header_size = r.u32le(at);
    ByteReader inst = r.range(at, header_size); // fields past the declared size read as 0
    uint16_t count = xm_instrument_sample_count(r, at);
    uint16_t base = player.sample_count;
    uint64_t headers = at + header_size;
    load_sample_map(instrument, inst, base, count);
    // Without samples, the next instrument starts right after this header, and envelopes, vibrato
    // and fadeout are left unset.
    if (count == 0) return headers;

    load_envelope(instrument.volume_envelope, inst, VOLUME_ENVELOPE);
    load_envelope(instrument.panning_envelope, inst, PANNING_ENVELOPE);
    instrument.vibrato_type = vibrato_type(inst.u8(XM_VIBRATO_TYPE_AT));
    instrument.vibrato_sweep = inst.u8(XM_VIBRATO_SWEEP_AT);
    instrument.vibrato_depth = inst.u8(XM_VIBRATO_DEPTH_AT);
    instrument.vibrato_rate = inst.u8(XM_VIBRATO_RATE_AT);
    instrument.fadeout = inst.u16le(XM_FADEOUT_AT);

    // Never more samples or frames than sizing counted, whatever the data says.
    uint16_t stored = static_cast<uint16_t>(std::min<uint32_t>(count, size.sample_count - base));
    // Two positions move separately: headers are indexed by j, while data advances through the
    // sample bytes that start after the last header.
    uint64_t data = headers + XM_SAMPLE_HEADER_SIZE * count;
    // Covers every declared sample, not just the stored ones, so that data ends at the next
    // instrument even when some are skipped.
    for (uint16_t j = 0; j < count; j++) {
        uint64_t header = headers + XM_SAMPLE_HEADER_SIZE * j;
        SampleShape shape = xm_sample_shape(r, header);
        if (j < stored) {
            Sample& sample = player.samples[base + j];
            load_sample_header(sample, r, header, shape);
            // The sample starts at the current end of the shared frame buffer, which grows below
            // by the length really kept.
            sample.data_offset = player.sample_data_length;
            sample.length = std::min(sample.length, size.total_frames - player.sample_data_length);
            // Repeated after the length was cut, so that a loop is never longer than its sample.
            sample.loop_length = std::min(sample.loop_length, sample.length);
            load_sample_data(player, sample, r.range(data, shape.byte_length), shape.sixteen_bit);
            player.sample_data_length += sample.length;
        }
        // Steps by the stored bytes, as frames after a loop are dropped from the sample but still
        // occupy the file.
        data += shape.byte_length;
    }
    player.sample_count = static_cast<uint16_t>(base + stored);
    return data;
}

} // namespace

// The header size is counted from the position of the size field itself, not from the start of the
// file.
uint64_t xm_first_pattern(const ByteReader& reader)
{
    return XM_HEADER_SIZE_AT + reader.u32le(XM_HEADER_SIZE_AT);
}

// Header length plus packed size, the distance to the next pattern. The sum is made in 64 bits so
// that a huge header length cannot wrap around. Sizing and loading both step by it and so visit
// the same positions.
uint64_t xm_pattern_span(const ByteReader& reader, uint64_t at)
{
    return uint64_t{reader.u32le(at)} + reader.u16le(at + XM_PATTERN_PACKED_SIZE_AT);
}

uint16_t xm_pattern_rows(const ByteReader& reader, uint64_t at)
{
    // The row field is ignored when nothing is packed, so such a pattern has EMPTY_PATTERN_ROWS
    // rows whatever its header says.
    if (reader.u16le(at + XM_PATTERN_PACKED_SIZE_AT) == 0) return EMPTY_PATTERN_ROWS;
    return reader.u16le(at + XM_PATTERN_ROWS_AT);
}

uint16_t xm_instrument_sample_count(const ByteReader& reader, uint64_t at)
{
    return reader.u16le(at + XM_INSTRUMENT_SAMPLES_AT);
}

// Used by both sizing and loading, so their frame counts agree. The file gives lengths in bytes. A
// 16-bit looped sample of 1000 bytes with loop start 200 and loop length 600 becomes 400 frames
// with a loop of 300, while byte_length stays 1000.
SampleShape xm_sample_shape(const ByteReader& reader, uint64_t header)
{
    uint32_t length = reader.u32le(header + XM_SAMPLE_LENGTH_AT);
    uint32_t loop_start = std::min(reader.u32le(header + XM_SAMPLE_LOOP_START_AT), length);
    uint32_t loop_length = reader.u32le(header + XM_SAMPLE_LOOP_LENGTH_AT);
    uint8_t type = reader.u8(header + XM_SAMPLE_TYPE_AT);
    // A loop that does not fit is dropped; the sample then ends at its loop start.
    if (uint64_t{loop_start} + loop_length > length) loop_length = 0;

    SampleShape shape{length, 0, length, (type & XM_SAMPLE_PING_PONG) != 0,
                      (type & XM_SAMPLE_16_BIT) != 0};
    // Playback never goes beyond the loop end, so a looped sample is cut there. Only then can the
    // loop be described by its length alone, counted back from the end.
    if (type & XM_SAMPLE_LOOP_KIND) {
        shape.length = loop_start + loop_length;
        shape.loop_length = loop_length;
    }
    // Halved last, because the loop fields checked above are in bytes too.
    if (shape.sixteen_bit) {
        shape.length /= 2;
        shape.loop_length /= 2;
    }
    return shape;
}

// Changes only the effects whose parameter needs decoding; others pass unchanged. Callers pass
// numbers in the 0x00..0x0F range here after handling their own extensions.
void convert_classic_effect(PatternSlot& cell)
{
    uint8_t x = high_nibble(cell.param);
    uint8_t y = low_nibble(cell.param);
    switch (cell.effect) {
    // Hex 0x12 means row 12, not 18. The largest result, 165 from 0xFF, still fits the byte.
    case 0xD: cell.param = static_cast<uint8_t>(x * 10 + y); return; // two decimal digits
    case 0xE: convert_extended_effect(cell); return;
    // The parameter picks the meaning: 0x1F sets speed 31, while 0x20 sets 32 BPM.
    case 0xF: cell.effect = cell.param < 0x20 ? EFFECT_SET_SPEED : EFFECT_SET_BPM; return;
    default: return;
    }
}

// Bit 0 of type enables the envelope, bit 1 its sustain and bit 2 its loop. The point count is
// limited first because the checks after it index points with it.
void validate_envelope(Envelope& envelope, uint8_t type)
{
    envelope.point_count = std::min<uint8_t>(envelope.point_count, MAX_ENVELOPE_POINTS);
    bool rising = true;
    for (int i = 1; i < envelope.point_count; i++)
        if (envelope.points[i].tick <= envelope.points[i - 1].tick) rising = false;
    // An envelope is reset as a whole if it is off, has fewer than two points or has ticks that do
    // not strictly rise; two points on one tick would leave a span of zero between them.
    if (!(type & 1) || envelope.point_count < 2 || !rising) {
        envelope = Envelope{};
        return;
    }
    if (envelope.loop_start >= envelope.point_count) envelope.loop_start = envelope.loop_end = 0;
    bool loop = (type & 4) && envelope.loop_start < envelope.loop_end &&
                envelope.loop_end < envelope.point_count;
    // Equal start and end, both 0, stand for no loop. A loop survives only if start < end <
    // point_count, so with 5 points 1..4 is kept and 3..3 or 1..5 is dropped.
    if (!loop) envelope.loop_start = envelope.loop_end = 0;
    if (envelope.sustain_point >= envelope.point_count || !(type & 2))
        envelope.sustain_point = NO_SUSTAIN;
}

// Expects size from a successful size_module call on the same data, and a block allocated for
// those counts. The running counters for rows, samples and frames are advanced here but not reset,
// so they must be 0 on entry.
void load_xm(Player& player, const uint8_t* data, size_t length, const ModuleSize& size)
{
    ByteReader r{data, length};
    uint16_t stored_patterns = r.u16le(XM_PATTERNS_AT);
    uint16_t restart = r.u16le(XM_RESTART_AT);
    player.song_length = size.song_length;
    // A restart at or past the end of the song goes back to order 0. Since song_length is at most
    // 256, an accepted value fits the byte.
    player.restart_position = restart < player.song_length ? static_cast<uint8_t>(restart) : 0;
    player.channel_count = size.channel_count;
    // Starts as the stored count, without the appended pattern that size.pattern_count may
    // include; append_empty_pattern needs it so to spot stray orders.
    player.pattern_count = stored_patterns;
    player.instrument_count = size.instrument_count;
    // Flag bit 0 selects linear periods, hence the inversion.
    player.amiga_periods = (r.u16le(XM_FLAGS_AT) & 1) ? 0 : 1;
    player.initial_speed = static_cast<uint8_t>(std::min<uint16_t>(r.u16le(XM_SPEED_AT), 31));
    // Limited before narrowing: a stored 300 gives 255, where a bare cast would give 44.
    player.initial_bpm = static_cast<uint8_t>(std::min<uint16_t>(r.u16le(XM_BPM_AT), 255));
    player.initial_global_volume = MAX_VOLUME;
    for (int i = 0; i < MAX_ORDERS; i++)
        player.orders[i] = r.u8(XM_ORDERS_AT + i);
    for (int c = 0; c < player.channel_count; c++)
        player.initial_panning[c] = 128;

    // The end of the patterns is the start of the first instrument, and each instrument returns
    // where the next begins, so neither loading step can be moved or skipped.
    uint64_t at = load_patterns(player, r, stored_patterns, size);
    append_empty_pattern(player);
    for (int k = 0; k < player.instrument_count; k++)
        at = load_instrument(player, r, at, player.instruments[k], size);
}
