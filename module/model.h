// The Player block: song data, playback state and every array of a loaded module,
// laid out in one zero-filled allocation whose pointers all point into itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Note values of a PatternSlot.
constexpr uint8_t NOTE_NONE = 0;
constexpr uint8_t NOTE_LAST = 96; // B of octave 7; 1 is C of octave 0
constexpr uint8_t NOTE_RETRIGGER = 97;
constexpr uint8_t NOTE_INSTRUMENT_ONLY = 98;
constexpr uint8_t NOTE_OFF = 128;

// Internal effect codes; every loader converts its format's commands into these.
enum Effect : uint8_t {
    EFFECT_ARPEGGIO = 0x00,
    EFFECT_PORTA_UP = 0x01,
    EFFECT_PORTA_DOWN = 0x02,
    EFFECT_TONE_PORTA = 0x03,
    EFFECT_VIBRATO = 0x04,
    EFFECT_TONE_PORTA_VOLUME_SLIDE = 0x05,
    EFFECT_VIBRATO_VOLUME_SLIDE = 0x06,
    EFFECT_TREMOLO = 0x07,
    EFFECT_SET_PANNING = 0x08,
    EFFECT_SAMPLE_OFFSET = 0x09,
    EFFECT_VOLUME_SLIDE = 0x0A,
    EFFECT_POSITION_JUMP = 0x0B,
    EFFECT_SET_VOLUME = 0x0C,
    EFFECT_PATTERN_BREAK = 0x0D,
    EFFECT_SET_SPEED = 0x0E,
    EFFECT_SET_BPM = 0x0F,
    EFFECT_SET_GLOBAL_VOLUME = 0x10,
    EFFECT_GLOBAL_VOLUME_SLIDE = 0x11,
    EFFECT_EXTRA_FINE_PORTA_UP = 0x12,
    EFFECT_EXTRA_FINE_PORTA_DOWN = 0x13,
    EFFECT_KEY_OFF = 0x14,
    EFFECT_SET_ENVELOPE_POSITION = 0x15,
    EFFECT_FINE_VIBRATO = 0x16,
    EFFECT_PORTA_UP_SHARED = 0x17,
    EFFECT_PORTA_DOWN_SHARED = 0x18,
    EFFECT_PANNING_SLIDE = 0x19,
    EFFECT_VIBRATO_VOLUME_SLIDE_SHARED = 0x1A,
    EFFECT_MULTI_RETRIG = 0x1B,
    EFFECT_TONE_PORTA_VOLUME_SLIDE_SHARED = 0x1C,
    EFFECT_TREMOR = 0x1D,
    EFFECT_ROW_LOOP = 0x1E,
    EFFECT_VOLUME_SLIDE_SHARED = 0x1F,
    EFFECT_MULTI_RETRIG_SHARED = 0x20,
    EFFECT_FINE_PORTA_UP = 0x21,
    EFFECT_FINE_PORTA_DOWN = 0x22,
    EFFECT_GLISSANDO = 0x23,
    EFFECT_VIBRATO_CONTROL = 0x24,
    EFFECT_SET_FINETUNE = 0x25,
    EFFECT_PATTERN_LOOP = 0x26,
    EFFECT_TREMOLO_CONTROL = 0x27,
    EFFECT_CHANNEL_PANNING = 0x28,
    EFFECT_RETRIG_NOTE = 0x29,
    EFFECT_FINE_VOLUME_UP = 0x2A,
    EFFECT_FINE_VOLUME_DOWN = 0x2B,
    EFFECT_NOTE_CUT = 0x2C,
    EFFECT_NOTE_DELAY = 0x2D,
    EFFECT_PATTERN_DELAY = 0x2E,
    EFFECT_TREMOLO_SHARED = 0x2F,
    EFFECT_ARPEGGIO_SHARED = 0x30,
    EFFECT_TREMOR_SHARED = 0x31,
    EFFECT_NONE = 0xFF,
};

// A cell without an effect is an arpeggio of 0, which plays nothing and, its parameter being
// 0, leaves every memory alone. EFFECT_NONE is not the same: it stands for a command the
// engine does not play, whose non-zero parameter still becomes the shared memory.
constexpr Effect EFFECT_NOTHING = EFFECT_ARPEGGIO;

// The volume column of a PatternSlot, in XM encoding: the high nibble is the command, the
// low one its value.
constexpr uint8_t VOLUME_SET_FIRST = 0x10; // 0x10..0x50 set volume 0..64
constexpr uint8_t VOLUME_SET_LAST = 0x50;
constexpr uint8_t VOLUME_SLIDE_DOWN = 0x60;
constexpr uint8_t VOLUME_SLIDE_UP = 0x70;
constexpr uint8_t VOLUME_FINE_DOWN = 0x80;
constexpr uint8_t VOLUME_FINE_UP = 0x90;
constexpr uint8_t VOLUME_VIBRATO_SPEED = 0xA0;
constexpr uint8_t VOLUME_VIBRATO = 0xB0;
constexpr uint8_t VOLUME_SET_PANNING = 0xC0;
constexpr uint8_t VOLUME_PANNING_LEFT = 0xD0;
constexpr uint8_t VOLUME_PANNING_RIGHT = 0xE0;
constexpr uint8_t VOLUME_TONE_PORTA = 0xF0;

// Effect parameters and volume-column bytes are read by their nibbles.
inline uint8_t high_nibble(uint8_t value)
{
    return static_cast<uint8_t>(value >> 4);
}
inline uint8_t low_nibble(uint8_t value)
{
    return static_cast<uint8_t>(value & 0x0F);
}

constexpr uint16_t NO_SAMPLE = 0xFFFF;
constexpr uint8_t NO_SUSTAIN = 0x80;
constexpr int MAX_ENVELOPE_POINTS = 12;
constexpr int NOTE_COUNT = 96;
constexpr int MAX_CHANNELS = 255;
constexpr int MAX_INSTRUMENTS = 255;
constexpr int MAX_PATTERNS = 256; // stored in a file; one empty pattern may be appended
constexpr int MAX_ORDERS = 256;
constexpr int MAX_PATTERN_ROWS = 256;
// Rows of a pattern without stored cells, and of a position that names no pattern.
constexpr uint16_t EMPTY_PATTERN_ROWS = 64;
constexpr uint32_t MAX_PLAYER_BYTES = 0x8000000;

// Sample, channel, envelope and global volumes all run from 0 to this.
constexpr uint8_t MAX_VOLUME = 64;

// The longest samples a 20.12 position can address. A ping-pong loop's backward half counts
// positions up to twice the length, so its samples may be only half as long.
constexpr uint32_t MAX_SAMPLE_FRAMES = 0xFFFFF;
constexpr uint32_t MAX_PING_PONG_FRAMES = 0x7FFFF;

// One cell of a pattern: five bytes, no gaps. The code calls a PatternSlot a cell.
struct PatternSlot {
    uint8_t note;       // 0 none, 1..96 a note, 97 retrigger, 98 instrument only, 128+ key off
    uint8_t instrument; // 1-based, 0 = none
    uint8_t volume;     // volume-column byte in XM encoding
    uint8_t effect;     // an Effect code
    uint8_t param;
};
static_assert(sizeof(PatternSlot) == 5);

struct Pattern {
    uint16_t first_row; // row 0 in the module-wide row numbering
    uint16_t rows;      // at most 256
};

struct EnvelopePoint {
    uint16_t tick;
    uint8_t value; // 0..64
};

// point_count 0 means off; otherwise 2..12 points with strictly rising ticks.
// A loop exists exactly when loop_start < loop_end < point_count.
struct Envelope {
    EnvelopePoint points[MAX_ENVELOPE_POINTS];
    uint8_t point_count;
    uint8_t sustain_point; // a point index, or NO_SUSTAIN
    uint8_t loop_start;
    uint8_t loop_end;
};

struct Instrument {
    Envelope volume_envelope;
    Envelope panning_envelope;
    uint16_t sample_map[NOTE_COUNT]; // module-wide sample index for notes 1..96, or NO_SAMPLE
    uint16_t fadeout;
    uint8_t vibrato_type; // 0 sine, 1 ramp down, 2 square, 4 ramp up
    uint8_t vibrato_sweep;
    uint8_t vibrato_depth;
    uint8_t vibrato_rate;
};

// A looping sample's loop runs from length - loop_length to length.
struct Sample {
    uint32_t data_offset; // first frame in sample_data
    uint32_t length;      // frames stored and playable
    uint32_t loop_length; // 0 = no loop
    uint8_t ping_pong : 1;
    uint8_t volume : 7; // 0..64
    uint8_t panning;    // 0 left, 128 centre, 255 right
    int8_t finetune;    // 1/16 semitone
    int8_t relative_note;
};
static_assert(sizeof(Sample) == 16);

// Per-channel playback state. The memory fields keep the last non-zero
// parameter of an effect, because a parameter of 0 repeats the last one.
struct Channel {
    const Instrument* instrument; // null after a failed trigger
    const Sample* sample;         // null = silent
    const PatternSlot* slot;      // this channel's cell of the row read last
    uint32_t position;            // 20.12 fixed point, in sample frames
    uint32_t step;                // 20.12 fixed point, added after each output frame
    float left_gain;
    float right_gain;
    uint16_t period; // 0 = no pitch
    uint16_t porta_target;
    uint16_t fade; // 0..32767
    uint16_t autovib_ticks;
    uint16_t volume_envelope_pos;
    uint16_t panning_envelope_pos;
    uint8_t volume_envelope_value;  // 0..64
    uint8_t panning_envelope_value; // 0..64, 32 = centre
    uint8_t volume;                 // 0..64
    int8_t volume_offset;           // subtracted from volume by tremolo and tremor
    uint8_t panning;
    uint8_t channel_panning;
    uint8_t note;
    int8_t finetune;
    uint8_t instrument_number;
    uint8_t volume_slide_param;
    uint8_t fine_volume_up_param;
    uint8_t fine_volume_down_param;
    uint8_t global_volume_slide_param;
    uint8_t panning_slide_param;
    uint8_t porta_up_param;
    uint8_t porta_down_param;
    uint8_t fine_porta_up_param;
    uint8_t fine_porta_down_param;
    uint8_t extra_fine_porta_up_param;
    uint8_t extra_fine_porta_down_param;
    uint8_t glissando;
    int8_t glissando_remainder;
    uint8_t porta_speed;
    uint8_t retrig_param;
    uint8_t retrig_count;
    uint8_t loop_row;
    uint8_t loop_count;
    uint8_t offset_param;
    uint8_t offset_past_end;
    uint8_t tremolo_param;
    uint8_t tremolo_pos;
    uint8_t tremolo_control;
    uint8_t vibrato_param;
    uint8_t vibrato_pos;
    int8_t vibrato_offset;
    uint8_t vibrato_from_effect;
    uint8_t vibrato_control;
    int8_t autovib_offset;
    uint8_t arpeggio_active;
    uint8_t arpeggio_semitones;
    uint8_t tremor_param;
    uint8_t tremor_count;
    uint8_t tremor_on;
    uint8_t last_param; // last non-zero parameter of any effect: the shared memory
    uint8_t key_on;
};

// The header of the block: the song data, then the playback state.
// The arrays follow the header in the order of the pointers' allocation:
// channels, instruments, samples, patterns, sample_data, slots, row_visits.
struct Player {
    // Song data, written by the loaders and read-only once playback starts.
    Pattern* patterns;
    PatternSlot* slots; // row-major: cell (first_row + r) * channel_count + c
    Instrument* instruments;
    Sample* samples;
    int16_t* sample_data;
    Channel* channels;
    uint8_t* row_visits; // play counter per order position and row: position * 256 + row
    uint32_t sample_data_length;
    uint32_t row_count;
    uint16_t song_length;
    uint16_t pattern_count;
    uint16_t sample_count;
    uint8_t channel_count;
    uint8_t instrument_count;
    uint8_t orders[MAX_ORDERS];
    uint8_t restart_position;
    uint8_t repeat_limit; // 0 plays for ever; N silences rows already played N times
    uint8_t initial_speed;
    uint8_t initial_bpm;
    uint8_t initial_global_volume;
    uint8_t initial_panning[256]; // start panning per channel, 128 = centre
    uint8_t amiga_periods;        // 1: Amiga period scale, 0: linear frequency scale
    uint8_t fast_volume_slides;   // 1: shared volume slides also act on a row's first tick

    // Playback state.
    uint32_t tick_countdown; // in 1/8192 output frames
    uint32_t random_state;   // the random waveform's generator: 0 in a new block, never reset
    uint16_t output_rate;
    uint16_t order_position; // shared with the window thread: use the accessors below
    uint8_t current_tick;
    uint8_t current_row;
    uint8_t delay_passes;
    uint8_t pattern_delay;
    uint8_t global_volume;
    uint8_t speed;
    uint8_t bpm;
    uint8_t break_pending;
    uint8_t jump_pending;
    uint8_t jump_order;
    uint8_t next_row;
    uint8_t current_row_plays;
};

// order_position is stored by the audio thread and read by the window thread;
// it is always accessed whole, with relaxed ordering.
#if defined(__cpp_lib_atomic_ref)
inline uint16_t load_order_position(const Player& player)
{
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(player.order_position))
        .load(std::memory_order_relaxed);
}

inline void store_order_position(Player& player, uint16_t position)
{
    std::atomic_ref<uint16_t>(player.order_position).store(position, std::memory_order_relaxed);
}
#else
// The browser build's C++ library has no atomic_ref; the compiler's builtins do the same.
inline uint16_t load_order_position(const Player& player)
{
    return __atomic_load_n(&player.order_position, __ATOMIC_RELAXED);
}

inline void store_order_position(Player& player, uint16_t position)
{
    __atomic_store_n(&player.order_position, position, __ATOMIC_RELAXED);
}
#endif
