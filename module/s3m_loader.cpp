// S3M loader: packs the 32 S3M channels into the channels in use, takes pitch from each
// sample's C2 speed, converts commands (resolving the S3M rule that a zero parameter
// repeats the last one) and rewrites per-pattern loops into per-channel loop markers.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace {

constexpr uint8_t S3M_NOTE_OFF = 254;
constexpr uint8_t S3M_NO_NOTE = 255;
constexpr uint8_t S3M_SAMPLE_TYPE = 1;
constexpr uint8_t S3M_ORDERS_END = 255;
constexpr uint8_t S3M_ORDER_SKIPPED = 254;
constexpr uint8_t S3M_PAN_TABLE = 0xFC;
constexpr uint8_t PAN_LEFT = 0x33;
constexpr uint8_t PAN_RIGHT = 0xCC;

// S3M command letters, A = 1.
enum S3mCommand : uint8_t {
    CMD_A = 1,
    CMD_B,
    CMD_C,
    CMD_D,
    CMD_E,
    CMD_F,
    CMD_G,
    CMD_H,
    CMD_I,
    CMD_J,
    CMD_K,
    CMD_L,
    CMD_M,
    CMD_N,
    CMD_O,
    CMD_P,
    CMD_Q,
    CMD_R,
    CMD_S,
    CMD_T,
    CMD_U,
    CMD_V,
    CMD_W,
    CMD_X,
};

uint8_t channel_setting(const ByteReader& r, int channel)
{
    return r.u8(S3M_CHANNEL_SETTINGS_AT + channel);
}
bool is_right_setting(uint8_t setting)
{
    return setting >= 8;
}

} // namespace

// The table follows the order list directly, so its place depends on the stored order count,
// including entries that s3m_orders skips or never reaches.
uint64_t instrument_pointers(const ByteReader& r)
{
    return S3M_ORDERS_AT + r.u16le(S3M_ORDER_COUNT_AT);
}

uint64_t pattern_pointers(const ByteReader& r)
{
    return instrument_pointers(r) + 2 * uint64_t{r.u16le(S3M_INSTRUMENT_COUNT_AT)};
}

// The stored pointer counts units of 16 bytes, so 0x0123 means offset 0x1230.
uint64_t s3m_pattern_offset(const ByteReader& r, int pattern)
{
    return 16 * uint64_t{r.u16le(pattern_pointers(r) + 2 * uint64_t(pattern))};
}

namespace {

bool holds_sample(const ByteReader& r, uint64_t header)
{
    return header < r.length && r.u8(header + S3M_SAMPLE_TYPE_AT) == S3M_SAMPLE_TYPE;
}

struct S3mHeader {
    bool signed_samples;
    // Indexed by channel setting 0 to 15; gives the output channel, or S3M_UNMAPPED where no
    // channel has that setting.
    uint8_t map[16];
    uint8_t right[256]; // per output channel: its setting is a right-hand one
};

void load_panning(Player& player, const ByteReader& r, const S3mHeader& header)
{
    bool stereo = (r.u8(S3M_MASTER_VOLUME_AT) & 0x80) != 0;
    bool pan_table = r.u8(S3M_PAN_MARKER_AT) == S3M_PAN_TABLE;
    uint64_t table = pattern_pointers(r) + 2 * uint64_t{r.u16le(S3M_PATTERN_COUNT_AT)};
    for (int c = 0; c < player.channel_count; c++) {
        uint8_t side = header.right[c] ? PAN_RIGHT : PAN_LEFT;
        // An entry counts only with bit 0x20 set. Its low nibble times 17 then covers the full
        // range: 0 stays 0, 8 becomes 136 and 15 becomes 255.
        uint8_t v = r.u8(table + c);
        if (!stereo)
            player.initial_panning[c] = 128;
        else if (pan_table && (v & 0x20))
            player.initial_panning[c] = static_cast<uint8_t>(low_nibble(v) * 17);
        else
            player.initial_panning[c] = side;
    }
}

// 192 steps per octave relative to 8363 Hz; the factor is 1/8363 in single precision.
void set_pitch(Sample& sample, uint32_t c2_speed)
{
    // The logarithm of 0 is minus infinity, which cannot be converted to an integer. Such a sample
    // keeps the pitch fields it has.
    if (c2_speed == 0) return;
    float steps = 192.0f * std::log2(static_cast<float>(c2_speed) * 0.00011957432f);
    int32_t t = static_cast<int32_t>(steps); // |steps| < 4000 for any 32-bit speed
    // The mask and the shift split t so that relative_note * 16 + finetune gives it back, with
    // finetune 0 to 15 even for a negative t. A speed of 16800 gives t = 193, so 12 semitones and
    // finetune 1; 8000 gives -12, so -1 and 4.
    sample.finetune = static_cast<int8_t>(t & 15);
    sample.relative_note = static_cast<int8_t>(t >> 4); // kept to the field's 8 bits
}

// Appends one sample to the shared sample_data, so sample_data_length must be 0 before the first
// call. Instrument i maps every note to sample i, even when that sample is empty.
void load_sample(Player& player, const ByteReader& r, int i, const S3mHeader& s3m,
                 const ModuleSize& size)
{
    Instrument& instrument = player.instruments[i];
    std::fill(std::begin(instrument.sample_map), std::end(instrument.sample_map), i);
    Sample& sample = player.samples[i];
    uint64_t header = s3m_instrument_header(r, i);
    if (!holds_sample(r, header)) return; // the record stays all zero

    set_pitch(sample, r.u32le(header + S3M_SAMPLE_C2_SPEED_AT));
    sample.volume = std::min(r.u8(header + S3M_SAMPLE_VOLUME_AT), MAX_VOLUME) & 0x7F;
    sample.panning = 128;

    S3mSampleShape shape = s3m_sample_shape(r, header);
    // The frames not yet claimed. Limiting the length to them keeps the writes below within
    // total_frames, the sum that size_s3m made.
    uint32_t room = size.total_frames - player.sample_data_length;
    sample.length = std::min(shape.length, room);
    sample.loop_length = std::min(shape.loop_length, sample.length);

    uint64_t at = 16 * (uint64_t{r.u8(header + S3M_SAMPLE_DATA_HIGH_AT)} << 16 |
                        r.u16le(header + S3M_SAMPLE_DATA_LOW_AT));
    sample.data_offset = player.sample_data_length;
    int16_t* out = player.sample_data + sample.data_offset;
    for (uint32_t f = 0; f < sample.length; f++) {
        // Unsigned data becomes signed by adding half the range and letting it wrap: byte 0x80
        // becomes 0 and 0xFF becomes 127. Bytes are then scaled by 256, so 127 is stored as 32512.
        if (shape.sixteen_bit) {
            uint16_t word = static_cast<uint16_t>(r.u16le(at + 2 * uint64_t{f}) +
                                                  (s3m.signed_samples ? 0 : 0x8000));
            out[f] = static_cast<int16_t>(word);
        } else {
            uint8_t byte = static_cast<uint8_t>(r.u8(at + f) + (s3m.signed_samples ? 0 : 0x80));
            out[f] = static_cast<int16_t>(static_cast<int8_t>(byte) * 256);
        }
    }
    player.sample_data_length += sample.length;
}

// Stereo control SAy: 0 and 2 put the channel on its own side, 1 and 3 on the other.
void convert_stereo_control(PatternSlot& cell, uint8_t y, bool right)
{
    if (y > 7) {
        cell.effect = EFFECT_NONE;
        return;
    }
    cell.effect = EFFECT_CHANNEL_PANNING;
    // Values 4 to 7 all give the centre. Below them, an even y on a right-hand channel or an odd y
    // on a left-hand one gives 0xFF, and the other two cases give 0.
    if (y >= 4)
        cell.param = 0x80;
    else
        cell.param = ((y & 1) == 0) == right ? 0xFF : 0;
}

void convert_special(PatternSlot& cell, uint8_t q, bool right)
{
    uint8_t y = low_nibble(q);
    switch (high_nibble(q)) {
    case 0x1: set_effect(cell, EFFECT_GLISSANDO, 1); return;
    case 0x2: set_effect(cell, EFFECT_SET_FINETUNE, y); return;
    case 0x3: set_effect(cell, EFFECT_VIBRATO_CONTROL, y & 3); return;
    case 0x4: set_effect(cell, EFFECT_TREMOLO_CONTROL, y & 3); return;
    case 0x8: set_effect(cell, EFFECT_CHANNEL_PANNING, static_cast<uint8_t>(y * 17)); return;
    case 0xA: convert_stereo_control(cell, y, right); return;
    case 0xB: set_effect(cell, EFFECT_PATTERN_LOOP, y); return;
    case 0xC: set_effect(cell, EFFECT_NOTE_CUT, y); return;
    case 0xD: set_effect(cell, EFFECT_NOTE_DELAY, y); return;
    case 0xE: set_effect(cell, EFFECT_PATTERN_DELAY, y); return;
    default: cell.effect = EFFECT_NONE; return;
    }
}

// Converts command e with parameter q; memory is the S3M channel's last non-zero parameter.
void convert_command(PatternSlot& cell, uint8_t e, uint8_t q, uint8_t& memory, bool right)
{
    if (q != 0) memory = q;
    cell.param = q;
    switch (e) {
    // Speed 0 must not pass as EFFECT_SET_SPEED, since normalise_cell would turn it into a jump to
    // the restart position.
    case CMD_A: cell.effect = q ? EFFECT_SET_SPEED : EFFECT_NOTHING; return;
    case CMD_B: cell.effect = EFFECT_POSITION_JUMP; return;
    case CMD_C: cell.effect = EFFECT_PATTERN_BREAK; return;
    case CMD_D: cell.effect = EFFECT_VOLUME_SLIDE_SHARED; return;
    case CMD_E: cell.effect = EFFECT_PORTA_DOWN_SHARED; return;
    case CMD_F: cell.effect = EFFECT_PORTA_UP_SHARED; return;
    case CMD_G: cell.effect = EFFECT_TONE_PORTA; return;
    case CMD_H: cell.effect = EFFECT_VIBRATO; return;
    case CMD_I: cell.effect = EFFECT_TREMOR_SHARED; return;
    case CMD_J: cell.effect = EFFECT_ARPEGGIO_SHARED; return;
    case CMD_K: cell.effect = EFFECT_VIBRATO_VOLUME_SLIDE_SHARED; return;
    case CMD_L: cell.effect = EFFECT_TONE_PORTA_VOLUME_SLIDE_SHARED; return;
    case CMD_O: cell.effect = EFFECT_SAMPLE_OFFSET; return;
    case CMD_Q:
        cell.effect = EFFECT_MULTI_RETRIG_SHARED;
        if (high_nibble(q) == 0) cell.param = q | 0x80; // no volume change
        return;
    case CMD_R: cell.effect = EFFECT_TREMOLO_SHARED; return;
    case CMD_S:
        // S00 repeats the channel's last parameter, whichever command gave it: D42 and then S00
        // acts as S42, tremolo control 2. With nothing remembered, the command does nothing.
        if (q == 0) q = memory;
        cell.param = q;
        if (q == 0)
            cell.effect = EFFECT_NOTHING;
        else
            convert_special(cell, q, right);
        return;
    case CMD_T:
        cell.effect = q > 0x20 ? EFFECT_SET_BPM : (q ? EFFECT_NONE : EFFECT_NOTHING);
        return;
    case CMD_U: cell.effect = EFFECT_FINE_VIBRATO; return;
    case CMD_V: cell.effect = q <= MAX_VOLUME ? EFFECT_SET_GLOBAL_VOLUME : EFFECT_NONE; return;
    case CMD_X:
        if (q > 0x80) {
            cell.effect = EFFECT_NONE;
            return;
        }
        cell.effect = EFFECT_CHANNEL_PANNING;
        // Doubling takes 0 to 0x7F onto 0 to 0xFE. Doubling 0x80 would wrap to 0, the opposite
        // end, so it is pinned to 0xFF.
        cell.param = q == 0x80 ? 0xFF : static_cast<uint8_t>(q * 2);
        return;
    // M, N, P, W, Y and beyond.
    default: cell.effect = q ? EFFECT_NONE : EFFECT_NOTHING; return;
    }
}

uint8_t convert_note(uint8_t n, uint8_t instrument)
{
    if (n == S3M_NOTE_OFF) return NOTE_OFF;
    if (n == S3M_NO_NOTE) return instrument != 0 ? NOTE_INSTRUMENT_ONLY : 0;
    // Note 0x4A is octave 4, semitone 10, and gives 4 * 12 + 10 + 1 = 59. The added 1 keeps the
    // lowest note apart from 0, which stands for no note.
    return static_cast<uint8_t>(high_nibble(n) * 12 + low_nibble(n) + 1); // octave, semitone
}

void decode_pattern(Player& player, const ByteReader& r, int p, const S3mHeader& s3m)
{
    // Starts afresh for each pattern, so a zero parameter never reaches back into the pattern
    // before it.
    uint8_t memory[S3M_CHANNELS] = {};
    PatternSlot* cells = player.slots + uint64_t{S3M_ROWS} * p * player.channel_count;
    uint64_t start = s3m_pattern_offset(r, p);
    // The stored length counts its own two bytes, so a length of 0 or 2 leaves every row as it
    // was.
    uint64_t end = start + r.u16le(start);
    int row = 0;
    for (uint64_t at = start + 2; at < end && row < S3M_ROWS;) {
        uint8_t g = r.u8(at++);
        if (g == 0) {
            row++;
            continue;
        }
        uint8_t channel = g & S3M_CHANNEL_MASK;
        uint8_t setting = channel_setting(r, channel);
        if (setting > 15) {
            // The fields of an unused channel still have to be stepped over, or its first one
            // would be read as the next flag byte.
            at += (g & S3M_NOTE ? 2 : 0) + (g & S3M_VOLUME ? 1 : 0) + (g & S3M_COMMAND ? 2 : 0);
            continue;
        }
        PatternSlot& cell = cells[row * player.channel_count + s3m.map[setting]];
        if (g & S3M_NOTE) {
            cell.instrument = r.u8(at + 1);
            cell.note = convert_note(r.u8(at), cell.instrument);
            at += 2;
        }
        // The volume column's set-volume byte; the sum wraps by design.
        if (g & S3M_VOLUME) cell.volume = static_cast<uint8_t>(r.u8(at++) + VOLUME_SET_FIRST);
        if (g & S3M_COMMAND) {
            convert_command(cell, r.u8(at), r.u8(at + 1), memory[channel],
                            is_right_setting(setting));
            at += 2;
        }
    }
}

bool is_free(const PatternSlot& cell)
{
    return cell.effect == EFFECT_NOTHING && cell.param == 0;
}

// S3M loops span the whole pattern; the engine loops per channel, with a start marker
// and an end marker in the same channel. A loop with no room for its markers is dropped.
void rewrite_loops(Player& player, int p)
{
    struct Loop {
        int start, end;
        uint8_t count;
    };
    Loop loops[S3M_ROWS];
    int loop_total = 0;
    int channels = player.channel_count;
    PatternSlot* cells = player.slots + uint64_t{S3M_ROWS} * p * channels;

    int start = 0;
    for (int row = 0; row < S3M_ROWS; row++) {
        bool found = false;
        uint8_t param = 0;
        for (int c = 0; c < channels; c++) {
            PatternSlot& cell = cells[row * channels + c];
            if (cell.effect != EFFECT_PATTERN_LOOP) continue;
            found = true;
            param = cell.param; // of several on one row, the last channel's wins
            set_effect(cell, EFFECT_NOTHING, 0);
        }
        if (!found) continue;
        if (param == 0) {
            start = row;
        } else {
            // A start on row 16, then a count of 3 on row 31 and of 2 on row 47, gives loops 16 to
            // 31 and 32 to 47. Loops therefore never overlap, and each row ends at most one, so
            // the array is large enough.
            loops[loop_total++] = {start, row, param};
            start = row + 1;
        }
    }

    // This is a separate pass because it needs the old loop commands gone: the cells they held may
    // now take the markers.
    for (int i = 0; i < loop_total; i++) {
        const Loop& loop = loops[i];
        PatternSlot* first = cells + loop.start * channels;
        PatternSlot* last = cells + loop.end * channels;
        for (int c = 0; c < channels; c++) {
            // A loop of one row needs a single cell and has its own effect. A longer one needs a
            // channel that is free on both rows, and the first such channel is taken.
            if (loop.start == loop.end && is_free(last[c])) {
                last[c].effect = EFFECT_ROW_LOOP;
                last[c].param = loop.count;
                break;
            }
            if (loop.start != loop.end && is_free(first[c]) && is_free(last[c])) {
                first[c].effect = EFFECT_PATTERN_LOOP;
                first[c].param = 0;
                last[c].effect = EFFECT_PATTERN_LOOP;
                last[c].param = loop.count;
                break;
            }
        }
    }
}

} // namespace

uint64_t s3m_instrument_header(const ByteReader& r, int instrument)
{
    return 16 * uint64_t{r.u16le(instrument_pointers(r) + 2 * uint64_t(instrument))};
}

// Numbers the settings in use from 0 in channel order. Channels with equal settings share a
// number, so at most 16 come out: settings 0, 8, 0 and 255 give map[0] = 0, map[8] = 1 and a count
// of 2. Sizing and loading both call this, so they agree on the channel count.
uint8_t s3m_channel_map(const ByteReader& r, uint8_t map[16])
{
    std::fill_n(map, 16, S3M_UNMAPPED);
    uint8_t count = 0;
    for (int k = 0; k < S3M_CHANNELS; k++) {
        uint8_t setting = channel_setting(r, k);
        if (setting <= 15 && map[setting] == S3M_UNMAPPED) map[setting] = count++;
    }
    return count;
}

uint32_t s3m_orders(const ByteReader& r, uint8_t orders[MAX_ORDERS])
{
    uint32_t count = 0;
    // The count may go one past MAX_ORDERS, though nothing is stored for that entry: this is how
    // size_s3m learns that the list is too long.
    for (uint16_t i = 0; i < r.u16le(S3M_ORDER_COUNT_AT) && count <= MAX_ORDERS; i++) {
        uint8_t entry = r.u8(S3M_ORDERS_AT + i);
        if (entry == S3M_ORDERS_END) break;
        if (entry == S3M_ORDER_SKIPPED) continue;
        if (count < MAX_ORDERS) orders[count] = entry;
        count++;
    }
    return count;
}

S3mSampleShape s3m_sample_shape(const ByteReader& r, uint64_t header)
{
    if (!holds_sample(r, header)) return {};
    uint32_t length = r.u32le(header + S3M_SAMPLE_LENGTH_AT);
    uint32_t loop_begin = r.u32le(header + S3M_SAMPLE_LOOP_BEGIN_AT);
    uint32_t loop_end = r.u32le(header + S3M_SAMPLE_LOOP_END_AT);
    uint8_t flags = r.u8(header + S3M_SAMPLE_FLAGS_AT);
    bool loops = (flags & S3M_SAMPLE_LOOPS) != 0;
    bool wide = (flags & S3M_SAMPLE_16_BIT) != 0;
    // A loop that begins inside the sample ends it: at the loop's end, or at the loop's start
    // when the loop runs past the sample.
    auto cut = [loops](uint32_t len, uint32_t begin, uint32_t end) {
        // With length 1000, a loop from 200 to 600 leaves 600; with length 500, the same loop
        // leaves 200.
        if (!loops || len < begin) return len;
        return len >= end ? end : begin;
    };

    S3mSampleShape shape{};
    shape.sixteen_bit = wide;
    shape.sized_frames =
        wide ? cut(length / 2, loop_begin / 2, loop_end / 2) : cut(length, loop_begin, loop_end);
    uint32_t stored = cut(length, loop_begin, loop_end);
    // A loop end that lies before its start wraps to a huge value, which the minimum brings down
    // to the stored length.
    uint32_t loop_length = 0;
    if (loops)
        loop_length = std::min(static_cast<uint32_t>(loop_end - loop_begin), stored); // may wrap
    if (wide) {
        stored /= 2;
        loop_length /= 2;
    }
    // Halving before the cut and after it can differ. A 16-bit sample of length 8 with a loop from
    // 2 to 9 has sized_frames cut(4, 1, 4) = 4, but stored is cut(8, 2, 9) / 2 = 1. The minimum
    // keeps length within what size_s3m counted.
    shape.length = std::min(stored, shape.sized_frames);
    shape.loop_length = std::min(loop_length, shape.length);
    return shape;
}

// Expects the size that size_module gave for the same data, and a player whose cells are still
// empty. The order matters: the channel map and channel_count come before the panning and the
// patterns, which index by them.
void load_s3m(Player& player, const uint8_t* data, size_t length, const ModuleSize& size)
{
    ByteReader r{data, length};
    S3mHeader s3m{};
    player.amiga_periods = 1;
    player.fast_volume_slides =
        (r.u16le(S3M_FLAGS_AT) & 0x40) != 0 || r.u16le(S3M_TRACKER_VERSION_AT) == 0x1300;
    player.initial_global_volume = std::min(r.u8(S3M_GLOBAL_VOLUME_AT), MAX_VOLUME);
    uint8_t speed = r.u8(S3M_SPEED_AT);
    player.initial_speed = (speed == 0 || speed == 255) ? 6 : speed;
    uint8_t tempo = r.u8(S3M_TEMPO_AT);
    player.initial_bpm = tempo <= 32 ? 125 : tempo;
    player.channel_count = s3m_channel_map(r, s3m.map);
    player.song_length = size.song_length;
    player.pattern_count = size.pattern_count;
    player.sample_count = size.sample_count;
    player.instrument_count = size.instrument_count;
    s3m.signed_samples = r.u16le(S3M_SAMPLE_FORMAT_AT) == 1;
    for (int k = 0; k < S3M_CHANNELS; k++) {
        uint8_t setting = channel_setting(r, k);
        // Channels that share an output channel have the same setting, so they all write the same
        // value here.
        if (setting <= 15) s3m.right[s3m.map[setting]] = is_right_setting(setting);
    }

    load_panning(player, r, s3m);
    s3m_orders(r, player.orders);
    for (int i = 0; i < player.sample_count; i++)
        load_sample(player, r, i, s3m, size);
    for (int p = 0; p < player.pattern_count; p++) {
        player.patterns[p] = {static_cast<uint16_t>(S3M_ROWS * p), S3M_ROWS};
        decode_pattern(player, r, p, s3m);
        rewrite_loops(player, p);
    }
    player.row_count = uint32_t{S3M_ROWS} * player.pattern_count;
}
