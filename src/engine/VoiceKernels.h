#pragma once

// The vectorised parts of the voices' fast form, written once over xsimd batches and compiled for
// each instruction set the instrument can choose at run time (VoiceKernels.cpp,
// VoiceKernelsAvx2.cpp). Everything here is a template on the instruction set, so the copies for
// different sets never mix at link time; nothing calls a non-template inline function of a shared
// header.

#include "engine/VoiceLanes.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>
#include <cstdint>

namespace voice_kernels
{
template <class Arch>
struct Lanes
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr int width = static_cast<int> (Batch::size);
    static constexpr std::size_t maxGroups = static_cast<std::size_t> (VoiceLanes::maxLanes / width);

    static Batch loadU (const float* source) noexcept { return Batch::load_unaligned (source); }

    static void cutoffCoefficients (const float* exponent, float* coefficient, int count, float sampleRate) noexcept
    {
        const Batch sr (sampleRate);
        const Batch top (0.45f * sampleRate);
        const Batch floor (15.0f);
        for (int i = 0; i < count; i += width)
        {
            const Batch fc = xsimd::exp2 (loadU (exponent + i));
            // A non-finite cutoff lands on the floor too.
            const Batch clamped = xsimd::select (fc >= floor, xsimd::min (fc, top), floor);
            (xsimd::tan (Batch (3.14159265f) * clamped / sr)).store_unaligned (coefficient + i);
        }
    }

    // The ladder and the state-variable filter as the plain VoiceFilter computes them, lane by
    // lane, with the vector tanh; the states stay in registers for the whole chunk. Lanes that do
    // not sound at a sample keep their states and add nothing.
    static void filterAndSum (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                              float* out) noexcept
    {
        if (mode < 0 || mode > 4)
        {
            for (int j = 0; j < numSamples; ++j)
                out[j] = 0.0f;
            return;
        }

        const int groups = laneCount < width ? 1 : laneCount / width;
        const bool ladder = mode <= 1;
        Batch a1[maxGroups], a2[maxGroups], a3[maxGroups], a4[maxGroups], until[maxGroups], level[maxGroups];
        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            until[g] = Batch::load_aligned (l.activeUntil + o);
            level[g] = Batch::load_aligned (l.level + o);
            a1[g] = Batch::load_aligned ((ladder ? l.z1 : l.s1) + o);
            a2[g] = Batch::load_aligned ((ladder ? l.z2 : l.s2) + o);
            a3[g] = ladder ? Batch::load_aligned (l.z3 + o) : Batch (0.0f);
            a4[g] = ladder ? Batch::load_aligned (l.z4 + o) : Batch (0.0f);
        }

        const Batch one (1.0f);
        for (int j = 0; j < numSamples; ++j)
        {
            const float r = resonance[j];
            const float res = r < 0.0f ? 0.0f : (1.0f < r ? 1.0f : r); // as std::clamp
            const Batch sample (static_cast<float> (j));
            Batch sum (0.0f);
            for (int g = 0; g < groups; ++g)
            {
                const int e = j * laneCount + g * width;
                const auto on = sample < until[g];
                const Batch x = loadU (l.input + e);
                const Batch c = loadU (l.coefficient + e);
                Batch y;

                if (ladder)
                {
                    const Batch k (mode == 0 ? 4.1f * res : 4.1f * 0.97f * res);
                    const Batch G = c / (one + c);
                    const Batch H = one - G;
                    const Batch G2 = G * G;
                    const Batch G3 = G2 * G;
                    const Batch G4 = G2 * G2;
                    const Batch z1 = a1[g], z2 = a2[g], z3 = a3[g], z4 = a4[g];

                    // Each stage output is G^i u plus a part that the states alone determine
                    // (c4 is the plain form's S), so that once the tanh is known the four stages
                    // follow at once instead of one after the other.
                    const Batch c1 = H * z1;
                    const Batch c2 = H * (G * z1 + z2);
                    const Batch c3 = H * (G2 * z1 + G * z2 + z3);
                    const Batch S = H * (G3 * z1 + G2 * z2 + G * z3 + z4);
                    const Batch in = Batch (0.22f) * x;
                    const Batch u = xsimd::tanh (((one + Batch (0.5f) * k) * in - k * S) * (one / (one + k * G4)));

                    const Batch y1 = G * u + c1;
                    const Batch y2 = G2 * u + c2;
                    const Batch y3 = G3 * u + c3;
                    const Batch y4 = G4 * u + S;

                    a1[g] = xsimd::select (on, y1 + y1 - z1, z1);
                    a2[g] = xsimd::select (on, y2 + y2 - z2, z2);
                    a3[g] = xsimd::select (on, y3 + y3 - z3, z3);
                    a4[g] = xsimd::select (on, y4 + y4 - z4, z4);
                    y = (mode == 0 ? y4 : y3) / Batch (0.22f);
                }
                else
                {
                    const Batch kd (2.0f * ((1.0f - res) * 0.95f + 0.025f));
                    const Batch s1 = a1[g], s2 = a2[g];
                    const Batch u = xsimd::tanh (Batch (0.5f) * x);
                    const Batch h = one / (one + kd * c + c * c);
                    const Batch hp = (u - (kd + c) * s1 - s2) * h;
                    const Batch bp = s1 + c * hp;
                    const Batch lp = s2 + c * bp;
                    a1[g] = xsimd::select (on, bp + c * hp, s1);
                    a2[g] = xsimd::select (on, lp + c * bp, s2);
                    y = mode == 2 ? Batch (2.0f) * lp : (mode == 3 ? Batch (3.2f) * bp : Batch (2.0f) * hp);
                }

                const Batch amp = level[g] * y * loadU (l.envelope + e) * loadU (l.accentGain + e);
                sum += xsimd::select (on, amp, Batch (0.0f));
            }
            out[j] = xsimd::hadd (sum);
        }

        for (int g = 0; g < groups; ++g)
        {
            const int o = g * width;
            a1[g].store_aligned ((ladder ? l.z1 : l.s1) + o);
            a2[g].store_aligned ((ladder ? l.z2 : l.s2) + o);
            if (ladder)
            {
                a3[g].store_aligned (l.z3 + o);
                a4[g].store_aligned (l.z4 + o);
            }
        }
    }
};

// The kernels for one instruction set. Narrow is a second, half-width set used for four lanes or
// one (Mono, or few Poly voices), so that a lone voice does not pay for eight.
template <class Arch, class Narrow>
struct KernelSet
{
    static void filterAndSum (VoiceLanes& l, int laneCount, int numSamples, int32_t mode, const float* resonance,
                              float* out) noexcept
    {
        if (laneCount <= Lanes<Narrow>::width)
            Lanes<Narrow>::filterAndSum (l, laneCount, numSamples, mode, resonance, out);
        else
            Lanes<Arch>::filterAndSum (l, laneCount, numSamples, mode, resonance, out);
    }

    static VoiceKernels table() noexcept
    {
        return { &Lanes<Arch>::cutoffCoefficients, &filterAndSum };
    }
};
} // namespace voice_kernels
