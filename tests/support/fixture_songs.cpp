// Small modules that between them use every effect, every volume-column command, every
// waveform and envelope shape, all sample kinds and all three formats.
#include "fixture_songs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ---- Sample shapes, in integers so that the files are the same wherever they are written ----

std::vector<int8_t> saw8(int frames, int period)
{
    std::vector<int8_t> out;
    for (int i = 0; i < frames; i++)
        out.push_back(static_cast<int8_t>(-120 + 240 * (i % period) / period));
    return out;
}

std::vector<int8_t> square8(int frames, int period)
{
    std::vector<int8_t> out;
    for (int i = 0; i < frames; i++)
        out.push_back(static_cast<int8_t>(i % period < period / 2 ? 90 : -90));
    return out;
}

// A noise burst that dies away, for the drum hits.
std::vector<int8_t> hit8(int frames)
{
    std::vector<int8_t> out;
    uint32_t state = 12345;
    for (int i = 0; i < frames; i++) {
        state = state * 1103515245u + 12345u;
        int value = static_cast<int>(state >> 24) - 128;
        out.push_back(static_cast<int8_t>(value * (frames - i) / frames));
    }
    return out;
}

std::vector<int16_t> triangle16(int frames, int period)
{
    std::vector<int16_t> out;
    for (int i = 0; i < frames; i++) {
        int phase = i % period;
        int value = phase < period / 2 ? phase : period - phase;
        out.push_back(static_cast<int16_t>(-30000 + 60000 * value / (period / 2)));
    }
    return out;
}

Bytes signed_bytes(const std::vector<int8_t>& frames)
{
    Bytes out;
    for (int8_t frame : frames)
        out.push_back(static_cast<uint8_t>(frame));
    return out;
}

// ---- Cells as a tracker shows them ----

// Semitones from C-0 of a note such as "C-4" or "F#2"; -1 for none.
int semitone(const char* note)
{
    static constexpr char NAMES[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (note == nullptr || std::strlen(note) != 3) return -1;
    for (int i = 0; i < 12; i++)
        if (note[0] == NAMES[2 * i] && note[1] == NAMES[2 * i + 1]) return 12 * (note[2] - '0') + i;
    return -1;
}

bool is_key_off(const char* note)
{
    return note != nullptr && std::strcmp(note, "off") == 0;
}

// Effect numbers as the trackers show them: '0'..'9', then 'A' = 10 up to 'Z' = 35. '.' is none.
uint8_t effect_number(char effect)
{
    if (effect == '.') return 0;
    if (effect >= '0' && effect <= '9') return static_cast<uint8_t>(effect - '0');
    return static_cast<uint8_t>(effect - 'A' + 10);
}

// One cell of an XM or MOD pattern: note ("C-4", "off" or ""), instrument, volume-column byte
// (XM only), effect and parameter.
struct Event {
    uint8_t row;
    uint8_t channel;
    const char* note;
    uint8_t instrument;
    uint8_t volume;
    char effect;
    uint8_t param;
};

using Events = std::vector<Event>;

constexpr int CHANNELS = 4;
constexpr int ROWS = 64;

// ---- The classic effects 0..F, shared by the XM and MOD songs ----
// Notes stay within C-3..B-5, the three octaves a MOD period can name.

// Arpeggio, portamento, tone portamento, vibrato and their waveforms, fine slides, finetune.
Events classic_pitch()
{
    Events events = {
        {0, 0, "C-3", 1, 0, '0', 0x37},  {1, 0, "", 0, 0, '0', 0x47},
        {4, 0, "D-3", 1, 0, '1', 0x08},  {5, 0, "", 0, 0, '1', 0x00},
        {6, 0, "", 0, 0, '2', 0x0C},     {7, 0, "", 0, 0, '2', 0x00},
        {8, 0, "C-3", 1, 0, '.', 0},     {9, 0, "G-3", 0, 0, '3', 0x10},
        {11, 0, "", 0, 0, '3', 0x00},    {12, 0, "C-3", 0, 0, '5', 0x02},
        {14, 0, "", 0, 0, '5', 0x20},    {16, 0, "C-4", 1, 0, '4', 0x46},
        {18, 0, "", 0, 0, '4', 0x00},    {19, 0, "", 0, 0, '4', 0x80},
        {20, 0, "", 0, 0, '4', 0x0C},    {22, 0, "", 0, 0, '6', 0x03},
        {23, 0, "", 0, 0, '6', 0x30},    {24, 0, "", 0, 0, 'E', 0x13},
        {25, 0, "", 0, 0, 'E', 0x10},    {26, 0, "", 0, 0, 'E', 0x24},
        {28, 0, "", 0, 0, 'E', 0x31},    {29, 0, "E-4", 0, 0, '3', 0x06},
        {31, 0, "", 0, 0, '3', 0x00},    {32, 0, "", 0, 0, 'E', 0x30},
        {33, 0, "C-4", 0, 0, '3', 0x06}, {36, 0, "", 0, 0, 'E', 0x41},
        {37, 0, "", 0, 0, '4', 0x68},    {39, 0, "", 0, 0, 'E', 0x42},
        {40, 0, "", 0, 0, '4', 0x00},    {42, 0, "", 0, 0, 'E', 0x43},
        {43, 0, "", 0, 0, '4', 0x00},    {45, 0, "", 0, 0, 'E', 0x44},
        {46, 0, "C-4", 1, 0, '4', 0x00}, {48, 0, "C-4", 1, 0, 'E', 0x57},
        {50, 0, "C-4", 1, 0, 'E', 0x5F}, {52, 0, "C-4", 1, 0, 'E', 0x58},
        {54, 0, "B-5", 1, 0, '1', 0xFF}, {55, 0, "", 0, 0, '1', 0x00},
        {58, 0, "C-3", 1, 0, '2', 0xFF},

        {0, 1, "C-3", 2, 0, '.', 0},     {8, 1, "", 0, 0, '0', 0x0C},
        {16, 1, "G-3", 0, 0, '3', 0x00}, {20, 1, "", 0, 0, '3', 0x20},
        {32, 1, "C-4", 3, 0, '2', 0x02}, {40, 1, "C-5", 3, 0, '0', 0xC0},
        {48, 1, "D#3", 2, 0, '1', 0x01},
    };
    for (int row = 59; row < ROWS; row++)
        events.push_back({static_cast<uint8_t>(row), 0, "", 0, 0, '2', 0x00});
    for (int row = 0; row < ROWS; row += 4)
        events.push_back({static_cast<uint8_t>(row), 2, row % 16 ? "F#5" : "C-4", 3, 0, '.', 0});
    for (int row = 0; row < ROWS; row += 16)
        events.push_back({static_cast<uint8_t>(row), 3, row % 32 ? "G-3" : "C-3", 2, 0, '.', 0});
    return events;
}

// Volume, volume slides, tremolo and its waveforms, retrigger, note cut and delay, sample offset.
Events classic_volume()
{
    return {
        {0, 0, "C-3", 1, 0, 'C', 0x20},  {1, 0, "", 0, 0, 'A', 0x02},
        {2, 0, "", 0, 0, 'A', 0x00},     {3, 0, "", 0, 0, 'A', 0x40},
        {4, 0, "", 0, 0, 'A', 0x00},     {5, 0, "", 0, 0, 'A', 0x0F},
        {6, 0, "", 0, 0, 'A', 0xF0},     {8, 0, "", 0, 0, 'E', 0xA4},
        {9, 0, "", 0, 0, 'E', 0xA0},     {10, 0, "", 0, 0, 'E', 0xB8},
        {11, 0, "", 0, 0, 'E', 0xB0},    {12, 0, "", 0, 0, 'C', 0x50},
        {13, 0, "", 0, 0, '7', 0x48},    {14, 0, "", 0, 0, '7', 0x00},
        {15, 0, "", 0, 0, '7', 0x83},    {16, 0, "", 0, 0, 'E', 0x71},
        {17, 0, "", 0, 0, '7', 0x00},    {18, 0, "", 0, 0, 'E', 0x72},
        {19, 0, "", 0, 0, '7', 0x00},    {20, 0, "", 0, 0, 'E', 0x73},
        {21, 0, "", 0, 0, '7', 0x00},    {22, 0, "", 0, 0, 'E', 0x74},
        {23, 0, "C-3", 1, 0, '7', 0x00}, {24, 0, "C-3", 1, 0, 'C', 0x00},
        {25, 0, "", 0, 0, 'A', 0x80},    {26, 0, "C-3", 1, 0, 'C', 0x40},
        {28, 0, "", 0, 0, 'E', 0x93},    {30, 0, "", 0, 0, 'E', 0x90},
        {31, 0, "C-3", 1, 0, 'E', 0x90}, {32, 0, "C-3", 1, 0, 'E', 0xC2},
        {33, 0, "", 0, 0, 'E', 0xC0},    {34, 0, "C-3", 1, 0, '.', 0},
        {35, 0, "E-3", 1, 0, 'E', 0xD3}, {36, 0, "G-3", 1, 0, 'E', 0xD0},
        {37, 0, "C-4", 1, 0, 'E', 0xD9}, {38, 0, "", 3, 0, 'E', 0xD2},
        {40, 0, "C-3", 0, 0, '.', 0},    {41, 0, "", 1, 0, '.', 0},
        {42, 0, "C-3", 31, 0, '.', 0},   {44, 0, "C-3", 2, 0, '9', 0x04},
        {46, 0, "C-3", 2, 0, '9', 0x00}, {48, 0, "C-3", 2, 0, '9', 0x20},
        {50, 0, "C-3", 2, 0, '9', 0x07}, {52, 0, "C-3", 3, 0, '9', 0x01},
        {54, 0, "C-4", 1, 0, 'E', 0x92}, {58, 0, "C-4", 1, 0, 'A', 0x01},

        {0, 1, "C-3", 2, 0, '.', 0},     {4, 1, "", 0, 0, 'E', 0xB2},
        {16, 1, "E-3", 1, 0, '7', 0x2F}, {17, 1, "", 0, 0, '7', 0x00},
        {24, 1, "", 0, 0, 'E', 0x7F},    {25, 1, "", 0, 0, '7', 0x44},
        {32, 1, "G-3", 2, 0, 'C', 0x30}, {40, 1, "", 0, 0, 'A', 0x01},
        {48, 1, "C-5", 3, 0, 'C', 0x10}, {49, 1, "", 0, 0, 'E', 0xC0},

        {0, 2, "C-4", 3, 0, 'C', 0x40},  {8, 2, "C-4", 3, 0, 'C', 0x18},
        {16, 2, "C-4", 3, 0, 'E', 0xD2}, {24, 2, "C-4", 3, 0, 'E', 0xC3},
        {32, 2, "C-4", 3, 0, 'E', 0x91}, {40, 2, "C-4", 3, 0, '9', 0x01},

        {0, 3, "C-3", 2, 0, 'A', 0x01},  {32, 3, "C-3", 2, 0, 'A', 0x10},
    };
}

// Panning, speed and tempo, pattern loops on two channels, pattern delay, and a break into the
// next pattern.
Events classic_flow()
{
    return {
        {0, 0, "C-3", 1, 0, 'F', 0x04}, {0, 1, "E-3", 3, 0, 'F', 0x96},
        {2, 0, "", 0, 0, 'E', 0x60},    {2, 1, "G-3", 3, 0, '.', 0},
        {5, 0, "C-4", 1, 0, 'E', 0x62}, {6, 2, "C-3", 2, 0, 'E', 0x60},
        {8, 2, "", 0, 0, 'E', 0x61},    {10, 0, "E-3", 1, 0, 'E', 0xE2},
        {12, 1, "", 0, 0, 'F', 0x7D},   {13, 2, "G-3", 2, 0, 'E', 0xE1},
        {14, 0, "", 0, 0, 'D', 0x16},

        {0, 3, "C-4", 1, 0, '8', 0x00}, {1, 3, "", 0, 0, '8', 0xFF},
        {2, 3, "", 0, 0, '8', 0x80},    {3, 3, "", 0, 0, 'E', 0x80},
        {4, 3, "", 0, 0, 'E', 0x8F},    {5, 3, "", 0, 0, 'E', 0x88},
        {6, 3, "", 0, 0, '8', 0x40},    {7, 3, "", 0, 0, '8', 0xC0},
    };
}

// Where the break above lands. A break and a jump on one row go on at the jump's order and the
// break's row; the pattern is left before its end.
Events classic_flow_end(uint8_t tail_order)
{
    return {
        {0, 0, "C-5", 1, 0, '.', 0},        {16, 0, "C-3", 1, 0, '.', 0},
        {16, 1, "G-4", 3, 0, '.', 0},       {18, 2, "C-4", 2, 0, '.', 0},
        {20, 0, "", 0, 0, 'B', tail_order}, {20, 1, "", 0, 0, 'D', 0x08},
        {21, 0, "C-5", 1, 0, '.', 0},
    };
}

// The pattern between the end of the flow and its tail, which the jump skips.
Events skipped()
{
    return {{0, 0, "C-4", 4, 0, '.', 0}};
}

// Speed 0 sends the song back to its restart position.
Events classic_flow_tail()
{
    return {
        {0, 0, "C-5", 1, 0, '.', 0},
        {8, 0, "E-4", 1, 0, '.', 0},
        {10, 0, "C-4", 3, 0, 'F', 0x00},
        {11, 0, "C-5", 3, 0, '.', 0},
    };
}

// ---- XM ----

// The letter effects, the volume column, key off and envelopes.
Events xm_extended()
{
    Events events = {
        {0, 0, "C-4", 1, 0, 'G', 0x20},  {1, 0, "", 0, 0, 'H', 0x01},
        {2, 0, "", 0, 0, 'H', 0x00},     {3, 0, "", 0, 0, 'H', 0x30},
        {4, 0, "", 0, 0, 'G', 0x50},     {6, 0, "", 0, 0, 'P', 0x10},
        {7, 0, "", 0, 0, 'P', 0x00},     {8, 0, "", 0, 0, 'P', 0x04},
        {9, 0, "", 0, 0, 'P', 0xF0},     {10, 0, "", 0, 0, 'T', 0x21},
        {11, 0, "", 0, 0, 'T', 0x00},    {12, 0, "", 0, 0, 'T', 0x13},
        {14, 0, "", 0, 0, 'X', 0x13},    {15, 0, "", 0, 0, 'X', 0x10},
        {16, 0, "", 0, 0, 'X', 0x25},    {17, 0, "", 0, 0, 'X', 0x20},
        {18, 0, "", 0, 0, 'X', 0x31},    {19, 0, "", 0, 0, 'I', 0x10},
        {20, 0, "C-4", 1, 0, 'R', 0x13}, {36, 0, "", 0, 0, 'R', 0x00},
        {38, 0, "C-4", 1, 0, 'K', 0x03}, {42, 0, "C-4", 1, 0, 'L', 0x08},
        {43, 0, "", 0, 0, 'L', 0x40},    {44, 0, "C-4", 1, 0, 'K', 0x00},
        {46, 0, "C-4", 1, 0, '.', 0},    {48, 0, "off", 0, 0, '.', 0},
        {52, 0, "C-4", 4, 0, '.', 0},    {54, 0, "C-7", 4, 0, '.', 0},
        {56, 0, "off", 0, 0, 'S', 0x10}, {58, 0, "C-4", 2, 0, 'Z', 0x10},
        {60, 0, "off", 0, 0, '.', 0},    {62, 0, "G-4", 1, 0, 'E', 0xD2},
        {63, 0, "off", 0, 0, 'E', 0xD3},

        {0, 1, "C-3", 5, 0, '.', 0},     {32, 1, "off", 0, 0, '.', 0},
        {40, 1, "C-3", 5, 0, '.', 0},    {48, 1, "", 0, 0, 'L', 0x10},
        {56, 1, "off", 0, 0, '.', 0},

        {0, 2, "C-4", 3, 0, '.', 0},     {6, 2, "off", 0, 0, '.', 0},
        {8, 2, "C-4", 6, 0, '.', 0},     {16, 2, "C-4", 7, 0, '.', 0},
        {24, 2, "C-4", 8, 0, '.', 0},    {32, 2, "C-4", 9, 0, '.', 0},
        {40, 2, "C-4", 3, 0, '.', 0},    {44, 2, "off", 0, 0, '.', 0},
        {48, 2, "C-4", 9, 0, '.', 0},    {49, 2, "", 0, 0, 'E', 0x4C},
        {50, 2, "", 0, 0, '4', 0x38},
    };
    // Multi-retrigger with every volume change, one row each.
    for (int x = 1; x < 16; x++)
        events.push_back(
            {static_cast<uint8_t>(20 + x), 0, "", 0, 0, 'R', static_cast<uint8_t>(x << 4 | 2)});
    // Every volume-column command, with and without a parameter.
    const uint8_t volumes[] = {0x40, 0x30, 0x62, 0x75, 0x83, 0x94, 0x60, 0x70, 0x80, 0x90, 0xA4,
                               0xB6, 0xB0, 0xA0, 0xB3, 0xC0, 0xCF, 0xD3, 0xE5, 0xD0, 0xE0, 0xC8,
                               0x51, 0x5F, 0x10, 0x50, 0x6F, 0x7F, 0x8F, 0x9F, 0xAF, 0xBF};
    events.push_back({0, 3, "C-3", 2, 0, '.', 0});
    for (size_t i = 0; i < sizeof volumes; i++)
        events.push_back({static_cast<uint8_t>(1 + i), 3, "", 0, volumes[i], '.', 0});
    events.push_back({34, 3, "G-3", 0, 0xF4, '.', 0});
    events.push_back({36, 3, "", 0, 0xF0, '.', 0});
    events.push_back({38, 3, "C-3", 0, 0xF8, '.', 0});
    events.push_back({40, 3, "E-3", 2, 0x20, 'A', 0x0F});
    events.push_back({44, 3, "E-3", 2, 0x6F, '4', 0x44});
    events.push_back({48, 3, "C-3", 0, 0xFF, '3', 0x04});
    return events;
}

constexpr uint8_t XM_KEY_OFF = 97;
// Sample types: the loop kind in bits 0..1, bit 4 for 16-bit data.
constexpr uint8_t NO_LOOP = 0, LOOP_FORWARD = 1, LOOP_PING_PONG = 2, XM_16_BIT = 0x10;

XmPattern xm_pattern(const Events& events)
{
    std::vector<XmCell> grid(ROWS * CHANNELS);
    for (const Event& e : events) {
        XmCell& cell = grid[e.row * CHANNELS + e.channel];
        int note = semitone(e.note);
        cell.note = is_key_off(e.note) ? XM_KEY_OFF
                    : note >= 0        ? static_cast<uint8_t>(note + 1)
                                       : 0;
        cell.instrument = e.instrument;
        cell.volume = e.volume;
        cell.effect = effect_number(e.effect);
        cell.param = e.param;
    }
    return {ROWS, xm_pack(grid)};
}

XmSample xm_sample8(const std::vector<int8_t>& frames, uint32_t loop_start, uint8_t type)
{
    XmSample sample;
    sample.length = static_cast<uint32_t>(frames.size());
    sample.loop_start = type ? loop_start : 0;
    sample.loop_length = type ? sample.length - loop_start : 0;
    sample.type = type;
    sample.data = xm_delta8(frames);
    return sample;
}

XmSample xm_sample16(const std::vector<int16_t>& frames, uint32_t loop_start, uint8_t type)
{
    XmSample sample;
    sample.length = static_cast<uint32_t>(2 * frames.size());
    sample.loop_start = type ? 2 * loop_start : 0;
    sample.loop_length = type ? sample.length - 2 * loop_start : 0;
    sample.type = static_cast<uint8_t>(type | XM_16_BIT);
    sample.data = xm_delta16(frames);
    return sample;
}

XmInstrument xm_instrument(std::vector<XmSample> samples)
{
    XmInstrument instrument;
    instrument.samples = std::move(samples);
    return instrument;
}

// Envelope types: bit 0 on, bit 1 sustain, bit 2 loop.
constexpr uint8_t ENVELOPE_ON = 1, ENVELOPE_SUSTAIN = 2, ENVELOPE_LOOP = 4;

std::vector<XmInstrument> xm_instruments()
{
    // 1: a looping lead whose volume envelope holds at a sustain point before its loop, with a
    // swept sine auto-vibrato.
    XmInstrument lead = xm_instrument({xm_sample8(saw8(256, 32), 0, LOOP_FORWARD)});
    lead.volume_envelope = {{{0, 0}, {4, 64}, {10, 40}, {20, 48}, {30, 20}, {60, 0}},
                            6,
                            1,
                            2,
                            3,
                            ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP};
    lead.fadeout = 2048;
    lead.vibrato_sweep = 8;
    lead.vibrato_depth = 6;
    lead.vibrato_rate = 20;

    // 2: a long 16-bit ping-pong pad, tuned down and an octave up, for the sample offsets.
    XmSample pad = xm_sample16(triangle16(2048, 100), 1024, LOOP_PING_PONG);
    pad.finetune = -16;
    pad.relative_note = 12;
    pad.volume = 48;
    XmInstrument pad_instrument = xm_instrument({pad});

    // 3: a one-shot hit, panned right, whose sustain point is its loop start; random auto-vibrato.
    XmSample hit = xm_sample8(hit8(400), 0, NO_LOOP);
    hit.panning = 200;
    hit.relative_note = -12;
    XmInstrument drum = xm_instrument({hit});
    drum.volume_envelope = {
        {{0, 64}, {6, 32}, {12, 48}}, 3, 1, 1, 2, ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP};
    drum.fadeout = 8000;
    drum.vibrato_type = 3;
    drum.vibrato_depth = 4;
    drum.vibrato_rate = 40;

    // 4: two samples split across the keyboard, with square auto-vibrato.
    XmInstrument split = xm_instrument({xm_sample8(square8(64, 16), 32, LOOP_FORWARD),
                                        xm_sample16(triangle16(600, 60), 0, LOOP_FORWARD)});
    for (int i = 48; i < 96; i++)
        split.sample_map[i] = 1;
    split.vibrato_type = 2;
    split.vibrato_depth = 3;
    split.vibrato_rate = 8;

    // 5: a pad with a looping panning envelope whose loop end is its sustain point.
    XmInstrument sweep = xm_instrument({xm_sample8(saw8(128, 64), 64, LOOP_PING_PONG)});
    sweep.volume_envelope = {{{0, 64}, {100, 32}}, 2, 0, 0, 0, ENVELOPE_ON};
    sweep.panning_envelope = {{{0, 32}, {10, 0}, {20, 64}, {40, 32}},        4, 2, 1, 2,
                              ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP};
    sweep.fadeout = 4096;

    std::vector<XmInstrument> instruments = {lead, pad_instrument, drum, split, sweep};
    // 6..9: auto-vibrato with the ramps and an unlisted waveform number (a sine).
    for (uint8_t waveform : {4, 1, 0x85, 0}) {
        XmInstrument wobble = xm_instrument({xm_sample8(square8(32, 32), 0, LOOP_FORWARD)});
        wobble.vibrato_type = waveform;
        wobble.vibrato_sweep = 2;
        wobble.vibrato_depth = 15;
        wobble.vibrato_rate = 64;
        instruments.push_back(wobble);
    }
    return instruments;
}

// Every effect of the format; after the flow patterns the song goes back to order 1.
Bytes xm_song(bool linear_periods)
{
    XmModule song;
    song.channels = CHANNELS;
    song.flags = linear_periods ? 1 : 0;
    song.tempo = 6;
    song.bpm = 125;
    song.patterns = {xm_pattern(classic_pitch()),     xm_pattern(classic_volume()),
                     xm_pattern(xm_extended()),       xm_pattern(classic_flow()),
                     xm_pattern(classic_flow_end(6)), xm_pattern(skipped()),
                     xm_pattern(classic_flow_tail())};
    const uint8_t orders[] = {0, 1, 2, 3, 4, 5, 6};
    song.song_length = sizeof orders;
    song.restart_position = 1;
    std::memcpy(song.orders, orders, sizeof orders);
    song.instruments = xm_instruments();
    return write_xm(song);
}

// ---- MOD ----

// Periods of C-3..B-3; each octave up halves them.
constexpr uint16_t OCTAVE_PERIODS[12] = {856, 808, 762, 720, 678, 640,
                                         604, 570, 538, 508, 480, 453};

uint16_t mod_period(const char* note)
{
    int n = semitone(note) - 36;
    if (n < 0 || n >= 36) return 0;
    return static_cast<uint16_t>(OCTAVE_PERIODS[n % 12] >> (n / 12));
}

std::vector<ModCell> mod_pattern(const Events& events)
{
    std::vector<ModCell> cells(ROWS * CHANNELS);
    for (const Event& e : events)
        cells[e.row * CHANNELS + e.channel] = {mod_period(e.note), e.instrument,
                                               effect_number(e.effect), e.param};
    return cells;
}

ModSample mod_sample(const std::vector<int8_t>& frames, uint16_t loop_start_words, uint8_t finetune,
                     uint8_t volume)
{
    uint16_t words = static_cast<uint16_t>(frames.size() / 2);
    bool loops = loop_start_words < words;
    return {words,
            finetune,
            volume,
            loops ? loop_start_words : uint16_t{0},
            loops ? static_cast<uint16_t>(words - loop_start_words) : uint16_t{1},
            signed_bytes(frames)};
}

// The classic effects with the MOD's own zero-parameter rules, finetunes on both sides of 0,
// and a loop of one word (the format's way of saying no loop).
Bytes mod_song()
{
    ModModule song;
    song.samples[0] = mod_sample(saw8(256, 32), 0, 0, 64);
    song.samples[1] = mod_sample(square8(4096, 90), 0xFFFF, 0x0E, 48);
    song.samples[2] = mod_sample(hit8(400), 0xFFFF, 0x03, 64);
    song.samples[3] = mod_sample(saw8(128, 16), 32, 0x08, 80);
    song.patterns = {mod_pattern(classic_pitch()), mod_pattern(classic_volume()),
                     mod_pattern(classic_flow()),  mod_pattern(classic_flow_end(5)),
                     mod_pattern(skipped()),       mod_pattern(classic_flow_tail())};
    const uint8_t orders[] = {0, 1, 2, 3, 4, 5};
    song.song_length = sizeof orders;
    std::memcpy(song.orders, orders, sizeof orders);
    return write_mod(song);
}

// ---- S3M ----

// One S3M cell: note ("C-4", "off", "ins" for an instrument without a note, or ""), instrument,
// volume (-1 for none), command letter ('.' for none, '@' for command 0) and parameter.
struct S3mCell {
    uint8_t row;
    uint8_t channel;
    const char* note;
    uint8_t instrument;
    int volume;
    char command;
    uint8_t param;
};

Bytes s3m_pattern(std::vector<S3mCell> cells)
{
    std::stable_sort(cells.begin(), cells.end(),
                     [](const S3mCell& a, const S3mCell& b) { return a.row < b.row; });
    std::vector<S3mEvent> events;
    for (const S3mCell& c : cells) {
        S3mEvent event{.row = c.row, .channel = c.channel};
        int note = semitone(c.note);
        if (note >= 0 || is_key_off(c.note) || std::strcmp(c.note, "ins") == 0) {
            event.what |= S3M_NOTE;
            event.note = note >= 0            ? static_cast<uint8_t>((note / 12) << 4 | note % 12)
                         : is_key_off(c.note) ? uint8_t{254}
                                              : uint8_t{255};
            event.instrument = c.instrument;
        }
        if (c.volume >= 0) {
            event.what |= S3M_VOLUME;
            event.volume = static_cast<uint8_t>(c.volume);
        }
        if (c.command != '.') {
            event.what |= S3M_COMMAND;
            event.command = c.command == '@' ? uint8_t{0} : s3m_command(c.command);
            event.param = c.param;
        }
        events.push_back(event);
    }
    return s3m_pack(events);
}

// Shared portamento, tone portamento, vibrato and their waveforms, arpeggio, sample offset.
std::vector<S3mCell> s3m_pitch()
{
    std::vector<S3mCell> cells = {
        {0, 0, "C-4", 1, -1, 'J', 0x37},  {1, 0, "", 0, -1, 'J', 0x00},
        {2, 0, "", 0, -1, 'J', 0x47},     {4, 0, "D-4", 1, -1, 'E', 0x08},
        {5, 0, "", 0, -1, 'E', 0x00},     {6, 0, "", 0, -1, 'E', 0xF2},
        {7, 0, "", 0, -1, 'E', 0xE3},     {8, 0, "", 0, -1, 'E', 0x00},
        {9, 0, "", 0, -1, 'F', 0x10},     {10, 0, "", 0, -1, 'F', 0xF1},
        {11, 0, "", 0, -1, 'F', 0xE2},    {12, 0, "", 0, -1, 'F', 0x00},
        {14, 0, "C-4", 1, -1, '.', 0},    {15, 0, "G-4", 0, -1, 'G', 0x10},
        {17, 0, "", 0, -1, 'G', 0x00},    {18, 0, "", 0, -1, 'H', 0x46},
        {19, 0, "", 0, -1, 'H', 0x00},    {20, 0, "", 0, -1, 'U', 0x48},
        {21, 0, "", 0, -1, 'U', 0x00},    {22, 0, "", 0, -1, 'K', 0x02},
        {23, 0, "", 0, -1, 'K', 0x00},    {24, 0, "E-4", 0, -1, 'L', 0x20},
        {25, 0, "", 0, -1, 'L', 0x00},    {26, 0, "", 0, -1, 'S', 0x10},
        {27, 0, "C-4", 0, -1, 'G', 0x08}, {30, 0, "C-4", 1, -1, 'S', 0x21},
        {31, 0, "", 0, -1, 'S', 0x31},    {32, 0, "", 0, -1, 'H', 0x68},
        {33, 0, "", 0, -1, 'S', 0x32},    {34, 0, "", 0, -1, 'H', 0x00},
        {35, 0, "", 0, -1, 'S', 0x33},    {36, 0, "", 0, -1, 'H', 0x00},
        {38, 0, "", 0, -1, 'S', 0x30},    {40, 0, "C-4", 2, -1, 'O', 0x02},
        {42, 0, "C-4", 2, -1, 'O', 0x00}, {44, 0, "C-4", 2, -1, 'O', 0x40},
        {46, 0, "C-4", 1, -1, 'S', 0x00}, {48, 0, "B-7", 1, -1, 'F', 0x30},
        {50, 0, "C-1", 1, -1, 'E', 0xFF},

        {0, 1, "C-3", 2, 32, '.', 0},     {8, 1, "", 0, 48, '.', 0},
        {16, 1, "C-3", 3, -1, '.', 0},    {24, 1, "C-5", 3, -1, 'J', 0x0C},
        {32, 1, "C-4", 6, -1, 'H', 0x24}, {40, 1, "C-4", 5, -1, '.', 0},
        {48, 1, "C-4", 6, -1, 'S', 0x31}, {49, 1, "", 0, -1, 'U', 0x2F},
    };
    for (int row = 51; row < ROWS; row++)
        cells.push_back({static_cast<uint8_t>(row), 0, "", 0, -1, 'E', 0x00});
    for (int row = 0; row < ROWS; row += 4)
        cells.push_back({static_cast<uint8_t>(row), 2, row % 16 ? "F#5" : "C-4", 3, -1, '.', 0});
    return cells;
}

// Shared volume slides (coarse, fine, and both nibbles), tremor, tremolo, retrigger with every
// volume change, global volume, the unsupported commands, note cut and delay.
std::vector<S3mCell> s3m_volume()
{
    std::vector<S3mCell> cells = {
        {0, 0, "C-4", 1, 40, 'D', 0x04},  {1, 0, "", 0, -1, 'D', 0x00},
        {2, 0, "", 0, -1, 'D', 0x40},     {3, 0, "", 0, -1, 'D', 0xF2},
        {4, 0, "", 0, -1, 'D', 0x2F},     {5, 0, "", 0, -1, 'D', 0xF0},
        {6, 0, "", 0, -1, 'D', 0x0F},     {7, 0, "", 0, -1, 'D', 0xFF},
        {8, 0, "", 0, -1, 'D', 0x00},     {10, 0, "C-4", 1, -1, 'I', 0x21},
        {11, 0, "", 0, -1, 'I', 0x00},    {12, 0, "", 0, -1, 'I', 0x13},
        {14, 0, "", 0, -1, 'R', 0x44},    {15, 0, "", 0, -1, 'R', 0x00},
        {16, 0, "", 0, -1, 'S', 0x41},    {17, 0, "", 0, -1, 'R', 0x82},
        {18, 0, "C-4", 1, -1, 'Q', 0x03}, {19, 0, "", 0, -1, 'Q', 0x00},
        {36, 0, "", 0, -1, 'V', 0x20},    {37, 0, "", 0, -1, 'V', 0x50},
        {38, 0, "", 0, -1, 'V', 0x00},    {39, 0, "", 0, -1, 'V', 0x40},
        {40, 0, "C-4", 1, 0, '.', 0},     {41, 0, "", 0, 64, '.', 0},
        {42, 0, "", 0, 70, '.', 0},       {43, 0, "", 0, 20, 'D', 0x00},
        {44, 0, "", 0, -1, 'M', 0x10},    {45, 0, "", 0, -1, 'N', 0x10},
        {46, 0, "", 0, -1, 'P', 0x10},    {47, 0, "", 0, -1, 'W', 0x10},
        {48, 0, "", 0, -1, 'Y', 0x10},    {49, 0, "", 0, -1, 'Z', 0x10},
        {50, 0, "", 0, -1, '@', 0x10},    {52, 0, "C-4", 1, -1, 'S', 0xC2},
        {53, 0, "", 0, -1, 'S', 0xC0},    {54, 0, "E-4", 1, -1, 'S', 0xD2},
        {55, 0, "G-4", 1, -1, 'S', 0x00}, {56, 0, "C-4", 1, -1, 'S', 0xD0},
        {57, 0, "off", 0, -1, 'S', 0xD2}, {58, 0, "C-5", 1, -1, 'S', 0xD9},
        {60, 0, "ins", 3, -1, '.', 0},    {62, 0, "C-4", 0, 30, '.', 0},

        {0, 1, "C-3", 2, -1, 'I', 0x00},  {8, 1, "", 0, -1, 'D', 0x01},
        {16, 1, "E-3", 3, -1, 'R', 0x00}, {24, 1, "", 0, -1, 'Q', 0x00},
        {32, 1, "G-3", 6, 20, 'K', 0x00}, {40, 1, "", 0, -1, 'L', 0x00},
        {48, 1, "C-3", 1, -1, 'S', 0xC0},

        {0, 3, "C-4", 3, -1, 'D', 0x0F},  {16, 3, "C-4", 3, -1, 'D', 0xE1},
        {32, 3, "C-4", 3, -1, 'D', 0x1E},
    };
    for (int x = 0; x < 16; x++)
        cells.push_back(
            {static_cast<uint8_t>(20 + x), 0, "", 0, -1, 'Q', static_cast<uint8_t>(x << 4 | 3)});
    return cells;
}

// Panning and stereo control on a left and a right channel, speed and tempo, pattern loops
// (one spanning rows, one on a single row, on different channels), pattern delay and a break.
std::vector<S3mCell> s3m_flow()
{
    std::vector<S3mCell> cells = {
        {0, 0, "C-4", 1, -1, 'X', 0x00},  {0, 1, "E-4", 1, -1, 'S', 0xA0},
        {20, 0, "", 0, -1, 'A', 0x03},    {22, 0, "", 0, -1, 'A', 0x00},
        {24, 0, "", 0, -1, 'T', 0x20},    {25, 0, "", 0, -1, 'T', 0x50},
        {26, 0, "", 0, -1, 'T', 0x90},    {27, 0, "", 0, -1, 'T', 0x00},
        {28, 2, "C-4", 3, -1, 'S', 0xB0}, {31, 2, "", 0, -1, 'S', 0xB2},
        {33, 3, "G-4", 3, -1, 'S', 0xB2}, {34, 3, "", 0, -1, 'S', 0xB1},
        {36, 0, "C-5", 1, -1, 'S', 0xE2}, {37, 5, "C-4", 1, -1, 'D', 0x04},
        {38, 6, "G-4", 3, -1, '.', 0},    {40, 0, "", 0, -1, 'C', 0x10},
    };
    const uint8_t pannings[][2] = {{'X', 0x40}, {'X', 0x80}, {'X', 0x81}, {'X', 0x20}, {'S', 0x80},
                                   {'S', 0x8F}, {'S', 0xA0}, {'S', 0xA1}, {'S', 0xA2}, {'S', 0xA3},
                                   {'S', 0xA4}, {'S', 0xA8}, {'S', 0x50}, {'S', 0x60}, {'S', 0x70},
                                   {'S', 0x90}, {'S', 0xF0}, {'S', 0xA7}, {'S', 0x00}};
    for (size_t i = 0; i < sizeof pannings / sizeof pannings[0]; i++)
        for (uint8_t channel : {0, 1})
            cells.push_back({static_cast<uint8_t>(1 + i), channel, "", 0, -1,
                             static_cast<char>(pannings[i][0]), pannings[i][1]});
    return cells;
}

// Where the break lands; then a jump back to order 1.
std::vector<S3mCell> s3m_flow_end()
{
    return {
        {0, 0, "C-5", 1, -1, '.', 0},  {16, 0, "C-4", 1, -1, '.', 0}, {16, 4, "G-3", 2, -1, '.', 0},
        {20, 0, "", 0, -1, 'B', 0x01}, {21, 0, "C-5", 1, -1, '.', 0},
    };
}

Bytes s3m_data8(const std::vector<int8_t>& frames, bool unsigned_samples)
{
    Bytes out;
    for (int8_t frame : frames)
        out.push_back(
            static_cast<uint8_t>(static_cast<uint8_t>(frame) + (unsigned_samples ? 0x80 : 0)));
    return out;
}

Bytes s3m_data16(const std::vector<int16_t>& frames, bool unsigned_samples)
{
    Bytes out;
    for (int16_t frame : frames) {
        uint16_t value =
            static_cast<uint16_t>(static_cast<uint16_t>(frame) + (unsigned_samples ? 0x8000 : 0));
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    return out;
}

// Sample flags: bit 0 loops, bit 2 16-bit data.
constexpr uint8_t S3M_LOOPS = 1, S3M_16_BIT = 4;

enum S3mVariant { S3M_STEREO, S3M_PAN_TABLE_FAST_SLIDES, S3M_MONO_OLD_TRACKER };

// The same patterns in three headers: stereo with unsigned samples; stereo with a pan table,
// signed samples and the fast-slides flag; mono from the tracker version that implies fast
// slides.
Bytes s3m_song(S3mVariant variant)
{
    S3mModule song;
    bool unsigned_samples = variant == S3M_STEREO;
    song.sample_format = unsigned_samples ? 2 : 1;
    song.flags = variant == S3M_PAN_TABLE_FAST_SLIDES ? 0x40 : 0;
    song.tracker_version = variant == S3M_MONO_OLD_TRACKER ? 0x1300 : 0x1320;
    song.master_volume = variant == S3M_MONO_OLD_TRACKER ? 0x30 : 0xB0;
    if (variant == S3M_PAN_TABLE_FAST_SLIDES) {
        song.pan_marker = 0xFC;
        const uint8_t table[] = {0x20, 0x2F, 0x07, 0x28, 0x00};
        std::memcpy(song.pan_table, table, sizeof table);
    }
    song.global_volume = 56;
    song.speed = 6;
    song.tempo = 125;
    // Left, right, left, right, left; S3M channel 5 is not played, channel 6 shares output 1.
    song.channel_settings = {0, 8, 1, 9, 3, 24, 8};
    song.orders = {0, 1, 254, 2, 3, 255, 1};

    S3mSample lead{.length = 256, .loop_begin = 0, .loop_end = 256, .flags = S3M_LOOPS};
    lead.data = s3m_data8(saw8(256, 32), unsigned_samples);
    S3mSample long16{.length = 4096, .volume = 50, .flags = S3M_16_BIT, .c2_speed = 16726};
    long16.data = s3m_data16(triangle16(2048, 100), unsigned_samples);
    S3mSample hit{.length = 400, .volume = 40, .c2_speed = 8000};
    hit.data = s3m_data8(hit8(400), unsigned_samples);
    S3mSample adlib{.type = 2, .length = 16};
    S3mSample silent{.length = 64, .c2_speed = 0};
    silent.data = s3m_data8(square8(64, 8), unsigned_samples);
    S3mSample loop16{.length = 240,
                     .loop_begin = 80,
                     .loop_end = 240,
                     .volume = 60,
                     .flags = S3M_LOOPS | S3M_16_BIT,
                     .c2_speed = 22050};
    loop16.data = s3m_data16(triangle16(120, 40), unsigned_samples);
    song.instruments = {lead, long16, hit, adlib, silent, loop16};
    song.patterns = {s3m_pattern(s3m_pitch()), s3m_pattern(s3m_volume()), s3m_pattern(s3m_flow()),
                     s3m_pattern(s3m_flow_end())};
    return write_s3m(song);
}

} // namespace

std::vector<FixtureSong> fixture_songs()
{
    return {
        {"effects_linear.xm", xm_song(true)},
        {"effects_amiga.xm", xm_song(false)},
        {"effects.mod", mod_song()},
        {"effects_stereo.s3m", s3m_song(S3M_STEREO)},
        {"effects_pan_table.s3m", s3m_song(S3M_PAN_TABLE_FAST_SLIDES)},
        {"effects_mono.s3m", s3m_song(S3M_MONO_OLD_TRACKER)},
        {"small.xm", small_xm_song()},
        {"small.mod", small_mod_song()},
        {"small_flt8.mod", small_flt8_song()},
        {"small.s3m", small_s3m_song()},
    };
}
