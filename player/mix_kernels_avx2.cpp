// The x86-64 kernels for processors with AVX2: the window kernel with sixteen-frame windows,
// and the sums and the interleave on 256-bit vectors. Each function here is built for AVX2,
// and only the block mixer of this set, which start-up picks on such a processor, calls them.
#if defined(__x86_64__)

#include "mix_kernels.h"
#include "mix_loops.h"
#include "mix_window.h"

namespace {

// Each of window_run's builds stays a function of its own, as in the other sets' files.
struct WindowRunsAvx2 {
    template <bool Backward, uint32_t W, uint32_t Outputs>
    [[gnu::noinline]] MIX_AVX2 static void run(const int16_t* data, uint64_t at, uint32_t step,
                                               int32_t* values, uint32_t count)
    {
        window_run<Backward, W, Outputs>(data, at, step, values, count);
    }
};

} // namespace

MIX_AVX2 void Avx2Kernels::read_window(const int16_t* data, const RunRead& run, int32_t* values)
{
    read_window_with<16, WindowRunsAvx2>(data, run, values);
}

MIX_AVX2 void Avx2Kernels::start_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                     const Gains* gains)
{
    add_run<true, 1>(block, row, from, to, gains);
}

MIX_AVX2 void Avx2Kernels::add_one(MixBlock& block, uint32_t row, uint32_t from, uint32_t to,
                                   const Gains* gains)
{
    add_run<false, 1>(block, row, from, to, gains);
}

MIX_AVX2 void Avx2Kernels::start_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<true, 2>(block, 0, 0, count, gains);
}

MIX_AVX2 void Avx2Kernels::add_two(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<false, 2>(block, 0, 0, count, gains);
}

MIX_AVX2 void Avx2Kernels::interleave(const MixBlock& block, float* __restrict out, uint32_t count)
{
    interleave_all(block, out, count);
}

#endif
