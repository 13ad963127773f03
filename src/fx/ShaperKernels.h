#pragma once

#include <cstddef>

// The distortion's per-sample shaping at the oversampled rate, in vector form: w = comp × shape(x ×
// gain) for a whole chunk, and the drive's powers of ten for a chunk whose drive is ramping. The
// vector tanh, exp and sin round differently from the C library's (by a few 1e-8), which is why the
// distortion keeps its plain form for reference. Every sample goes through the same vector code,
// the chunk's last partial vector included, so the result does not depend on where a chunk starts.
struct ShaperKernels
{
    using ShapeFn = void (*) (int mode, const float* x, const float* gain, const float* comp, float* w, size_t n);
    using PowTenFn = void (*) (const float* exponent, float* out, size_t n);

    ShapeFn shape = nullptr;
    PowTenFn powTen = nullptr;

    // The fastest version this CPU runs (AVX2 with FMA when present, the baseline otherwise).
    static const ShaperKernels& best() noexcept;
};
