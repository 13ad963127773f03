#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>

// One 2× step up or down through a polyphase allpass half-band from JUCE's own filter design, with
// the section counts fixed so that a caller's loop keeps the states in registers. The distortion's
// High form runs two of them around its shaper: a steep one at the host rate, whose narrow
// transition keeps the harmonics that the shaper makes just above the host's Nyquist frequency from
// folding back just below it, and a short one between twice and four times the rate, where the
// signal has nothing near the transition to protect.
template <size_t Direct, size_t Delayed>
class DesignedHalfBand
{
public:
    // transitionWidth as a fraction of the lower rate (0.02: the band from 0.49 to 0.51 of it);
    // false if JUCE's design for it does not have the section counts of this filter.
    bool design (float transitionWidth, float stopbandDb)
    {
        using Design = juce::dsp::FilterDesign<float>;
        const auto d = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth * 0.5f, stopbandDb);
        if ((size_t) d.directPath.size() != Direct || (size_t) d.delayedPath.size() != Delayed + 1)
            return false;
        for (size_t i = 0; i < Direct; ++i)
            direct[i] = d.directPath.getObjectPointer ((int) i)->coefficients[0];
        for (size_t i = 0; i < Delayed; ++i)
            delayed[i] = d.delayedPath.getObjectPointer ((int) i + 1)->coefficients[0];
        return true;
    }

    struct State
    {
        std::array<float, Direct> direct {};
        std::array<float, Delayed> delayed {};
        float delay = 0.0f;

        bool isAtRest() const noexcept
        {
            auto zero = [] (float x) { return juce::readUnaligned<uint32_t> (&x) == 0; };
            return std::all_of (direct.begin(), direct.end(), zero) && std::all_of (delayed.begin(), delayed.end(), zero)
                   && zero (delay);
        }

        // Tiny states become exact zeros at the end of a chunk, so that silence brings the filter
        // to rest.
        void snap() noexcept
        {
            for (auto& x : direct)
                juce::dsp::util::snapToZero (x);
            for (auto& x : delayed)
                juce::dsp::util::snapToZero (x);
            juce::dsp::util::snapToZero (delay);
        }
    };

    // One sample in, two out.
    void up (State& s, float in, float& even, float& odd) const noexcept
    {
        even = chain (direct, s.direct, in);
        odd = chain (delayed, s.delayed, in);
    }

    // Two samples in, one out.
    float down (State& s, float even, float odd) const noexcept
    {
        const float directOut = chain (direct, s.direct, even);
        const float result = (s.delay + directOut) * 0.5f;
        s.delay = chain (delayed, s.delayed, odd);
        return result;
    }

private:
    template <size_t N>
    static float chain (const std::array<float, N>& a, std::array<float, N>& v, float input) noexcept
    {
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC unroll 16
#endif
        for (size_t k = 0; k < N; ++k)
        {
            const float output = a[k] * input + v[k];
            v[k] = input - a[k] * output;
            input = output;
        }
        return input;
    }

    std::array<float, Direct> direct {};
    std::array<float, Delayed> delayed {};
};
