#pragma once

// The vectorised halves of a voice sample, written once over xsimd batches and compiled for each
// instruction set the instrument can choose at run time (VoiceKernels.cpp, VoiceKernelsAvx2.cpp).
// Everything here is a template on the instruction set, so the copies for different sets never
// mix at link time; nothing calls a non-template inline function of a shared header.

#include "engine/VoiceLanes.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>

namespace voice_kernels
{
template <class Arch>
struct Lanes
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr int width = static_cast<int> (Batch::size);
    static constexpr uint32_t groupMask = (1u << width) - 1u;
    static_assert (VoiceLanes::count % width == 0, "lanes come in whole groups");

    static Batch load (const float* source, int offset) noexcept { return Batch::load_aligned (source + offset); }
    static void store (float* target, int offset, const Batch& b) noexcept { b.store_aligned (target + offset); }

    static void cutoffCoefficients (VoiceLanes& l, uint32_t mask, float sampleRate) noexcept
    {
        const Batch sr (sampleRate);
        const Batch top (0.45f * sampleRate);
        const Batch floor (15.0f);
        for (int offset = 0; offset < VoiceLanes::count; offset += width)
        {
            if (((mask >> offset) & groupMask) == 0)
                continue;
            const Batch fc = xsimd::exp2 (load (l.exponent, offset));
            // A non-finite cutoff lands on the floor too.
            const Batch clamped = xsimd::select (fc >= floor, xsimd::min (fc, top), floor);
            store (l.coefficient, offset, xsimd::tan (Batch (3.14159265f) * clamped / sr));
        }
    }

    static void pitches (VoiceLanes& l, uint32_t mask) noexcept
    {
        for (int offset = 0; offset < VoiceLanes::count; offset += width)
        {
            if (((mask >> offset) & groupMask) == 0)
                continue;
            store (l.hz, offset, Batch (440.0f) * xsimd::exp2 (load (l.semitones, offset) / Batch (12.0f)));
        }
    }

    // The ladder and the state-variable filter as the plain VoiceFilter computes them, lane by
    // lane, with the vector tanh. Silent lanes keep their states.
    static float filterAndSum (VoiceLanes& l, uint32_t mask, int32_t mode, float resonance) noexcept
    {
        if (mode < 0 || mode > 4)
            return 0.0f;

        Batch sum (0.0f);
        for (int offset = 0; offset < VoiceLanes::count; offset += width)
        {
            if (((mask >> offset) & groupMask) == 0)
                continue;

            const auto on = load (l.active, offset) != Batch (0.0f);
            const Batch x = load (l.input, offset);
            const Batch g = load (l.coefficient, offset);
            Batch y;

            if (mode <= 1)
            {
                const float kScalar = mode == 0 ? 4.1f * resonance : 4.1f * 0.97f * resonance;
                const Batch k (kScalar);
                const Batch one (1.0f);
                const Batch G = g / (one + g);
                const Batch G2 = G * G;
                const Batch G3 = G2 * G;
                const Batch G4 = G2 * G2;
                Batch z1 = load (l.z1, offset), z2 = load (l.z2, offset);
                Batch z3 = load (l.z3, offset), z4 = load (l.z4, offset);

                const Batch in = Batch (0.22f) * x;
                const Batch S = (one - G) * (G3 * z1 + G2 * z2 + G * z3 + z4);
                const Batch u = xsimd::tanh (((one + Batch (0.5f) * k) * in - k * S) / (one + k * G4));

                const Batch v1 = G * (u - z1);
                const Batch y1 = z1 + v1;
                const Batch v2 = G * (y1 - z2);
                const Batch y2 = z2 + v2;
                const Batch v3 = G * (y2 - z3);
                const Batch y3 = z3 + v3;
                const Batch v4 = G * (y3 - z4);
                const Batch y4 = z4 + v4;

                store (l.z1, offset, xsimd::select (on, y1 + v1, z1));
                store (l.z2, offset, xsimd::select (on, y2 + v2, z2));
                store (l.z3, offset, xsimd::select (on, y3 + v3, z3));
                store (l.z4, offset, xsimd::select (on, y4 + v4, z4));
                y = (mode == 0 ? y4 : y3) / Batch (0.22f);
            }
            else
            {
                const float d = (1.0f - resonance) * 0.95f + 0.025f;
                const Batch kd (2.0f * d);
                const Batch s1 = load (l.s1, offset), s2 = load (l.s2, offset);
                const Batch u = xsimd::tanh (Batch (0.5f) * x);
                const Batch h = Batch (1.0f) / (Batch (1.0f) + kd * g + g * g);
                const Batch hp = (u - (kd + g) * s1 - s2) * h;
                const Batch bp = s1 + g * hp;
                const Batch lp = s2 + g * bp;
                store (l.s1, offset, xsimd::select (on, bp + g * hp, s1));
                store (l.s2, offset, xsimd::select (on, lp + g * bp, s2));
                y = mode == 2 ? Batch (2.0f) * lp : (mode == 3 ? Batch (3.2f) * bp : Batch (2.0f) * hp);
            }

            const Batch out = load (l.level, offset) * y * load (l.envelope, offset) * load (l.accentGain, offset);
            sum += xsimd::select (on, out, Batch (0.0f));
        }
        return xsimd::hadd (sum);
    }
};

// The kernels for one instruction set. Narrow is a second, half-width set used when only the first
// lanes sound (Mono, or few Poly voices), so that a lone voice does not pay for eight.
template <class Arch, class Narrow>
struct KernelSet
{
    static constexpr uint32_t narrowMask = Lanes<Narrow>::groupMask;

    static void cutoffCoefficients (VoiceLanes& l, uint32_t mask, float sampleRate) noexcept
    {
        if ((mask & ~narrowMask) == 0)
            Lanes<Narrow>::cutoffCoefficients (l, mask, sampleRate);
        else
            Lanes<Arch>::cutoffCoefficients (l, mask, sampleRate);
    }

    static void pitches (VoiceLanes& l, uint32_t mask) noexcept
    {
        if ((mask & ~narrowMask) == 0)
            Lanes<Narrow>::pitches (l, mask);
        else
            Lanes<Arch>::pitches (l, mask);
    }

    static float filterAndSum (VoiceLanes& l, uint32_t mask, int32_t mode, float resonance) noexcept
    {
        if ((mask & ~narrowMask) == 0)
            return Lanes<Narrow>::filterAndSum (l, mask, mode, resonance);
        return Lanes<Arch>::filterAndSum (l, mask, mode, resonance);
    }

    static VoiceKernels table() noexcept { return { &cutoffCoefficients, &pitches, &filterAndSum }; }
};
} // namespace voice_kernels
