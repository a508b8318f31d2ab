// The portable kernels: plain loops, in every build, which the compiler vectorises with the
// baseline vectors of the target where it can. They are the reference the other sets match.
#include "mix_kernels.h"
#include "mix_loops.h"

namespace {

// Each index checked: a frame outside sample_data reads as 0.
void read_checked_portable(const int16_t* data, uint32_t data_length, const RunRead& run,
                           int32_t* values)
{
    uint64_t at = run.at;
    for (uint32_t i = 0; i < run.count; ++i, at += run.delta) {
        const uint64_t index = at >> POSITION_FRACTION_BITS;
        values[i] = index < data_length ? data[index] : 0;
    }
}

struct CopyFourPortable {
    [[gnu::always_inline]] static void copy(int32_t* to, int32_t value)
    {
        to[0] = value;
        to[1] = value;
        to[2] = value;
        to[3] = value;
    }
};

void read_spread_portable(const int16_t* data, uint32_t, const RunRead& run, int32_t* values)
{
    read_spread_with<CopyFourPortable>(data, run, values);
}

// One load an output frame.
void read_gather_portable(const int16_t* data, uint32_t, const RunRead& run, int32_t* values)
{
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

template <bool First, uint32_t Channels>
void add_portable(MixBlock& block, uint32_t row, uint32_t from, uint32_t to, const Gains* gains)
{
    add_run<First, Channels>(block, row, from, to, gains);
}

template <bool First> void add_two_portable(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<First, 2>(block, 0, 0, count, gains);
}

void interleave_portable(const MixBlock& block, float* __restrict out, uint32_t count)
{
    interleave_all(block, out, count);
}

} // namespace

MixKernels portable_mix_kernels()
{
    MixKernels kernels{};
    kernels.read_checked = read_checked_portable;
    kernels.read_window = nullptr;
    kernels.read_spread = read_spread_portable;
    kernels.read_gather = read_gather_portable;
    kernels.widest_window = 0;
    kernels.start_one = add_portable<true, 1>;
    kernels.add_one = add_portable<false, 1>;
    kernels.start_two = add_two_portable<true>;
    kernels.add_two = add_two_portable<false>;
    kernels.interleave = interleave_portable;
    return kernels;
}
