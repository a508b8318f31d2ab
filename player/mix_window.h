// The window kernel, in the compiler's generic vectors, for the instruction sets whose
// shuffles serve it: for a step below one frame, n output frames in a row read at most n
// sample frames in a row, so a window of that many sample frames is loaded at once and a
// shuffle picks each output frame's. Every lane holds the value the portable kernels read.
#pragma once

#include <cstdint>
#include <cstring>

#include "mix_kernels.h"

// A window of Lanes sample frames, its 16-bit lane offsets and its output values.
template <uint32_t Lanes> struct Window;

template <> struct Window<8> {
    using Samples = int16_t __attribute__((vector_size(16)));
    using Lanes = uint16_t __attribute__((vector_size(16)));
    using Values = int32_t __attribute__((vector_size(32)));
};

template <> struct Window<16> {
    using Samples = int16_t __attribute__((vector_size(32)));
    using Lanes = uint16_t __attribute__((vector_size(32)));
    using Values = int32_t __attribute__((vector_size(64)));
};

// Output frames from a window of W sample frames, frame k `(offsets[k] + fraction) >> 12`
// frames on from its first (back from its last, Backward).
template <bool Backward, uint32_t W>
[[gnu::always_inline]] inline void pick_frames(const typename Window<W>::Samples& window,
                                               const typename Window<W>::Lanes& offsets,
                                               uint16_t fraction, int32_t* values)
{
    using Lanes = typename Window<W>::Lanes;
    const Lanes after = (offsets + fraction) >> POSITION_FRACTION_BITS; // 0..W-1
    const Lanes lanes = Backward ? static_cast<uint16_t>(W - 1) - after : after;
#if defined(__clang__)
    // This compiler has no shuffle by a vector of lane numbers: lane by lane then.
    typename Window<W>::Samples picked;
    for (uint32_t k = 0; k < W; ++k)
        picked[k] = window[lanes[k]];
#else
    const typename Window<W>::Samples picked = __builtin_shuffle(window, lanes);
#endif
    const auto wide = __builtin_convertvector(picked, typename Window<W>::Values);
    std::memcpy(values, &wide, sizeof wide);
}

// Reads count frames through windows of W sample frames, Outputs output frames a window (for
// W 8 and Outputs 16 the step is at most SIXTEEN_IN_EIGHT_LARGEST_STEP). Every window from
// the run's first frame in its direction lies inside data.
template <bool Backward, uint32_t W, uint32_t Outputs>
[[gnu::always_inline]] inline void window_run(const int16_t* data, uint64_t at, uint32_t step,
                                              int32_t* values, uint32_t count)
{
    static_assert(Outputs == W || (W == 8 && Outputs == 16));
    typename Window<W>::Lanes first_offsets;
    for (uint32_t k = 0; k < W; ++k)
        first_offsets[k] = static_cast<uint16_t>(k * step); // with a fraction, below 2^16
    const typename Window<W>::Lanes second_offsets =
        first_offsets + static_cast<uint16_t>(8 * step);
    const uint64_t delta = Backward ? 0 - uint64_t{step} : step; // modular
    uint32_t i = 0;
    for (; i + Outputs <= count; i += Outputs, at += Outputs * delta) {
        const uint64_t fraction_at = at & POSITION_FRACTION_MASK;
        const auto fraction =
            static_cast<uint16_t>(Backward ? POSITION_FRACTION_MASK - fraction_at : fraction_at);
        typename Window<W>::Samples window;
        std::memcpy(&window, data + (at >> POSITION_FRACTION_BITS) - (Backward ? W - 1 : 0),
                    sizeof window);
        pick_frames<Backward, W>(window, first_offsets, fraction, values + i);
        if constexpr (Outputs != W)
            pick_frames<Backward, W>(window, second_offsets, fraction, values + i + 8);
    }
    for (; i < count; ++i, at += delta)
        values[i] = data[at >> POSITION_FRACTION_BITS];
}

// The window kernel's body: eight sample frames a window give sixteen output frames where
// the step is small enough, else a window of Widest frames gives as many. Runs is a set's
// build of window_run: Runs::template run<Backward, W, Outputs>.
template <uint32_t Widest, typename Runs>
[[gnu::always_inline]] inline void read_window_with(const int16_t* data, const RunRead& run,
                                                    int32_t* values)
{
    const bool sixteen_in_eight = run.step <= SIXTEEN_IN_EIGHT_LARGEST_STEP;
    if (run.backward && sixteen_in_eight)
        Runs::template run<true, 8, 16>(data, run.at, run.step, values, run.count);
    else if (run.backward)
        Runs::template run<true, Widest, Widest>(data, run.at, run.step, values, run.count);
    else if (sixteen_in_eight)
        Runs::template run<false, 8, 16>(data, run.at, run.step, values, run.count);
    else
        Runs::template run<false, Widest, Widest>(data, run.at, run.step, values, run.count);
}
