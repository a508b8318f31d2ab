// Engine-internal steps shared by the player's source files: the scheduler, note handling,
// effect dispatch, channel operations, instrument processing, the channel output and the mixer.
#pragma once

#include <cstdint>

#include "module/model.h"

// Oscillator waveforms of a waveform byte (bits 0..6); bit 7 keeps the phase on a restart.
constexpr uint8_t WAVE_SINE = 0;
constexpr uint8_t WAVE_RAMP_DOWN = 1;
constexpr uint8_t WAVE_SQUARE = 2;
constexpr uint8_t WAVE_RANDOM = 3;
constexpr uint8_t WAVE_RAMP_UP = 4;
constexpr uint8_t WAVE_KEEP_PHASE = 0x80;

// What slide_period does with a result outside 0..65535.
enum PeriodSlide : uint8_t {
    SLIDE_WRAP = 0,  // keep the low 16 bits
    SLIDE_CLAMP = 1, // a negative result becomes period 1
    SLIDE_STOP = 2,  // keep the low 16 bits and stop the note
};

// Play positions and steps are 20.12 fixed point: sample frames, and below them 12 bits of
// a frame's fraction.
constexpr uint32_t POSITION_FRACTION_BITS = 12;
constexpr uint32_t POSITION_UNIT = uint32_t{1} << POSITION_FRACTION_BITS; // one sample frame
constexpr uint32_t POSITION_FRACTION_MASK = POSITION_UNIT - 1;

constexpr uint8_t MAX_PLAYABLE_SEMITONE = 118;
// The linear scale's period units: 64 a semitone, so 4 a finetune step of 1/16 semitone.
constexpr int32_t SEMITONE_PERIOD = 64;
constexpr int32_t FINETUNE_PERIOD = SEMITONE_PERIOD / 16;

// The cell read on every row of an order position that names no pattern.
extern const PatternSlot EMPTY_SLOT;

inline bool is_key_off(uint8_t note)
{
    return (note & NOTE_OFF) != 0;
}

// Scheduler (playback.cpp).
void run_tick(Player& player);
void read_row(Player& player);

// Notes (notes.cpp).
void process_cell(Player& player, Channel& channel);
void trigger_note(Player& player, Channel& channel);
void restart_instrument(Channel& channel);
void release_key(Channel& channel);
int32_t period_for_note(const Player& player, int16_t index);

// Effect dispatch (effects.cpp).
void row_start_effect(Player& player, Channel& channel);
void volume_column_tick(Player& player, Channel& channel);
void effect_tick(Player& player, Channel& channel);

// Channel operations the effects are built from (operations.cpp).
void slide_volume(uint8_t& level, uint8_t value, uint8_t limit);
void slide_channel_volume(Channel& channel, uint8_t value);
void set_nibbles(uint8_t& memory, uint8_t value);
void slide_period(Channel& channel, int16_t delta, PeriodSlide mode);
void tone_portamento(const Player& player, Channel& channel);
void round_to_semitone(const Player& player, Channel& channel);
void arpeggio(const Player& player, Channel& channel, uint8_t param);
void vibrato(Player& player, Channel& channel);
void tremolo(Player& player, Channel& channel, uint8_t param);
void tremor(Channel& channel, uint8_t param);
void multi_retrig(Player& player, Channel& channel, uint8_t param);
void shared_volume_slide(Channel& channel);
void loop_step(Player& player, Channel& channel, uint8_t count);

// Instrument processing (instrument.cpp).
// The random waveform draws from the Player's random_state, which every channel and every
// oscillator of that Player shares.
int8_t waveform(Player& player, uint8_t control, uint8_t phase);
uint8_t envelope_value(const Channel& channel, const Envelope& envelope, uint16_t& position);
void instrument_tick(Player& player, Channel& channel);

// Channel output (channel_output.cpp): once per tick, a channel's pitch and levels become
// its step and gains.
void update_channel_output(const Player& player, Channel& channel);

// Mixer (mixer.cpp): per block of frames that falls between two ticks.
constexpr uint32_t MIX_BLOCK_FRAMES = 1024;
// Writes count (at most MIX_BLOCK_FRAMES) interleaved stereo frames, the bits that count
// calls of mix_frame on cleared frames give, as long as no tick falls due among them.
void mix_frames(Player& player, float* out, uint32_t count);
// The ways mix_frames reads a channel's run of frames; mixer.cpp's read_path says which
// serves which step.
enum ReadPath : uint8_t {
    READ_CHECKED, // each index checked against the end of sample_data
    READ_WINDOW,  // kernel sets with a window kernel only: sample frames loaded as a vector,
                  // then shuffled
    READ_SPREAD,  // each sample frame read once and copied to the output frames under it
    READ_GATHER,  // one load an output frame
};
constexpr uint32_t READ_PATH_COUNT = READ_GATHER + 1;
// How many runs mix_frames has read on a path since the program started, for tests that mix
// on one thread (two mixing at once may lose counts).
uint64_t runs_read(ReadPath path);

// The instruction sets mix_frames has kernels for (mix_kernels.cpp: best_kernel_set says
// where each runs, and which kernels each has of its own).
enum MixKernelSet : uint8_t {
    KERNELS_PORTABLE,
    KERNELS_AVX2,
    KERNELS_NEON,
    KERNELS_WASM128,
};
constexpr uint32_t KERNEL_SET_COUNT = KERNELS_WASM128 + 1;
// The best set this machine runs: the one in use from start-up on.
MixKernelSet best_kernel_set();
const char* kernel_set_name(MixKernelSet set);
bool kernel_set_has_window(MixKernelSet set);
// Puts a set's kernels in use for mix_frames, where this build and machine run them, so that
// tests can check each set against the portable one. Returns whether it did.
bool use_kernel_set(MixKernelSet set);
