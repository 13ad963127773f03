/*
 * Shapes chunks of floats, and raises ten to chunks of exponents, one SIMD vector at a time.
 * shape() picks the mode once per chunk and hands over to shapeMode, which multiplies input by
 * gain, bends the product in shapeOne and scales it by comp. No state survives a call, arrays need
 * no alignment, and a count of 0 writes nothing.
 */
#pragma once

// Kernel bodies for ShaperKernels, templated on the xsimd architecture. Included only by the
// translation units that instantiate them (one of them compiled for AVX2 with FMA), so it calls
// nothing but xsimd and its own templates.
#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace shaper_kernels
{
template <class Arch>
struct Kernels
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr size_t width = Batch::size;

    // Same mode numbers as DistortionStage::Mode.
    static Batch shapeOne (int mode, Batch e) noexcept
    {
        const Batch zero (0.0f);
        switch (mode)
        {
            case 1: return xsimd::tanh (e);
            case 2:
            {
                // tanh(e) above zero, 0.6 tanh(e / 0.6) below: one tanh on the chosen argument.
                const auto positive = e >= zero;
                // At e = -0.6 the argument is -1, so the result is 0.6 × -0.762 = -0.457. Both
                // halves have slope 1 at zero, so they join without a kink.
                const Batch t = xsimd::tanh (xsimd::select (positive, e, e / Batch (0.6f)));
                return xsimd::select (positive, t, Batch (0.6f) * t);
            }
            case 3:
            {
                // The curve is computed on the magnitude and the sign restored below: e = -0.4
                // gives r = 1 - exp(-1) = 0.632, then -0.632. A NaN fails both comparisons and
                // comes out as 0.
                const Batch r = Batch (1.0f) - xsimd::exp (Batch (-2.5f) * xsimd::abs (e));
                return xsimd::select (e > zero, r, xsimd::select (e < zero, -r, zero));
            }
            case 4: return xsimd::min (xsimd::max (e, Batch (-1.0f)), Batch (1.0f));
            // Folds back once |e| passes about 1.047, where the sine peaks: e = 2 gives sin(3) =
            // 0.141.
            case 5: return xsimd::sin (Batch (1.5f) * e);
            // Even in e and spanning -0.6 to 1, so zero input yields -0.6, not 0.
            case 6: return xsimd::abs (xsimd::tanh (e)) * Batch (1.6f) - Batch (0.6f);
            default: return e;
        }
    }

    template <int Mode>
    static void shapeMode (const float* x, const float* gain, const float* comp, float* w, size_t n) noexcept
    {
        size_t i = 0;
        // With n = 10 and a width of 8, one full vector runs here and two samples remain for the
        // tail. Each vector is loaded before its result is stored, so w may be the same array as
        // an input.
        for (; i + width <= n; i += width)
        {
            const Batch e = Batch::load_unaligned (x + i) * Batch::load_unaligned (gain + i);
            (Batch::load_unaligned (comp + i) * shapeOne (Mode, e)).store_unaligned (w + i);
        }
        if (i < n)
        {
            // The last partial vector goes through the same code, padded with zeros.
            alignas (64) float xs[width] {}, gs[width] {}, cs[width] {}, ws[width] {};
            for (size_t k = 0; k < n - i; ++k)
            {
                xs[k] = x[i + k];
                gs[k] = gain[i + k];
                cs[k] = comp[i + k];
            }
            const Batch e = Batch::load_aligned (xs) * Batch::load_aligned (gs);
            (Batch::load_aligned (cs) * shapeOne (Mode, e)).store_aligned (ws);
            // Only the real samples are copied back, so nothing past w[n - 1] is written.
            for (size_t k = 0; k < n - i; ++k)
                w[i + k] = ws[k];
        }
    }

    static void shape (int mode, const float* x, const float* gain, const float* comp, float* w, size_t n) noexcept
    {
        switch (mode)
        {
            case 1: shapeMode<1> (x, gain, comp, w, n); break;
            case 2: shapeMode<2> (x, gain, comp, w, n); break;
            case 3: shapeMode<3> (x, gain, comp, w, n); break;
            case 4: shapeMode<4> (x, gain, comp, w, n); break;
            case 5: shapeMode<5> (x, gain, comp, w, n); break;
            case 6: shapeMode<6> (x, gain, comp, w, n); break;
            // Mode 0 and unknown modes stay linear: w = comp × x × gain.
            default: shapeMode<0> (x, gain, comp, w, n); break;
        }
    }

    static void powTen (const float* exponent, float* out, size_t n) noexcept
    {
        size_t i = 0;
        for (; i + width <= n; i += width)
            xsimd::exp10 (Batch::load_unaligned (exponent + i)).store_unaligned (out + i);
        if (i < n)
        {
            // Padding exponents of 0 produce ones, which are never copied out.
            alignas (64) float es[width] {}, os[width] {};
            for (size_t k = 0; k < n - i; ++k)
                es[k] = exponent[i + k];
            xsimd::exp10 (Batch::load_aligned (es)).store_aligned (os);
            for (size_t k = 0; k < n - i; ++k)
                out[i + k] = os[k];
        }
    }
};
} // namespace shaper_kernels
