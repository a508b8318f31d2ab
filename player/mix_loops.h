// The loops the kernels of every instruction set are built from, written once: each set's
// file compiles them for its own vectors, or replaces them where its compiler forms those
// vectors poorly.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "mix_kernels.h"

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

// For a step of at most half a frame: reads each sample frame once and writes it to every
// output frame under it, as copies in groups of four (CopyFour::copy writes one group). A
// frame's copies run into the next frame's output frames, which that frame's copies then
// overwrite, so that each output frame ends with the frame under it; past the run they land
// in room the next run overwrites. `distance` is how far the position must move to reach the
// next sample frame; Groups is the number of groups a frame takes at this step.
template <typename CopyFour, uint32_t Groups>
[[gnu::always_inline]] inline void spread_run(const int16_t* source, ptrdiff_t direction,
                                              uint32_t distance, uint32_t step, int32_t* values,
                                              uint32_t count)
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
        for (uint32_t g = 0; g < Groups; ++g, copy += 4)
            CopyFour::copy(copy, value);
        if (next >= count) return;
        at = next;
        source += direction;
        numerator += POSITION_UNIT;
    }
}

// spread_run built for each number of groups, so that no loop over the groups is left in it.
template <typename CopyFour, uint32_t... Groups>
[[gnu::always_inline]] inline void spread_by_groups(std::integer_sequence<uint32_t, Groups...>,
                                                    uint32_t groups, const int16_t* source,
                                                    ptrdiff_t direction, uint32_t distance,
                                                    uint32_t step, int32_t* values, uint32_t count)
{
    (void)((groups == Groups + 1 &&
            (spread_run<CopyFour, Groups + 1>(source, direction, distance, step, values, count),
             true)) ||
           ...);
}

// The spread kernel's body: the run's first sample frame and its distance to the next.
template <typename CopyFour>
[[gnu::always_inline]] inline void read_spread_with(const int16_t* data, const RunRead& run,
                                                    int32_t* values)
{
    const int16_t* source = data + (run.at >> POSITION_FRACTION_BITS);
    const ptrdiff_t direction = run.backward ? -1 : 1;
    const uint32_t fraction = run.at & POSITION_FRACTION_MASK;
    const uint32_t distance = run.backward ? fraction + 1 : POSITION_UNIT - fraction;
    // A sample frame covers at most 4096 / step + 1 output frames.
    const uint32_t groups = (POSITION_UNIT / run.step + 4) / 4;
    spread_by_groups<CopyFour>(std::make_integer_sequence<uint32_t, SPREAD_MOST_GROUPS>{}, groups,
                               source, direction, distance, run.step, values, run.count);
}
