// The WebAssembly kernels for engines with 128-bit vectors (built with -msimd128): its
// compiler forms them poorly from the portable loops, so the busiest of those are written
// with them here. There is no window kernel: its shuffle by a vector of lane numbers is one
// this compiler builds lane by lane.
#if defined(__wasm_simd128__)

#include <cstring>

#include "mix_kernels.h"
#include "mix_loops.h"

namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));

struct CopyFourWasm128 {
    [[gnu::always_inline]] static void copy(int32_t* to, int32_t value)
    {
        const Ints four = {value, value, value, value};
        std::memcpy(to, &four, sizeof four);
    }
};

// Four frames at a time, each lane doing add_frames's single-precision operations in the
// same order, so both give the same bits.
template <bool First, uint32_t Channels>
void add_wasm128(MixBlock& block, uint32_t row, uint32_t from, uint32_t to, const Gains* gains)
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

} // namespace

void Wasm128Kernels::read_spread(const int16_t* data, const RunRead& run, int32_t* values)
{
    read_spread_with<CopyFourWasm128>(data, run, values);
}

void Wasm128Kernels::start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                               const Gains* gains)
{
    add_wasm128<true, 1>(block, row, from, to, gains);
}

void Wasm128Kernels::add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                             const Gains* gains)
{
    add_wasm128<false, 1>(block, row, from, to, gains);
}

void Wasm128Kernels::start_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_wasm128<true, 2>(block, 0, 0, count, gains);
}

void Wasm128Kernels::add_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_wasm128<false, 2>(block, 0, 0, count, gains);
}

void Wasm128Kernels::interleave(const MixBlock& block, float* __restrict out, uint32_t count)
{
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
}

#endif
