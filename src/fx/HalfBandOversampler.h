#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <vector>

// Twice the host rate and back through the same half-band polyphase allpass filters as JUCE's
// `dsp::Oversampling` (one 2× stage, maximum quality, no integer latency): the same coefficients from
// JUCE's own filter design, the same arithmetic in the same order, the same snapping of tiny filter
// states to zero at the end of every call, so its output is bit for bit JUCE's. What differs is the
// bookkeeping: a fixed number of sections whose states stay in registers across a chunk, no virtual
// calls, and one channel when one is enough.
class HalfBandOversampler
{
public:
    static constexpr int maxChannels = 2;
    // JUCE's design for these filters: four direct and three delayed sections upwards (0.05
    // transition width, −90 dB), three and three downwards (0.06, −75 dB).
    static constexpr int upDirect = 4, upDelayed = 3, downDirect = 3, downDelayed = 3;

    // Returns false if JUCE's design does not have the section counts above; the caller then keeps
    // using JUCE's oversampler.
    bool prepare (int maximumBlockSize)
    {
        using Design = juce::dsp::FilterDesign<float>;
        const auto up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (0.10f * 0.5f, -90.0f);
        const auto down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (0.12f * 0.5f, -75.0f);
        valid = up.directPath.size() == upDirect && up.delayedPath.size() == upDelayed + 1
             && down.directPath.size() == downDirect && down.delayedPath.size() == downDelayed + 1;
        if (! valid)
            return false;

        for (int i = 0; i < upDirect; ++i)
            upCoefs[(size_t) i] = up.directPath.getObjectPointer (i)->coefficients[0];
        for (int i = 0; i < upDelayed; ++i)
            upCoefs[(size_t) (upDirect + i)] = up.delayedPath.getObjectPointer (i + 1)->coefficients[0];
        for (int i = 0; i < downDirect; ++i)
            downCoefs[(size_t) i] = down.directPath.getObjectPointer (i)->coefficients[0];
        for (int i = 0; i < downDelayed; ++i)
            downCoefs[(size_t) (downDirect + i)] = down.delayedPath.getObjectPointer (i + 1)->coefficients[0];

        for (auto& b : buffer)
            b.assign ((size_t) (2 * std::max (1, maximumBlockSize)), 0.0f);
        reset();
        return true;
    }

    void reset() noexcept
    {
        for (auto& c : state)
            c = {};
    }

    // The oversampled samples of a channel (twice the length of the last processUp).
    float* upsampled (int channel) noexcept { return buffer[(size_t) channel].data(); }

    void processUp (int channel, const float* in, int numSamples) noexcept
    {
        auto& st = state[(size_t) channel];
        float* out = buffer[(size_t) channel].data();
        std::array<float, upDirect + upDelayed> v = st.up;
        const auto& a = upCoefs;

        for (int i = 0; i < numSamples; ++i)
        {
            float input = in[i];
            for (int n = 0; n < upDirect; ++n)
            {
                const float output = a[(size_t) n] * input + v[(size_t) n];
                v[(size_t) n] = input - a[(size_t) n] * output;
                input = output;
            }
            out[2 * i] = input;

            input = in[i];
            for (int n = upDirect; n < upDirect + upDelayed; ++n)
            {
                const float output = a[(size_t) n] * input + v[(size_t) n];
                v[(size_t) n] = input - a[(size_t) n] * output;
                input = output;
            }
            out[2 * i + 1] = input;
        }

        for (auto& s : v)
            snapToZero (s);
        st.up = v;
    }

    // The downward filters of one channel as a value, so that a caller can run them sample by
    // sample inside its own loop (with the states in registers) between beginDown and endDown.
    struct DownFilter
    {
        std::array<float, downDirect + downDelayed> v;
        std::array<float, downDirect + downDelayed> a;
        float delay;

        // One output sample from two oversampled ones.
        float step (float even, float odd) noexcept
        {
            float input = even;
            for (int n = 0; n < downDirect; ++n)
            {
                const float output = a[(size_t) n] * input + v[(size_t) n];
                v[(size_t) n] = input - a[(size_t) n] * output;
                input = output;
            }
            const float directOut = input;

            input = odd;
            for (int n = downDirect; n < downDirect + downDelayed; ++n)
            {
                const float output = a[(size_t) n] * input + v[(size_t) n];
                v[(size_t) n] = input - a[(size_t) n] * output;
                input = output;
            }

            const float result = (delay + directOut) * 0.5f;
            delay = input;
            return result;
        }
    };

    DownFilter beginDown (int channel) const noexcept
    {
        const auto& st = state[(size_t) channel];
        return { st.down, downCoefs, st.delay };
    }

    // Ends a call's worth of downward filtering, snapping the states as JUCE does after each call.
    void endDown (int channel, const DownFilter& f) noexcept
    {
        auto& st = state[(size_t) channel];
        st.delay = f.delay;
        st.down = f.v;
        for (auto& s : st.down)
            snapToZero (s);
    }

    void processDown (int channel, float* out, int numSamples) noexcept
    {
        const float* in = buffer[(size_t) channel].data();
        auto f = beginDown (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = f.step (in[2 * i], in[2 * i + 1]);
        endDown (channel, f);
    }

    // Every filter state of the channel is exactly +0: silence in gives silence out and leaves
    // the states as they are.
    bool isAtRest (int channel) const noexcept
    {
        const auto& st = state[(size_t) channel];
        auto zero = [] (float x) { return juce::readUnaligned<uint32_t> (&x) == 0; };
        return std::all_of (st.up.begin(), st.up.end(), zero) && std::all_of (st.down.begin(), st.down.end(), zero)
               && zero (st.delay);
    }

    bool isValid() const noexcept { return valid; }

private:
    // JUCE's own snap for its allpass states (on Intel anything within 1e-8 of zero becomes +0).
    static void snapToZero (float& x) noexcept { juce::dsp::util::snapToZero (x); }

    struct ChannelState
    {
        std::array<float, upDirect + upDelayed> up {};
        std::array<float, downDirect + downDelayed> down {};
        float delay = 0.0f;
    };

    std::array<float, upDirect + upDelayed> upCoefs {};
    std::array<float, downDirect + downDelayed> downCoefs {};
    std::array<ChannelState, maxChannels> state {};
    std::array<std::vector<float>, maxChannels> buffer;
    bool valid = false;
};
