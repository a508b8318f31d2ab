// Which instruction set's kernels the block mixer runs with, picked once at start-up, and the
// switch the tests use to check every set against the portable one.
#include "mix_kernels.h"

namespace {

// Whether this build has the set and this machine runs it.
bool runs_here(MixKernelSet set)
{
    if (BLOCK_MIXERS[set].mix == nullptr) return false;
#if defined(__x86_64__)
    if (set == KERNELS_AVX2) {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
#endif
    return true;
}

} // namespace

// The set that start-up puts in use; each set brings the kernels named here (mix_kernels.h),
// and takes the portable ones for the rest:
//
//   set       runs on                                  its own kernels
//   avx2      x86-64 processors with AVX2 (checked     window (16-frame windows), sums,
//             when the program starts)                 interleave
//   neon      every AArch64 processor                  window (8-frame windows)
//   wasm128   WebAssembly built with -msimd128         spread, sums, interleave
//   portable  everywhere else                          checked, spread, gather, sums,
//                                                      interleave; no window
MixKernelSet best_kernel_set()
{
    constexpr MixKernelSet BEST_FIRST[] = {KERNELS_AVX2, KERNELS_NEON, KERNELS_WASM128};
    for (MixKernelSet set : BEST_FIRST)
        if (runs_here(set)) return set;
    return KERNELS_PORTABLE;
}

BlockMixer block_mixer = BLOCK_MIXERS[best_kernel_set()].mix;

bool use_kernel_set(MixKernelSet set)
{
    if (!runs_here(set)) return false;
    block_mixer = BLOCK_MIXERS[set].mix;
    return true;
}

const char* kernel_set_name(MixKernelSet set)
{
    switch (set) {
    case KERNELS_PORTABLE: return "portable";
    case KERNELS_AVX2: return "avx2";
    case KERNELS_NEON: return "neon";
    case KERNELS_WASM128: return "wasm128";
    }
    return "?";
}

bool kernel_set_has_window(MixKernelSet set)
{
    return BLOCK_MIXERS[set].widest_window != 0;
}
