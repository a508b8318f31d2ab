// The sample mixer: every output frame adds one sample frame of every channel into the
// stereo output, with the step and gains the channel's output gave it at the last tick,
// either frame by frame or for a whole block of frames between two ticks, with a set of
// kernels (mix_kernels.h) for its busiest loops.
#include <algorithm>
#include <atomic>
#include <cstddef>

#include "internal.h"
#include "mix_kernels.h"
#include "player.h"

namespace {

constexpr float SAMPLE_SCALE = 3.0517578e-05f; // 1 / 32768
constexpr float CHANNEL_SCALE = 0.25f;         // four full channels fit the output range
// Both scales are powers of two, and a 16-bit frame times either is exact: so is the
// frame times their product, and a gain times it (a gain that is not 0 is at least 2^-35),
// so the frame times the scaled gain is the scaled frame times the gain, rounded once.
constexpr float QUARTER_SAMPLE_SCALE = CHANNEL_SCALE * SAMPLE_SCALE;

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

// ---- Which path reads a run ----
// Steps in 4096ths of a sample frame.
// The window serves steps from this one up: below it each sample frame is read four times
// or more, which the spread kernels do better.
constexpr uint32_t WINDOW_SMALLEST_STEP = 1025;
// Below one frame, n output frames read at most n sample frames, which a window then holds.
constexpr uint32_t WINDOW_LARGEST_STEP = POSITION_UNIT - 1;
// The spread kernels write at most 4096 / step + 4 copies of a sample frame: from this step up they
// fit in SPREAD_SLACK.
constexpr uint32_t SPREAD_SMALLEST_STEP = POSITION_UNIT / (SPREAD_SLACK - 3) + 1;
static_assert(POSITION_UNIT / SPREAD_SMALLEST_STEP + 4 <= SPREAD_SLACK);
static_assert(POSITION_UNIT / (SPREAD_SMALLEST_STEP - 1) + 4 > SPREAD_SLACK);
// The spread kernels have a build for every number of groups of four copies up to this step.
static_assert((POSITION_UNIT / SPREAD_SMALLEST_STEP + 4) / 4 <= SPREAD_MOST_GROUPS);
// Half a frame: up to here each sample frame lies under two output frames or more.
constexpr uint32_t SPREAD_LARGEST_STEP = POSITION_UNIT / 2;
// The spread kernels' quotients are exact for numerators below 2^23.
static_assert(uint64_t{MIX_BLOCK_FRAMES} * SPREAD_LARGEST_STEP + 2 * POSITION_UNIT < (1u << 23));
// The window's 16-bit lane offsets, up to 15 steps and a fraction, do not wrap.
static_assert(15 * WINDOW_LARGEST_STEP + POSITION_FRACTION_MASK < (1u << 16));

// Runs read on each path, for the tests. Each run loads and stores its path's count, relaxed:
// a plain add in memory, where a locked one would cost a few percent of the mix. Two threads
// that mix at once may lose counts; no lock is ever taken.
std::atomic<uint64_t> runs_on_path[READ_PATH_COUNT];
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// Where a run of the channel's sample lies in sample_data and which way it walks it.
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
template <typename Kernels> bool windows_fit(const Player& player, const RunRead& run)
{
    const uint64_t window = window_frames(run.step, Kernels::WIDEST_WINDOW);
    return run.backward ? run.lowest + 1 >= window
                        : run.highest + window <= player.sample_data_length;
}

// The path that reads a run, by its step; a window "fits" as windows_fit says:
//
//   path     sets with a window kernel                 sets without one
//            (avx2, neon)                              (portable, wasm128)
//   checked  any step, where the run reads past the end of sample_data, in every set
//   window   1025..4095 where a window fits              -
//   spread   68..1024, and 1025..2048 where none fits    68..2048
//   gather   0..67 and 4096 up, and 2049..4095 where     0..67 and 2049 up
//            none fits
template <typename Kernels> ReadPath read_path(const Player& player, const RunRead& run)
{
    if (run.highest >= player.sample_data_length) return READ_CHECKED;
    if (Kernels::WIDEST_WINDOW != 0 && run.step >= WINDOW_SMALLEST_STEP &&
        run.step <= WINDOW_LARGEST_STEP && windows_fit<Kernels>(player, run))
        return READ_WINDOW;
    if (run.step >= SPREAD_SMALLEST_STEP && run.step <= SPREAD_LARGEST_STEP) return READ_SPREAD;
    return READ_GATHER;
}

// Reads one run's frames on the path read_path picks and moves the position past them.
template <typename Kernels>
void read_run(const Player& player, Channel& channel, const Sample& sample, Run run,
              int32_t* values)
{
    const RunRead read = run_read(channel, sample, run);
    const ReadPath path = read_path<Kernels>(player, read);
    std::atomic<uint64_t>& runs = runs_on_path[path];
    runs.store(runs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    const int16_t* data = player.sample_data;
    const uint32_t length = player.sample_data_length;
    switch (path) {
    case READ_CHECKED: Kernels::read_checked(data, length, read, values); break;
    case READ_WINDOW:
        if constexpr (Kernels::WIDEST_WINDOW != 0) Kernels::read_window(data, read, values);
        break;
    case READ_SPREAD: Kernels::read_spread(data, read, values); break;
    case READ_GATHER: Kernels::read_gather(data, read, values); break;
    }
    // Modular 20.12, as frame by frame; no position within the run wraps.
    channel.position += static_cast<uint32_t>(static_cast<uint64_t>(run.count) * channel.step);
}

// Reads count frames of a channel into values[]; returns how many it read before the sample
// ended.
template <typename Kernels>
uint32_t read_frames(const Player& player, Channel& channel, const Sample& sample, int32_t* values,
                     uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        const Run run = next_run(channel, sample, count - done);
        if (run.count == 0) break;
        read_run<Kernels>(player, channel, sample, run, values + done);
        done += run.count;
    }
    return done;
}

// The sums of the block's frames, to which channels are added in index order.
template <typename Kernels> struct Sums {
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
                Kernels::start_two(block, count, gains);
            else
                Kernels::add_two(block, count, gains);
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
        Kernels::add_one(block, row, 0, added, gains);
        Kernels::start_one(block, row, added, read, gains);
        summed = std::max(summed, read);
    }

    // Adds the waiting channel, if there is one.
    void flush()
    {
        if (!waiting) return;
        if (summed == 0)
            Kernels::start_one(block, 0, 0, count, gains);
        else
            Kernels::add_one(block, 0, 0, count, gains);
        summed = count;
        waiting = false;
    }
};

// Whether the row playing may sound: one played repeat_limit times already is silent, while
// the channels' positions move on.
bool row_sounds(const Player& player)
{
    return player.repeat_limit == 0 || player.current_row_plays < player.repeat_limit;
}

// The sample a channel plays, or null where it plays none and its position stays: no sample,
// an offset past the sample's end, or a sample too long for a 20.12 position.
const Sample* sounding_sample(const Channel& channel)
{
    const Sample* sample = channel.sample;
    if (sample == nullptr || channel.offset_past_end || sample->length > MAX_SAMPLE_FRAMES)
        return nullptr;
    return sample;
}

// mix_frames with one set's kernels, built once for each set, so that every kernel it calls
// is a direct call.
template <typename Kernels> void mix_block(Player& player, float* out, uint32_t count)
{
    MixBlock block;
    Sums<Kernels> sums{block, count};
    const bool row_sounding = row_sounds(player);
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        const Sample* sample = sounding_sample(channel);
        if (sample == nullptr) continue;
        // Every product is then 0, which changes no sum: one that starts from +0 never
        // becomes -0, and x + 0 is x for every other x.
        if (!row_sounding || (channel.left_gain == 0.0f && channel.right_gain == 0.0f)) {
            skip_frames(channel, *sample, count);
            continue;
        }
        int32_t* values = block.values[sums.next_row()];
        const uint32_t read = read_frames<Kernels>(player, channel, *sample, values, count);
        sums.add(read, {channel.left_gain * QUARTER_SAMPLE_SCALE,
                        channel.right_gain * QUARTER_SAMPLE_SCALE});
    }
    sums.flush();
    if (sums.summed == 0) {
        // No channel sounds: every frame is (+0, +0).
        std::fill(out, out + 2 * size_t{count}, 0.0f);
        return;
    }
    // Frames that no channel reaches.
    std::fill(block.left + sums.summed, block.left + count, 0.0f);
    std::fill(block.right + sums.summed, block.right + count, 0.0f);
    Kernels::interleave(block, out, count);
}

template <typename Kernels> constexpr BlockMixerBuild build_of()
{
    return {mix_block<Kernels>, Kernels::WIDEST_WINDOW};
}

} // namespace

void mix_frame(Player& player, float frame[2])
{
    const bool row_sounding = row_sounds(player);
    float left = frame[0];
    float right = frame[1];
    for (uint32_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        const Sample* sample = sounding_sample(channel);
        if (sample == nullptr) continue;
        uint32_t index = 0;
        if (!frame_index(channel, *sample, index)) continue;
        const uint64_t at = static_cast<uint64_t>(sample->data_offset) + index;
        const float x =
            at < player.sample_data_length ? player.sample_data[at] * SAMPLE_SCALE : 0.0f;
        channel.position += channel.step; // modular 20.12
        if (!row_sounding) continue;
        left += CHANNEL_SCALE * x * channel.left_gain;
        right += CHANNEL_SCALE * x * channel.right_gain;
    }
    frame[0] = left;
    frame[1] = right;
}

void mix_frames(Player& player, float* out, uint32_t count)
{
    block_mixer(player, out, count);
}

// Constant, so that start-up can read it before any other static is made.
constinit const BlockMixerBuild BLOCK_MIXERS[KERNEL_SET_COUNT] = {
    build_of<PortableKernels>(),
#if defined(__x86_64__)
    build_of<Avx2Kernels>(),
#else
    {},
#endif
#if defined(__aarch64__)
    build_of<NeonKernels>(),
#else
    {},
#endif
#if defined(__wasm_simd128__)
    build_of<Wasm128Kernels>(),
#else
    {},
#endif
};

uint64_t runs_read(ReadPath path)
{
    return runs_on_path[path].load(std::memory_order_relaxed);
}
