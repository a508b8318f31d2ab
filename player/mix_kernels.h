// The block mixer's kernels: the loops that read a channel's run of sample frames, add
// channels into a block's sums and interleave the sums into the output. Each instruction set
// has a file of its own (mix_kernels_portable.cpp, _avx2, _neon, _wasm128); mixer.cpp builds
// the block mixer with each set's kernels, and mix_kernels.cpp puts the best one in use once,
// at start-up.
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

// The kernels of a set are the static functions of a type, PortableKernels or one derived
// from it that replaces some of them. mixer.cpp builds the block mixer once for each set, so
// that each call of a kernel is a direct one, and start-up picks the build to run.
//
// read_checked, read_window, read_spread and read_gather read run.count frames of
// sample_data (data_length frames) into values[], one an output frame, from the run's first
// address on; a set has read_window where WIDEST_WINDOW, the widest window it loads in sample
// frames, is not 0. start_one and add_one add the frames [from, to) of one channel,
// block.values[row], weighted by gains[row], to the block's sums, start_one beginning those
// frames' sums at +0; start_two and add_two do the same for the two channels in block.values,
// both covering the frames [0, count), in row order. interleave writes the block's first
// count sums to out as interleaved stereo frames. Every product and sum is rounded as
// mix_frame rounds it.
struct PortableKernels {
    static constexpr uint32_t WIDEST_WINDOW = 0;
    static void read_checked(const int16_t* data, uint32_t data_length, const RunRead& run,
                             int32_t* values);
    static void read_spread(const int16_t* data, const RunRead& run, int32_t* values);
    static void read_gather(const int16_t* data, const RunRead& run, int32_t* values);
    static void start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                          const Gains* gains);
    static void add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                        const Gains* gains);
    static void start_two(MixBlock& block, uint32_t count, const Gains* gains);
    static void add_two(MixBlock& block, uint32_t count, const Gains* gains);
    static void interleave(const MixBlock& block, float* __restrict out, uint32_t count);
};

#if defined(__x86_64__)
// Built for processors with AVX2, which start-up checks for; the rest of the program is built
// for the baseline.
#define MIX_AVX2 __attribute__((target("avx2")))
struct Avx2Kernels : PortableKernels {
    static constexpr uint32_t WIDEST_WINDOW = 16;
    MIX_AVX2 static void read_window(const int16_t* data, const RunRead& run, int32_t* values);
    MIX_AVX2 static void start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                   const Gains* gains);
    MIX_AVX2 static void add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                 const Gains* gains);
    MIX_AVX2 static void start_two(MixBlock& block, uint32_t count, const Gains* gains);
    MIX_AVX2 static void add_two(MixBlock& block, uint32_t count, const Gains* gains);
    MIX_AVX2 static void interleave(const MixBlock& block, float* __restrict out, uint32_t count);
};
#endif

#if defined(__aarch64__)
struct NeonKernels : PortableKernels {
    static constexpr uint32_t WIDEST_WINDOW = 8;
    static void read_window(const int16_t* data, const RunRead& run, int32_t* values);
};
#endif

#if defined(__wasm_simd128__)
struct Wasm128Kernels : PortableKernels {
    static void read_spread(const int16_t* data, const RunRead& run, int32_t* values);
    static void start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                          const Gains* gains);
    static void add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                        const Gains* gains);
    static void start_two(MixBlock& block, uint32_t count, const Gains* gains);
    static void add_two(MixBlock& block, uint32_t count, const Gains* gains);
    static void interleave(const MixBlock& block, float* __restrict out, uint32_t count);
};
#endif

// mix_frames for one block, built with one set's kernels.
using BlockMixer = void (*)(Player& player, float* out, uint32_t count);
struct BlockMixerBuild {
    BlockMixer mix;         // null for a set this build has no kernels for
    uint32_t widest_window; // the set's WIDEST_WINDOW
};
// The block mixer built for each set, in MixKernelSet's order (mixer.cpp).
extern constinit const BlockMixerBuild BLOCK_MIXERS[KERNEL_SET_COUNT];
// The one in use, filled at start-up with the best set this machine runs (mix_kernels.cpp).
extern BlockMixer block_mixer;
