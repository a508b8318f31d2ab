// The x86-64 kernels for processors with AVX2: the window kernel with sixteen-frame windows,
// and the sums and the interleave on 256-bit vectors. The rest of the file is built for the
// baseline, so that only what the table calls on such a processor uses AVX2.
#if defined(__x86_64__)

#include "mix_kernels.h"
#include "mix_loops.h"
#include "mix_window.h"

#define AVX2 __attribute__((target("avx2")))

namespace {

// Each of window_run's builds stays a function of its own, as in the other sets' files.
struct WindowRunsAvx2 {
    template <bool Backward, uint32_t W, uint32_t Outputs>
    [[gnu::noinline]] AVX2 static void run(const int16_t* data, uint64_t at, uint32_t step,
                                           int32_t* values, uint32_t count)
    {
        window_run<Backward, W, Outputs>(data, at, step, values, count);
    }
};

AVX2 void read_window_avx2(const int16_t* data, uint32_t, const RunRead& run, int32_t* values)
{
    read_window_with<16, WindowRunsAvx2>(data, run, values);
}

template <bool First, uint32_t Channels>
AVX2 void add_avx2(MixBlock& block, uint32_t row, uint32_t from, uint32_t to, const Gains* gains)
{
    add_run<First, Channels>(block, row, from, to, gains);
}

template <bool First> AVX2 void add_two_avx2(MixBlock& block, uint32_t count, const Gains* gains)
{
    add_run<First, 2>(block, 0, 0, count, gains);
}

AVX2 void interleave_avx2(const MixBlock& block, float* __restrict out, uint32_t count)
{
    interleave_all(block, out, count);
}

} // namespace

void use_avx2_kernels(MixKernels& kernels)
{
    kernels.read_window = read_window_avx2;
    kernels.widest_window = 16;
    kernels.start_one = add_avx2<true, 1>;
    kernels.add_one = add_avx2<false, 1>;
    kernels.start_two = add_two_avx2<true>;
    kernels.add_two = add_two_avx2<false>;
    kernels.interleave = interleave_avx2;
}

#endif
