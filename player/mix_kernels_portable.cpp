// The portable kernels: plain loops, in every build, which the compiler vectorises with the
// baseline vectors of the target where it can. They are the reference the other sets match.
#include "mix_kernels.h"
#include "mix_loops.h"

void PortableKernels::read_checked(const int16_t* data, uint32_t data_length, const RunRead& run,
                                   int32_t* values)
{
    // Each index checked: a frame outside sample_data reads as 0.
    uint64_t at = run.at;
    for (uint32_t i = 0; i < run.count; ++i, at += run.delta) {
        const uint64_t index = at >> POSITION_FRACTION_BITS;
        values[i] = index < data_length ? data[index] : 0;
    }
}

namespace {

struct CopyFourPortable {
    [[gnu::always_inline]] static void copy(int32_t* to, int32_t value)
    {
        to[0] = value;
        to[1] = value;
        to[2] = value;
        to[3] = value;
    }
};

} // namespace

void PortableKernels::read_spread(const int16_t* data, const RunRead& run, int32_t* values)
{
    read_spread_with<CopyFourPortable>(data, run, values);
}

void PortableKernels::read_gather(const int16_t* data, const RunRead& run, int32_t* values)
{
    // One load an output frame; whole groups of eight first, so that the unrolled loop needs
    // no way in part-way.
    const uint64_t delta = run.delta;
    uint64_t at = run.at;
    const size_t groups = run.count / 8;
#pragma GCC unroll 8
    for (size_t i = 0; i < 8 * groups; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
    for (size_t i = 8 * groups; i < run.count; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
}

void PortableKernels::start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                const Gains* gains)
{
    add_run<true, 1>(block, row, from, to, gains);
}

void PortableKernels::add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                              const Gains* gains)
{
    add_run<false, 1>(block, row, from, to, gains);
}

void PortableKernels::start_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<true, 2>(block, 0, 0, count, gains);
}

void PortableKernels::add_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<false, 2>(block, 0, 0, count, gains);
}

void PortableKernels::interleave(const MixBlock& block, float* __restrict out, uint32_t count)
{
    interleave_all(block, out, count);
}
