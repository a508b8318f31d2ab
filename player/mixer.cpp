// The sample mixer: once per tick a channel's pitch and levels become a 20.12 step and two
// gains; every output frame then adds one sample frame of every channel into the stereo
// output, either frame by frame or for a whole block of frames between two ticks.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "internal.h"
#include "player.h"

namespace {

constexpr float AMIGA_CLOCK = 14187578.0f; // 4 x 3546894.5: period 1712 plays at 8287 Hz
constexpr float AMIGA_MIN_ARPEGGIO_PERIOD = 107.0f;
constexpr float LINEAR_BASE_PERIOD = 4608.0f; // plays the sample at LINEAR_BASE_RATE
constexpr float LINEAR_BASE_RATE = 8363.0f;
constexpr int32_t LINEAR_MIN_ARPEGGIO_PERIOD = 1540;
constexpr float SAMPLE_SCALE = 3.0517578e-05f; // 1 / 32768
constexpr float CHANNEL_SCALE = 0.25f;         // four full channels fit the output range
// Both scales are powers of two, and a 16-bit frame times either is exact: so is the
// frame times their product, and a gain times it (a gain that is not 0 is at least 2^-35),
// so the frame times the scaled gain is the scaled frame times the gain, rounded once.
constexpr float QUARTER_SAMPLE_SCALE = CHANNEL_SCALE * SAMPLE_SCALE;

float amiga_frequency(uint16_t period, uint8_t semitones)
{
    // Period 0 would be an infinite frequency; it plays as the shortest period instead.
    float p = static_cast<float>(period != 0 ? period : 1);
    if (semitones != 0) {
        p = p * exp2f(static_cast<float>(semitones) * -0.083333336f);
        if (p < AMIGA_MIN_ARPEGGIO_PERIOD) p = AMIGA_MIN_ARPEGGIO_PERIOD;
    }
    return AMIGA_CLOCK / p;
}

float linear_frequency(uint16_t period, uint8_t semitones)
{
    int32_t p = period;
    if (semitones != 0) {
        p = period - SEMITONE_PERIOD * semitones;
        if (p < LINEAR_MIN_ARPEGGIO_PERIOD) p = LINEAR_MIN_ARPEGGIO_PERIOD;
    }
    return exp2f((LINEAR_BASE_PERIOD - static_cast<float>(p)) * 0.0013020834f) * LINEAR_BASE_RATE;
}

// 20.12 frames per output frame, rounded to nearest.
uint32_t step_for(float frequency, uint16_t output_rate)
{
    // Every frequency above is finite and between 0 and 14187578, so the conversion is exact.
    const uint64_t whole = static_cast<uint64_t>(frequency);
    return static_cast<uint32_t>((whole * POSITION_UNIT + output_rate / 2) / output_rate);
}

// Linear gain 0..0.99997 from the volume, its tremolo or tremor offset, the fade, the volume
// envelope and the global volume.
float gain_for(const Player& player, const Channel& channel)
{
    int32_t volume = static_cast<int32_t>(channel.volume) - channel.volume_offset;
    if (volume < 0) volume = 0;
    if (volume > MAX_VOLUME) volume = MAX_VOLUME;
    // Wide enough for any field values; within the loaders' limits it never exceeds 2^31.
    const int64_t amp =
        ((static_cast<int64_t>(channel.fade) * channel.volume_envelope_value * volume) >> 2) *
        player.global_volume;
    return static_cast<float>(amp) * 0x1p-31f;
}

// Moves a panning toward the side of offset, by offset's share of the room left on that side.
int32_t pan_toward(int32_t value, int32_t offset, int32_t scale)
{
    const int32_t room = 128 - (value > 128 ? value - 128 : 128 - value);
    return value + (offset * room) / scale;
}

// Stereo position 0..256 (256 fully right) from note, channel and envelope panning.
int32_t stereo_position(const Channel& channel)
{
    const int32_t note = channel.panning;
    const int32_t p1 = pan_toward(note, channel.channel_panning - 128, 128);
    const int32_t d = pan_toward(p1, channel.panning_envelope_value - 32, 32);
    // Envelope values above 64 only come from hand-made data.
    return d < 0 ? 0 : (d > 256 ? 256 : d);
}

// The distance after which a loop repeats, in 20.12 frames: one pass forward, or a pass
// forward and one back.
uint64_t loop_span(const Sample& sample)
{
    const uint64_t pass = static_cast<uint64_t>(sample.loop_length) << POSITION_FRACTION_BITS;
    return sample.ping_pong ? 2 * pass : pass;
}

// Folds a position past the end back into the loop. Returns false when the sample has ended.
bool fold_position(Channel& channel, const Sample& sample)
{
    const uint32_t end = sample.length << POSITION_FRACTION_BITS;
    if (channel.position < end) return true;
    if (sample.loop_length == 0) return false;
    const uint32_t start = (sample.length - sample.loop_length) << POSITION_FRACTION_BITS;
    channel.position =
        start + static_cast<uint32_t>((channel.position - start) % loop_span(sample));
    return true;
}

// The frame index under the position, folding a position past the end back into the loop.
// Returns false when the sample has ended.
bool frame_index(Channel& channel, const Sample& sample, uint32_t& index)
{
    if (!fold_position(channel, sample)) return false;
    index = channel.position >> POSITION_FRACTION_BITS;
    // The backward half of a ping-pong loop reads the loop mirrored.
    if (sample.loop_length != 0 && sample.ping_pong && index >= sample.length)
        index = 2 * sample.length - index - 1;
    return true;
}

// ---- Runs of frames between two ticks ----
// Between two ticks a channel's step and gains stay as they are, so a block of frames is mixed
// one channel at a time, in runs of frames on which the position needs no fold and the sample
// is read in one direction. Each output frame still starts from +0 and adds its channels in
// index order, every product and sum rounded as in mix_frame, so the two give the same bits.

// A run of frames from the channel's folded position.
struct Run {
    uint32_t count; // output frames; 0: the sample has ended
    bool backward;  // in the backward half of a ping-pong loop
};

// Folds the position as mix_frame does at the start of a frame, then counts the frames, at
// most `most`, until the position reaches the end of the sample or, going backward, the end
// of the ping-pong span (or 2^32, where it would wrap).
Run next_run(Channel& channel, const Sample& sample, uint32_t most)
{
    if (!fold_position(channel, sample)) return {0, false};
    const uint32_t end = sample.length << POSITION_FRACTION_BITS;
    const bool backward = sample.loop_length != 0 && sample.ping_pong && channel.position >= end;
    uint64_t limit = end;
    if (backward) {
        const uint64_t start = static_cast<uint64_t>(sample.length - sample.loop_length)
                               << POSITION_FRACTION_BITS;
        limit = std::min<uint64_t>(start + loop_span(sample), uint64_t{1} << 32);
    }
    if (channel.step == 0) return {most, backward};
    const uint64_t count = (limit - channel.position + channel.step - 1) / channel.step;
    return {static_cast<uint32_t>(std::min<uint64_t>(count, most)), backward};
}

// Moves a folded position inside the loop on by count frames at once. Every fold takes the
// same modulo, so frame k starts at start + (f - start + k * step) mod span, f being frame
// 0's position, as long as no step carries the position past 2^32; after the last frame it
// has moved one step more. Returns false where that does not hold.
bool skip_in_loop(Channel& channel, const Sample& sample, uint32_t count)
{
    if (sample.loop_length == 0) return false;
    const uint64_t start = static_cast<uint64_t>(sample.length - sample.loop_length)
                           << POSITION_FRACTION_BITS;
    const uint64_t span = loop_span(sample);
    if (channel.position < start || start + span + channel.step > (uint64_t{1} << 32)) return false;
    const uint64_t moved =
        channel.position - start + static_cast<uint64_t>(count - 1) * channel.step;
    channel.position = static_cast<uint32_t>(start + moved % span + channel.step);
    return true;
}

// Moves a channel that adds nothing on by count frames, without reading its sample, to
// where count frames of mix_frame leave it.
void skip_frames(Channel& channel, const Sample& sample, uint32_t count)
{
    while (count > 0) {
        const Run run = next_run(channel, sample, count);
        if (run.count == 0) return;
        if (skip_in_loop(channel, sample, count)) return;
        channel.position += static_cast<uint32_t>(static_cast<uint64_t>(run.count) * channel.step);
        count -= run.count;
    }
}

#if defined(__wasm_simd128__)
// WebAssembly's 128-bit vectors: its compiler forms them poorly from the loops below, so the
// busiest of those are written with them there.
using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
#endif

// Room past the end of a run for the copies that spread_run writes beyond it.
constexpr uint32_t SPREAD_SLACK = 64;

// For a step of at most half a frame: reads each sample frame once and writes it to every
// output frame under it, as copies in groups of four. A frame's copies run into the next
// frame's output frames, which that frame's copies then overwrite, so that each output frame
// ends with the frame under it; past the run they land in room the next run overwrites.
// `distance` is how far the position must move to reach the next sample frame. Groups is
// the number of groups when it is known (0: `groups`).
template <uint32_t Groups>
void spread_run(const int16_t* source, ptrdiff_t direction, uint32_t distance, uint32_t step,
                uint32_t groups, int32_t* values, uint32_t count)
{
    // Sample frame k starts at output frame ceil((distance + 4096 (k - 1)) / step). Within a
    // block those numerators stay below 2^23, where multiplying by m and shifting gives every
    // quotient exactly (m * step lies between 2^shift and 2^shift + 2^bit_width(step - 1)).
    const uint32_t shift = 23 + static_cast<uint32_t>(std::bit_width(step - 1));
    const uint64_t m = (uint64_t{1} << shift) / step + 1;
    uint64_t numerator = distance + step - 1;
    uint32_t at = 0; // the first output frame on this sample frame
    for (;;) {
        const uint32_t next = static_cast<uint32_t>((numerator * m) >> shift);
        const int32_t value = *source;
        int32_t* copy = values + at;
        for (uint32_t g = 0; g < (Groups != 0 ? Groups : groups); ++g, copy += 4) {
#if defined(__wasm_simd128__)
            const Ints four = {value, value, value, value};
            std::memcpy(copy, &four, sizeof four);
#else
            copy[0] = value;
            copy[1] = value;
            copy[2] = value;
            copy[3] = value;
#endif
        }
        if (next >= count) return;
        at = next;
        source += direction;
        numerator += POSITION_UNIT;
    }
}

// ---- Wide kernels ----
// A few loops also come built for wider vectors and vector shuffles, used where the machine
// has them: on x86-64 those of AVX2, chosen at start-up; on AArch64 the baseline has them.
// Every lane does the single-precision operation of the portable loop, in the same order,
// so both give the same bits.
#if defined(__x86_64__)
#define WIDE_KERNEL __attribute__((target("avx2")))
bool wide_kernels_run_here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#elif defined(__aarch64__)
#define WIDE_KERNEL
bool wide_kernels_run_here()
{
    return true;
}
#else
#define WIDE_KERNEL
bool wide_kernels_run_here()
{
    return false;
}
#endif

bool wide_mixing = wide_kernels_run_here();

// For a step below one frame, n output frames in a row read at most n sample frames in a
// row: a window of that many sample frames is loaded at once, and a shuffle picks each
// output frame's. Output frame k reads the sample frame `(fraction + k step) >> 12` after the
// window's first (before its last, going backward, with the fraction mirrored).
template <uint32_t Lanes> struct Window;

template <> struct Window<8> {
    using Samples = int16_t __attribute__((vector_size(16)));
    using Lanes = uint16_t __attribute__((vector_size(16)));
    using Values = int32_t __attribute__((vector_size(32)));
};

template <> struct Window<16> {
    using Samples = int16_t __attribute__((vector_size(32)));
    using Lanes = uint16_t __attribute__((vector_size(32)));
    using Values = int32_t __attribute__((vector_size(64)));
};

// Steps of at most this many 4096ths move sixteen output frames through eight sample frames.
constexpr uint32_t SIXTEEN_IN_EIGHT_LARGEST_STEP = (8 * POSITION_UNIT - POSITION_UNIT) / 15;
// AVX2 shuffles sixteen lanes in a few instructions, NEON builds them lane by lane.
#if defined(__x86_64__)
constexpr uint32_t LARGEST_WINDOW = 16;
#else
constexpr uint32_t LARGEST_WINDOW = 8;
#endif

// Output frames from a window of W sample frames, frame k `(offsets[k] + fraction) >> 12`
// frames on from its first (back from its last, Backward).
template <bool Backward, uint32_t W>
[[gnu::always_inline]] inline void pick_frames(const typename Window<W>::Samples& window,
                                               const typename Window<W>::Lanes& offsets,
                                               uint16_t fraction, int32_t* values)
{
    using Lanes = typename Window<W>::Lanes;
    const Lanes after = (offsets + fraction) >> POSITION_FRACTION_BITS; // 0..W-1
    const Lanes lanes = Backward ? static_cast<uint16_t>(W - 1) - after : after;
#if defined(__clang__)
    // This compiler has no shuffle by a vector of lane numbers: lane by lane then.
    typename Window<W>::Samples picked;
    for (uint32_t k = 0; k < W; ++k)
        picked[k] = window[lanes[k]];
#else
    const typename Window<W>::Samples picked = __builtin_shuffle(window, lanes);
#endif
    const auto wide = __builtin_convertvector(picked, typename Window<W>::Values);
    std::memcpy(values, &wide, sizeof wide);
}

// Reads count frames through windows of W sample frames, Outputs output frames a window (for
// W 8 and Outputs 16 the step is at most SIXTEEN_IN_EIGHT_LARGEST_STEP). Every window from
// the run's first frame in its direction lies inside data.
template <bool Backward, uint32_t W, uint32_t Outputs>
WIDE_KERNEL void window_run(const int16_t* data, uint64_t at, uint32_t step, int32_t* values,
                            uint32_t count)
{
    static_assert(Outputs == W || (W == 8 && Outputs == 16));
    typename Window<W>::Lanes first_offsets;
    for (uint32_t k = 0; k < W; ++k)
        first_offsets[k] = static_cast<uint16_t>(k * step); // with a fraction, below 2^16
    const typename Window<W>::Lanes second_offsets =
        first_offsets + static_cast<uint16_t>(8 * step);
    const uint64_t delta = Backward ? 0 - uint64_t{step} : step; // modular
    uint32_t i = 0;
    for (; i + Outputs <= count; i += Outputs, at += Outputs * delta) {
        const uint64_t fraction_at = at & POSITION_FRACTION_MASK;
        const auto fraction =
            static_cast<uint16_t>(Backward ? POSITION_FRACTION_MASK - fraction_at : fraction_at);
        typename Window<W>::Samples window;
        std::memcpy(&window, data + (at >> POSITION_FRACTION_BITS) - (Backward ? W - 1 : 0),
                    sizeof window);
        pick_frames<Backward, W>(window, first_offsets, fraction, values + i);
        if constexpr (Outputs != W)
            pick_frames<Backward, W>(window, second_offsets, fraction, values + i + 8);
    }
    for (; i < count; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
}

// The window for a step: how many sample frames it holds.
uint32_t window_frames(uint32_t step)
{
    return step <= SIXTEEN_IN_EIGHT_LARGEST_STEP ? 8 : LARGEST_WINDOW;
}

// ---- Which path reads a run ----
// Steps in 4096ths of a sample frame.
// The window serves steps from this one up: below it each sample frame is read four times
// or more, which spread_run does better.
constexpr uint32_t WINDOW_SMALLEST_STEP = 1025;
// Below one frame, n output frames read at most n sample frames, which a window then holds.
constexpr uint32_t WINDOW_LARGEST_STEP = POSITION_UNIT - 1;
// spread_run writes at most 4096 / step + 4 copies of a sample frame: from this step up they
// fit in SPREAD_SLACK.
constexpr uint32_t SPREAD_SMALLEST_STEP = POSITION_UNIT / (SPREAD_SLACK - 3) + 1;
static_assert(POSITION_UNIT / SPREAD_SMALLEST_STEP + 4 <= SPREAD_SLACK);
static_assert(POSITION_UNIT / (SPREAD_SMALLEST_STEP - 1) + 4 > SPREAD_SLACK);
// Half a frame: up to here each sample frame lies under two output frames or more.
constexpr uint32_t SPREAD_LARGEST_STEP = POSITION_UNIT / 2;
// spread_run's quotients are exact for numerators below 2^23.
static_assert(uint64_t{MIX_BLOCK_FRAMES} * SPREAD_LARGEST_STEP + 2 * POSITION_UNIT < (1u << 23));
// The window's 16-bit lane offsets, up to 15 steps and a fraction, do not wrap.
static_assert(15 * WINDOW_LARGEST_STEP + POSITION_FRACTION_MASK < (1u << 16));

// Runs read on each path, for the tests. Each run loads and stores its path's count, relaxed:
// a plain add in memory, where a locked one would cost a few percent of the mix. Two threads
// that mix at once may lose counts; no lock is ever taken.
std::atomic<uint64_t> runs_on_path[READ_PATH_COUNT];
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// A run as it walks sample_data: a 20.12 address, whose shift gives each frame's index, and
// the lowest and highest index it reads. Backward, frame t reads mirror - t, and
// mirror + 4095/4096 - position has that index.
struct RunRead {
    uint64_t at;    // the first frame's address
    uint64_t delta; // added after each frame: the step, or backward its negation (modular)
    uint64_t lowest;
    uint64_t highest;
    uint32_t step;
    uint32_t count;
    bool backward;
};

RunRead run_read(const Channel& channel, const Sample& sample, Run run)
{
    RunRead read{};
    read.step = channel.step;
    read.count = run.count;
    read.backward = run.backward;
    if (run.backward) {
        const uint64_t mirror = sample.data_offset + 2 * static_cast<uint64_t>(sample.length) - 1;
        read.at = (mirror << POSITION_FRACTION_BITS) + POSITION_FRACTION_MASK - channel.position;
        read.delta = 0 - uint64_t{channel.step};
    } else {
        read.at = (uint64_t{sample.data_offset} << POSITION_FRACTION_BITS) + channel.position;
        read.delta = channel.step;
    }
    // Indices rise along a forward run and fall along a backward one.
    const uint64_t last = read.at + (run.count - 1) * read.delta;
    read.lowest = (run.backward ? last : read.at) >> POSITION_FRACTION_BITS;
    read.highest = (run.backward ? read.at : last) >> POSITION_FRACTION_BITS;
    return read;
}

// Whether every window from the run's first frame in its direction lies inside sample_data.
bool windows_fit(const Player& player, const RunRead& run)
{
    const uint64_t window = window_frames(run.step);
    return run.backward ? run.lowest + 1 >= window
                        : run.highest + window <= player.sample_data_length;
}

// The path that reads a run, by its step; a window "fits" as windows_fit says:
//
//   path     wide kernels                                portable kernels
//   checked  any step, where the run reads past the end of sample_data, in both builds
//   window   1025..4095 where a window fits              -
//   spread   68..1024, and 1025..2048 where none fits    68..2048
//   gather   0..67 and 4096 up, and 2049..4095 where     0..67 and 2049 up
//            none fits
template <bool Wide> ReadPath read_path(const Player& player, const RunRead& run)
{
    if (run.highest >= player.sample_data_length) return READ_CHECKED;
    if (Wide && run.step >= WINDOW_SMALLEST_STEP && run.step <= WINDOW_LARGEST_STEP &&
        windows_fit(player, run))
        return READ_WINDOW;
    if (run.step >= SPREAD_SMALLEST_STEP && run.step <= SPREAD_LARGEST_STEP) return READ_SPREAD;
    return READ_GATHER;
}

// Each index checked: a frame outside sample_data reads as 0.
void read_checked(const Player& player, const RunRead& run, int32_t* values)
{
    uint64_t at = run.at;
    for (uint32_t i = 0; i < run.count; ++i, at += run.delta) {
        const uint64_t index = at >> POSITION_FRACTION_BITS;
        values[i] = index < player.sample_data_length ? player.sample_data[index] : 0;
    }
}

// Eight sample frames a window give sixteen output frames where the step is small enough,
// else as many as the widest window holds.
void read_window(const Player& player, const RunRead& run, int32_t* values)
{
    constexpr uint32_t W = LARGEST_WINDOW;
    const int16_t* data = player.sample_data;
    const bool sixteen_in_eight = run.step <= SIXTEEN_IN_EIGHT_LARGEST_STEP;
    if (run.backward && sixteen_in_eight)
        window_run<true, 8, 16>(data, run.at, run.step, values, run.count);
    else if (run.backward)
        window_run<true, W, W>(data, run.at, run.step, values, run.count);
    else if (sixteen_in_eight)
        window_run<false, 8, 16>(data, run.at, run.step, values, run.count);
    else
        window_run<false, W, W>(data, run.at, run.step, values, run.count);
}

void read_spread(const Player& player, const RunRead& run, int32_t* values)
{
    const int16_t* source = player.sample_data + (run.at >> POSITION_FRACTION_BITS);
    const ptrdiff_t direction = run.backward ? -1 : 1;
    const uint32_t fraction = run.at & POSITION_FRACTION_MASK;
    const uint32_t distance = run.backward ? fraction + 1 : POSITION_UNIT - fraction;
    // A sample frame covers at most 4096 / step + 1 output frames.
    const uint32_t groups = (POSITION_UNIT / run.step + 4) / 4;
    if (groups == 1)
        spread_run<1>(source, direction, distance, run.step, 1, values, run.count);
    else if (groups == 2)
        spread_run<2>(source, direction, distance, run.step, 2, values, run.count);
    else
        spread_run<0>(source, direction, distance, run.step, groups, values, run.count);
}

// One load an output frame.
void read_gather(const Player& player, const RunRead& run, int32_t* values)
{
    const int16_t* data = player.sample_data;
    const uint64_t delta = run.delta;
    uint64_t at = run.at;
    // Whole groups of eight first, so that the unrolled loop needs no way in part-way.
    const size_t groups = run.count / 8;
#pragma GCC unroll 8
    for (size_t i = 0; i < 8 * groups; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
    for (size_t i = 8 * groups; i < run.count; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
}

// Reads one run's frames on the path read_path picks and moves the position past them.
template <bool Wide>
void read_run(const Player& player, Channel& channel, const Sample& sample, Run run,
              int32_t* values)
{
    const RunRead read = run_read(channel, sample, run);
    const ReadPath path = read_path<Wide>(player, read);
    std::atomic<uint64_t>& runs = runs_on_path[path];
    runs.store(runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    switch (path) {
    case READ_CHECKED: read_checked(player, read, values); break;
    case READ_WINDOW: read_window(player, read, values); break;
    case READ_SPREAD: read_spread(player, read, values); break;
    case READ_GATHER: read_gather(player, read, values); break;
    }
    // Modular 20.12, as frame by frame; no position within the run wraps.
    channel.position += static_cast<uint32_t>(static_cast<uint64_t>(run.count) * channel.step);
}

// Reads count frames of a channel into values[]; returns how many it read before the sample
// ended.
template <bool Wide>
uint32_t read_frames(const Player& player, Channel& channel, const Sample& sample, int32_t* values,
                     uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        const Run run = next_run(channel, sample, count - done);
        if (run.count == 0) break;
        read_run<Wide>(player, channel, sample, run, values + done);
        done += run.count;
    }
    return done;
}

struct MixBlock {
    float left[MIX_BLOCK_FRAMES];
    float right[MIX_BLOCK_FRAMES];
    // The sample values, one an output frame, of channels read and not yet added: two that
    // cover the whole block are added in one pass.
    int32_t values[2][MIX_BLOCK_FRAMES + SPREAD_SLACK];
};

// A channel's gains times QUARTER_SAMPLE_SCALE.
struct Gains {
    float left;
    float right;
};

// Adds count frames from `from` of the Channels channels in block.values from `row` on, with
// the weights of mix_frame (gains[row] on), in the same order; where First, those frames'
// sums start here, from +0 as in mix_frame.
template <bool First, uint32_t Channels>
[[gnu::always_inline]] inline void add_frames(MixBlock& block, uint32_t row, uint32_t from,
                                              uint32_t count, const Gains* gains)
{
#pragma GCC unroll 2
    for (uint32_t k = 0; k < count; ++k) {
        const size_t i = size_t{from} + k;
        float left = First ? 0.0f : block.left[i];
        float right = First ? 0.0f : block.right[i];
        for (uint32_t c = 0; c < Channels; ++c) {
            const float x = static_cast<float>(block.values[row + c][i]);
            left += x * gains[row + c].left;
            right += x * gains[row + c].right;
        }
        block.left[i] = left;
        block.right[i] = right;
    }
}

// Frames [from, to): whole groups of eight first, which the compiler may do with vector
// operations.
template <bool First, uint32_t Channels>
[[gnu::always_inline]] inline void add_run(MixBlock& block, uint32_t row, uint32_t from,
                                           uint32_t to, const Gains* gains)
{
    const uint32_t groups = (to - from) & ~7u;
    add_frames<First, Channels>(block, row, from, groups, gains);
    add_frames<First, Channels>(block, row, from + groups, to - from - groups, gains);
}

#if defined(__wasm_simd128__)
// With WebAssembly's 128-bit vectors: four frames at a time, each lane doing add_frames's
// single-precision operations in the same order, so both give the same bits.
template <bool First, uint32_t Channels>
void add_fours(MixBlock& block, uint32_t row, uint32_t from, uint32_t to, const Gains* gains)
{
    Floats left_gains[Channels];
    Floats right_gains[Channels];
    for (uint32_t c = 0; c < Channels; ++c) {
        const Gains g = gains[row + c];
        left_gains[c] = Floats{g.left, g.left, g.left, g.left};
        right_gains[c] = Floats{g.right, g.right, g.right, g.right};
    }
    const uint32_t fours_end = from + ((to - from) & ~3u);
    for (uint32_t i = from; i < fours_end; i += 4) {
        Floats left = {};
        Floats right = {};
        if (!First) {
            std::memcpy(&left, block.left + i, sizeof left);
            std::memcpy(&right, block.right + i, sizeof right);
        }
        for (uint32_t c = 0; c < Channels; ++c) {
            Ints values;
            std::memcpy(&values, block.values[row + c] + i, sizeof values);
            const Floats x = __builtin_convertvector(values, Floats);
            left += x * left_gains[c];
            right += x * right_gains[c];
        }
        std::memcpy(block.left + i, &left, sizeof left);
        std::memcpy(block.right + i, &right, sizeof right);
    }
    add_frames<First, Channels>(block, row, fours_end, to - fours_end, gains);
}
#endif

// The kernels stay functions of their own, so that each loop is compiled as written (and
// the vectoriser sees what it may assume) wherever they are called from.
template <bool First, uint32_t Channels>
[[gnu::noinline]] void add_portable(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                    const Gains* gains)
{
#if defined(__wasm_simd128__)
    add_fours<First, Channels>(block, row, from, to, gains);
#else
    add_run<First, Channels>(block, row, from, to, gains);
#endif
}

template <bool First, uint32_t Channels>
WIDE_KERNEL void add_wide(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                          const Gains* gains)
{
    add_run<First, Channels>(block, row, from, to, gains);
}

template <bool Wide, bool First, uint32_t Channels = 1>
void add_channels(MixBlock& block, uint32_t row, uint32_t from, uint32_t to, const Gains* gains)
{
    if constexpr (Wide)
        add_wide<First, Channels>(block, row, from, to, gains);
    else
        add_portable<First, Channels>(block, row, from, to, gains);
}

[[gnu::always_inline]] inline void interleave_frames(const MixBlock& block, float* __restrict out,
                                                     uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        out[2 * i] = block.left[i];
        out[2 * i + 1] = block.right[i];
    }
}

// Whole groups of eight first, as in add_run.
[[gnu::always_inline]] inline void interleave_all(const MixBlock& block, float* __restrict out,
                                                  uint32_t count)
{
    interleave_frames(block, out, 0, count & ~7u);
    interleave_frames(block, out, count & ~7u, count);
}

[[gnu::noinline]] void interleave_portable(const MixBlock& block, float* __restrict out,
                                           uint32_t count)
{
#if defined(__wasm_simd128__)
    // Four frames of each side make eight interleaved floats.
    const uint32_t fours_end = count & ~3u;
    for (uint32_t i = 0; i < fours_end; i += 4) {
        Floats left;
        Floats right;
        std::memcpy(&left, block.left + i, sizeof left);
        std::memcpy(&right, block.right + i, sizeof right);
        const Floats low = __builtin_shufflevector(left, right, 0, 4, 1, 5);
        const Floats high = __builtin_shufflevector(left, right, 2, 6, 3, 7);
        std::memcpy(out + 2 * i, &low, sizeof low);
        std::memcpy(out + 2 * i + 4, &high, sizeof high);
    }
    interleave_frames(block, out, fours_end, count);
#else
    interleave_all(block, out, count);
#endif
}

WIDE_KERNEL void interleave_wide(const MixBlock& block, float* __restrict out, uint32_t count)
{
    interleave_all(block, out, count);
}

// The sums of the block's frames, to which channels are added in index order.
template <bool Wide> struct Sums {
    MixBlock& block;
    uint32_t count;
    uint32_t summed = 0;  // block.left and block.right hold sums for the frames before this
    bool waiting = false; // a channel that covers the whole block waits in block.values[0]
    Gains gains[2] = {};

    // The row of block.values that the next channel is read into.
    uint32_t next_row() const { return waiting ? 1 : 0; }

    // Adds the channel read into block.values[next_row()], read frames of it, with its gains.
    void add(uint32_t read, Gains channel_gains)
    {
        const uint32_t row = next_row();
        gains[row] = channel_gains;
        if (waiting && read == count) {
            // Both cover the block: one pass adds the waiting channel, then this one.
            if (summed == 0)
                add_channels<Wide, true, 2>(block, 0, 0, count, gains);
            else
                add_channels<Wide, false, 2>(block, 0, 0, count, gains);
            summed = count;
            waiting = false;
            return;
        }
        flush();
        if (row == 0 && read == count && (summed == 0 || summed == count)) {
            waiting = true;
            return;
        }
        const uint32_t added = std::min(read, summed);
        add_channels<Wide, false>(block, row, 0, added, gains);
        add_channels<Wide, true>(block, row, added, read, gains);
        summed = std::max(summed, read);
    }

    // Adds the waiting channel, if there is one.
    void flush()
    {
        if (!waiting) return;
        if (summed == 0)
            add_channels<Wide, true>(block, 0, 0, count, gains);
        else
            add_channels<Wide, false>(block, 0, 0, count, gains);
        summed = count;
        waiting = false;
    }
};

template <bool Wide> void mix_block(Player& player, float* out, uint32_t count)
{
    MixBlock block;
    Sums<Wide> sums{block, count};
    const bool audible = player.repeat_limit == 0 || player.current_row_plays < player.repeat_limit;
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        const Sample* sample = channel.sample;
        if (sample == nullptr || channel.offset_past_end || sample->length > MAX_SAMPLE_FRAMES)
            continue;
        // Every product is then 0, which changes no sum: one that starts from +0 never
        // becomes -0, and x + 0 is x for every other x.
        if (!audible || (channel.left_gain == 0.0f && channel.right_gain == 0.0f)) {
            skip_frames(channel, *sample, count);
            continue;
        }
        int32_t* values = block.values[sums.next_row()];
        const uint32_t read = read_frames<Wide>(player, channel, *sample, values, count);
        sums.add(read, {channel.left_gain * QUARTER_SAMPLE_SCALE,
                        channel.right_gain * QUARTER_SAMPLE_SCALE});
    }
    sums.flush();
    // Frames that no channel reaches.
    std::fill(block.left + sums.summed, block.left + count, 0.0f);
    std::fill(block.right + sums.summed, block.right + count, 0.0f);
    if constexpr (Wide)
        interleave_wide(block, out, count);
    else
        interleave_portable(block, out, count);
}

} // namespace

void update_channel_output(const Player& player, Channel& channel)
{
    const uint16_t period =
        static_cast<uint16_t>(channel.period - (channel.vibrato_offset + channel.autovib_offset));
    const float frequency = player.amiga_periods
                                ? amiga_frequency(period, channel.arpeggio_semitones)
                                : linear_frequency(period, channel.arpeggio_semitones);
    channel.step = step_for(frequency, player.output_rate);

    const float gain = gain_for(player, channel);
    const int32_t d = stereo_position(channel);
    // Constant-power panning.
    channel.left_gain = sqrtf(static_cast<float>(256 - d) * 0.00390625f) * gain;
    channel.right_gain = gain * sqrtf(static_cast<float>(d) * 0.00390625f);
}

void mix_frame(Player& player, float frame[2])
{
    const bool audible = player.repeat_limit == 0 || player.current_row_plays < player.repeat_limit;
    float left = frame[0];
    float right = frame[1];
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        const Sample* sample = channel.sample;
        if (sample == nullptr || channel.offset_past_end || sample->length > MAX_SAMPLE_FRAMES)
            continue;
        uint32_t index = 0;
        if (!frame_index(channel, *sample, index)) continue;
        const uint64_t at = static_cast<uint64_t>(sample->data_offset) + index;
        const float x =
            at < player.sample_data_length ? player.sample_data[at] * SAMPLE_SCALE : 0.0f;
        channel.position += channel.step; // modular 20.12
        if (!audible) continue;
        left += CHANNEL_SCALE * x * channel.left_gain;
        right += CHANNEL_SCALE * x * channel.right_gain;
    }
    frame[0] = left;
    frame[1] = right;
}

void mix_frames(Player& player, float* out, uint32_t count)
{
    if (wide_mixing)
        mix_block<true>(player, out, count);
    else
        mix_block<false>(player, out, count);
}

bool set_wide_mixing(bool on)
{
    wide_mixing = on && wide_kernels_run_here();
    return wide_mixing;
}

uint64_t runs_read(ReadPath path)
{
    return runs_on_path[path].load(std::memory_order_relaxed);
}
