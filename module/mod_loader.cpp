// MOD loader: 31 samples, Amiga periods turned into notes, signed 8-bit sample data,
// and the FLT8 layout that stores each 8-channel pattern as two 4-channel halves.
#include <algorithm>

#include "internal.h"

namespace {

// Cells in one 4-channel half, and so the distance from a pattern's first half to its second.
constexpr int FLT8_HALF_CELLS = MOD_ROWS * 4;

// Periods of the notes of the highest octave that we count up from.
constexpr uint16_t MOD_PERIOD_STEPS[] = {106, 100, 94, 89, 84, 79, 75, 70, 66, 63, 59};

uint64_t sample_header(int sample)
{
    return MOD_SAMPLES_AT + MOD_SAMPLE_HEADER_SIZE * sample;
}

// Halves the period, rounding up, until it lies in the top octave, taking 12 notes off each time,
// then counts up through the table. Period 428 goes to 214 and 107, so the note drops from 73 to
// 49, and 107 >= 106 stops the count there. A 12-bit period needs at most six halvings, so the
// note stays at 1 or above. The caller keeps out period 0, which means no note.
uint8_t note_for_period(uint16_t period)
{
    uint8_t note = 73;
    while (period > 111) {
        period = static_cast<uint16_t>((period + 1) / 2);
        note -= 12;
    }
    // Each entry is the lowest period that still counts as its note. A period below all eleven
    // ends on the twelfth note, so very small periods give 84.
    for (uint16_t step : MOD_PERIOD_STEPS) {
        if (period >= step) break;
        note++;
    }
    return note;
}

// The finetune nibble counts eighths of a semitone, signed; the model counts sixteenths.
int8_t finetune_for(uint8_t nibble)
{
    // For example 7 becomes 14, 8 becomes -16 and 15 becomes -2. A byte above 15 is treated like
    // 8.
    if (nibble <= 7) return static_cast<int8_t>(2 * nibble);
    if (nibble <= 15) return static_cast<int8_t>(2 * nibble - 32);
    return -16;
}

// Unpacks four bytes: a 12-bit period, an instrument number split over two high nibbles, an effect
// nibble and a parameter. The bytes 01 AC 1C 20 give period 0x1AC = 428, which is note 49,
// instrument 1, effect 0xC and parameter 0x20.
void convert_cell(PatternSlot& cell, const ByteReader& r, uint64_t at)
{
    uint8_t b0 = r.u8(at), b1 = r.u8(at + 1), b2 = r.u8(at + 2), b3 = r.u8(at + 3);
    uint16_t period = static_cast<uint16_t>(low_nibble(b0) << 8 | b1);
    cell = {0, static_cast<uint8_t>((b0 & 0xF0) | high_nibble(b2)), 0, low_nibble(b2), b3};
    if (period != 0) cell.note = note_for_period(period);
    // The tests below compare with internal codes such as 0x21, which the raw effect nibble cannot
    // hold, so the conversion has to come first.
    convert_classic_effect(cell);
    if (cell.instrument != 0 && cell.note == 0) cell.note = NOTE_INSTRUMENT_ONLY;

    // A zero parameter does nothing in MOD for these, rather than repeating the last one.
    if (cell.param == 0) {
        switch (cell.effect) {
        case EFFECT_PORTA_UP:
        case EFFECT_PORTA_DOWN:
        case EFFECT_VOLUME_SLIDE:
        case EFFECT_FINE_PORTA_UP:
        case EFFECT_FINE_PORTA_DOWN:
        case EFFECT_FINE_VOLUME_UP:
        case EFFECT_FINE_VOLUME_DOWN: cell.effect = EFFECT_NOTHING; break;
        // Of the combined commands only the slide half is dropped. The pitch half stays, and its
        // parameter of 0 still repeats the last one.
        case EFFECT_TONE_PORTA_VOLUME_SLIDE: cell.effect = EFFECT_TONE_PORTA; break;
        case EFFECT_VIBRATO_VOLUME_SLIDE: cell.effect = EFFECT_VIBRATO; break;
        default: break;
        }
    }
    if (cell.effect == EFFECT_SET_PANNING) cell.effect = EFFECT_CHANNEL_PANNING;
    // Flipping bit 3 turns the signed nibble into an offset from -8: 0 becomes 8, 15 (-1) becomes
    // 7 and 8 (-8) becomes 0.
    if (cell.effect == EFFECT_SET_FINETUNE) cell.param ^= 8; // 8 means no detune, as in XM
}

// Gives each sample an instrument of the same index that plays it for all notes. The lengths
// stored here are provisional: load_sample_data reads them and may shorten them, so this runs
// first.
void load_samples(Player& player, const ByteReader& r)
{
    for (int i = 0; i < MOD_SAMPLES; i++) {
        Instrument& instrument = player.instruments[i];
        std::fill(std::begin(instrument.sample_map), std::end(instrument.sample_map), i);
        SampleShape shape = mod_sample_shape(r, i);
        Sample& sample = player.samples[i];
        sample.length = shape.length;
        sample.loop_length = shape.loop_length;
        sample.finetune = finetune_for(r.u8(sample_header(i) + MOD_SAMPLE_FINETUNE_AT));
        sample.volume = std::min(r.u8(sample_header(i) + MOD_SAMPLE_VOLUME_AT), MAX_VOLUME) & 0x7F;
        sample.panning = 128;
    }
}

void load_sample_data(Player& player, const ByteReader& r, uint64_t at, const ModuleSize& size)
{
    for (int i = 0; i < MOD_SAMPLES; i++) {
        Sample& sample = player.samples[i];
        sample.data_offset = player.sample_data_length;
        // Trims the sample to the frames still free in the block. With 1000 frames in total and
        // 900 used, a length of 300 becomes 100. The subtraction cannot wrap, because the used
        // count grows only by trimmed lengths.
        sample.length = std::min(sample.length, size.total_frames - player.sample_data_length);
        // The loop is measured back from the sample's end, so it must not be longer than the
        // trimmed sample.
        sample.loop_length = std::min(sample.loop_length, sample.length);
        int16_t* out = player.sample_data + sample.data_offset;
        // Scales 8 bits to 16: -128 becomes -32768 and 127 becomes 32512.
        for (uint32_t f = 0; f < sample.length; f++)
            out[f] = static_cast<int16_t>(r.s8(at + f) * 256);
        player.sample_data_length += sample.length;
        // Steps by the length in the file, not the trimmed one, since frames cut off after a loop
        // still occupy bytes before the next sample.
        at += mod_sample_shape(r, i).byte_length;
    }
}

} // namespace

// The header counts 2-byte words, hence the doubling. As the model's loops end at the sample's
// end, the length is adjusted to make that true.
SampleShape mod_sample_shape(const ByteReader& r, int sample)
{
    uint64_t header = sample_header(sample);
    uint32_t length = 2u * r.u16be(header + MOD_SAMPLE_LENGTH_AT);
    uint32_t loop_start = 2u * r.u16be(header + MOD_SAMPLE_LOOP_START_AT);
    uint32_t loop_length = 2u * r.u16be(header + MOD_SAMPLE_LOOP_LENGTH_AT);

    SampleShape shape{length, 0, length, false, false};
    if (loop_length <= 2) return shape; // a loop of one word means no loop
    if (length < loop_start) {
        shape.loop_length = std::min(loop_length, length); // the loop becomes the sample's end
    } else if (loop_start + loop_length <= length) {
        // Drops what follows the loop: length 1000 with a loop of 300 from 200 becomes length 500,
        // looping over 200 to 500.
        shape.length = loop_start + loop_length;
        shape.loop_length = loop_length;
    } else {
        // The loop runs past the end: end at the loop start and loop over what precedes it.
        shape.length = loop_start;
        // With length 1000 and a loop of 500 from 600, the sample ends at 600 and loops over 100
        // to 600.
        shape.loop_length = std::min(loop_length, loop_start);
    }
    return shape;
}

// Returns 0 when no signature matches. flt8 must not be null; it is written on every call and is
// true only for "FLT8".
uint8_t mod_channel_count(const ByteReader& r, bool* flt8)
{
    constexpr uint64_t at = MOD_SIGNATURE_AT;
    auto digit = [&](uint64_t i) { return r.u8(at + i) >= '0' && r.u8(at + i) <= '9'; };
    auto value = [&](uint64_t i) { return static_cast<uint8_t>(r.u8(at + i) - '0'); };
    *flt8 = false;

    if (r.matches(at, "M.K.") || r.matches(at, "M!K!") || r.matches(at, "FLT4")) return 4;
    // "OCTA", also with K in place of C (compared with bit 3 cleared).
    if (r.u8(at) == 'O' && (r.u8(at + 1) & ~8) == 'C' && r.matches(at + 2, "TA")) return 8;
    if (r.matches(at, "CD81")) return 8;
    if (r.matches(at, "FLT8")) {
        *flt8 = true;
        return 8;
    }
    // A leading zero is refused here and below, so a match cannot yield 0 channels: "6CHN" gives 6
    // and "12CH" gives 12.
    if (digit(0) && value(0) != 0 && r.matches(at + 1, "CHN")) return value(0);
    if (digit(0) && value(0) != 0 && digit(1) &&
        (r.matches(at + 2, "CH") || r.matches(at + 2, "CN")))
        return static_cast<uint8_t>(value(0) * 10 + value(1));
    if (r.matches(at, "TDZ") && digit(3) && value(3) != 0) return value(3);
    return 0;
}

void load_mod(Player& player, const uint8_t* data, size_t length, const ModuleSize& size)
{
    ByteReader r{data, length};
    player.amiga_periods = 1;
    player.initial_global_volume = MAX_VOLUME;
    player.initial_speed = 6;
    player.initial_bpm = 125;
    player.pattern_count = size.pattern_count;
    player.sample_count = size.sample_count;
    player.channel_count = size.channel_count;
    player.instrument_count = size.instrument_count;

    load_samples(player, r);

    uint8_t song_length = r.u8(MOD_SONG_LENGTH_AT);
    uint8_t restart = r.u8(MOD_RESTART_AT);
    // Data that ends before the length byte gives an empty song instead of a length read from
    // beyond the data.
    player.song_length =
        length > MOD_SONG_LENGTH_AT ? std::min<uint8_t>(song_length, MOD_ORDER_ENTRIES) : 0;
    player.restart_position = restart < player.song_length ? restart : 0;
    for (int i = 0; i < MOD_ORDER_ENTRIES; i++)
        player.orders[i] = r.u8(MOD_ORDERS_AT + i);
    // Channels pan left, right, right, left, repeating every four.
    for (int c = 0; c < player.channel_count; c++)
        player.initial_panning[c] = ((c ^ (c / 2)) & 1) == 0 ? 1 : 255;

    // This offset runs on through the patterns and ends where the sample data begins, so the cells
    // must be read before load_sample_data is called.
    uint64_t at = MOD_PATTERNS_AT;
    uint32_t cells_per_pattern = MOD_ROWS * uint32_t{player.channel_count};
    for (uint16_t p = 0; p < player.pattern_count; p++) {
        player.patterns[p] = {static_cast<uint16_t>(MOD_ROWS * p), MOD_ROWS};
        PatternSlot* cells = player.slots + uint64_t{p} * cells_per_pattern;
        for (uint32_t k = 0; k < cells_per_pattern; k++, at += MOD_CELL_BYTES)
            convert_cell(cells[k], r, at);
    }
    player.row_count = uint32_t{MOD_ROWS} * player.pattern_count;
    load_sample_data(player, r, at, size);
}

// Expects 8 channels and a player just filled by load_mod. It must run once only, since a second
// pass would scramble the cells and halve the orders again.
void rearrange_flt8(Player& player)
{
    constexpr int CELLS = MOD_ROWS * 8;
    for (uint16_t p = 0; p < player.pattern_count; p++) {
        PatternSlot* cells = player.slots + uint64_t{p} * CELLS;
        // A scratch copy is needed because the target cells overlap source cells not yet read. Row
        // 1 takes cells 4 to 7 of each half and puts them at 8 to 11 and 12 to 15.
        PatternSlot rebuilt[CELLS];
        for (int row = 0; row < MOD_ROWS; row++) {
            std::copy_n(cells + 4 * row, 4, rebuilt + 8 * row);
            std::copy_n(cells + FLT8_HALF_CELLS + 4 * row, 4, rebuilt + 8 * row + 4);
        }
        std::copy_n(rebuilt, CELLS, cells);
    }
    // Order entries count 4-channel halves; each pair of halves is one 8-channel pattern.
    for (int i = 0; i < MOD_ORDER_ENTRIES; i++)
        player.orders[i] = static_cast<uint8_t>(player.orders[i] / 2);
}
