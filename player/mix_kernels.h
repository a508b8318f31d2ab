// The block mixer's kernels: the loops that read a channel's run of sample frames, add
// channels into a block's sums and interleave the sums into the output. Each instruction set
// has a file of its own (mix_kernels_portable.cpp, _avx2, _neon, _wasm128), and one table
// of them, filled once at start-up by mix_kernels.cpp, is what the mixer calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "internal.h"

// Room past the end of a run for the copies that the spread kernels write beyond it.
constexpr uint32_t SPREAD_SLACK = 64;
// The most groups of four copies the spread kernels write of one sample frame: as many as the
// slack holds.
constexpr uint32_t SPREAD_MOST_GROUPS = SPREAD_SLACK / 4;

// Aligned to a cache line, so that no vector load or store of a group of frames splits one.
struct alignas(64) MixBlock {
    float left[MIX_BLOCK_FRAMES];
    float right[MIX_BLOCK_FRAMES];
    // The sample values, one an output frame, of channels read and not yet added: two that
    // cover the whole block are added in one pass.
    int32_t values[2][MIX_BLOCK_FRAMES + SPREAD_SLACK];
};

// A channel's gains times the mixer's sample and channel scales.
struct Gains {
    float left;
    float right;
};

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

// Steps of at most this many 4096ths move sixteen output frames through eight sample frames,
// which the window kernels then read from one window.
constexpr uint32_t SIXTEEN_IN_EIGHT_LARGEST_STEP = (8 * POSITION_UNIT - POSITION_UNIT) / 15;

// How many sample frames the window kernel loads at once for a step, where `widest` is the
// widest window of the set.
inline uint32_t window_frames(uint32_t step, uint32_t widest)
{
    return step <= SIXTEEN_IN_EIGHT_LARGEST_STEP ? 8 : widest;
}

// Reads run.count frames of sample_data (data_length frames) into values[], one an output
// frame, from the run's first address on.
using ReadKernel = void (*)(const int16_t* data, uint32_t data_length, const RunRead& run,
                            int32_t* values);
// Adds the frames [from, to) of one channel, block.values[row], weighted by gains[row], to
// the block's sums; a "start" kernel begins those frames' sums at +0 instead. Every product
// and sum is rounded as mix_frame rounds it.
using AddKernel = void (*)(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                           const Gains* gains);
// The same for the two channels in block.values, both covering the frames [0, count), added
// in row order: with the rows and the first frame fixed, the loop's addresses are constants.
using AddTwoKernel = void (*)(MixBlock& block, uint32_t count, const Gains* gains);
// Writes the block's first count sums to out as interleaved stereo frames.
using InterleaveKernel = void (*)(const MixBlock& block, float* __restrict out, uint32_t count);

struct MixKernels {
    // One field a path, so that each has a call of its own whose target never changes.
    ReadKernel read_checked;
    ReadKernel read_window; // null in a set without a window kernel
    ReadKernel read_spread;
    ReadKernel read_gather;
    uint32_t widest_window; // the window kernel's widest window, in sample frames
    AddKernel start_one;
    AddKernel add_one;
    AddTwoKernel start_two;
    AddTwoKernel add_two;
    InterleaveKernel interleave;
};

// The portable kernels, in every build; each other set replaces those it has kernels for.
MixKernels portable_mix_kernels();
#if defined(__x86_64__)
void use_avx2_kernels(MixKernels& kernels);
#endif
#if defined(__aarch64__)
void use_neon_kernels(MixKernels& kernels);
#endif
#if defined(__wasm_simd128__)
void use_wasm128_kernels(MixKernels& kernels);
#endif

// The kernels in use, filled at start-up with the best set this machine runs.
extern MixKernels mix_kernels;
