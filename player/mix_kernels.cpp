// The table of mixer kernels in use: which instruction set's kernels run, picked once at
// start-up, and the switch the tests use to check every set against the portable one.
#include "mix_kernels.h"

namespace {

// Whether this build has the set and this machine runs it.
bool runs_here(MixKernelSet set)
{
    switch (set) {
    case KERNELS_PORTABLE: return true;
#if defined(__x86_64__)
    case KERNELS_AVX2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
#if defined(__aarch64__)
    case KERNELS_NEON: return true;
#endif
#if defined(__wasm_simd128__)
    case KERNELS_WASM128: return true;
#endif
    default: return false;
    }
}

MixKernels kernels_of(MixKernelSet set)
{
    MixKernels kernels = portable_mix_kernels();
    switch (set) {
#if defined(__x86_64__)
    case KERNELS_AVX2: use_avx2_kernels(kernels); break;
#endif
#if defined(__aarch64__)
    case KERNELS_NEON: use_neon_kernels(kernels); break;
#endif
#if defined(__wasm_simd128__)
    case KERNELS_WASM128: use_wasm128_kernels(kernels); break;
#endif
    default: break;
    }
    return kernels;
}

} // namespace

// The set that start-up puts in use; each set brings the kernels named here, and takes the
// portable ones for the rest:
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

MixKernels mix_kernels = kernels_of(best_kernel_set());

bool use_kernel_set(MixKernelSet set)
{
    if (!runs_here(set)) return false;
    mix_kernels = kernels_of(set);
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
    return kernels_of(set).read_window != nullptr;
}
