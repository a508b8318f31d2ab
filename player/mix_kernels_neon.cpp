// The AArch64 kernels: every AArch64 processor has NEON, whose shuffles serve the window
// kernel in the compiler's generic vectors, with eight-frame windows (NEON builds a
// sixteen-lane shuffle lane by lane). For the sums and the interleave the compiler already
// forms NEON code from the portable loops, so those stay portable here.
#if defined(__aarch64__)

#include "mix_kernels.h"
#include "mix_loops.h"
#include "mix_window.h"

namespace {

struct WindowRunsNeon {
    template <bool Backward, uint32_t W, uint32_t Outputs>
    [[gnu::noinline]] static void run(const int16_t* data, uint64_t at, uint32_t step,
                                      int32_t* values, uint32_t count)
    {
        window_run<Backward, W, Outputs>(data, at, step, values, count);
    }
};

} // namespace

void NeonKernels::read_window(const int16_t* data, const RunRead& run, int32_t* values)
{
    read_window_with<8, WindowRunsNeon>(data, run, values);
}

#endif
