#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

struct TiltSettings
{
    float tiltDb = 0.0f;      // `tilt`: + brightens, − darkens
    float pivotHz = 800.0f;   // `tiltFreq`
};

// A tone control between the distortion and the delay: a low shelf cut and a high shelf boost of
// the same size around one pivot, so the two half-gains cancel at the pivot. A flat, settled tilt
// bypasses completely.
class TiltEqualiser
{
public:
    // Transposed direct form II, coefficients already divided by a0.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    static constexpr int chunkSize = 32;

    void prepare (double newSampleRate, int /*maximumBlockSize*/) noexcept
    {
        sampleRate = newSampleRate;
        tiltSmoother.reset ((int) std::floor (0.03 * sampleRate));
        tiltSmoother.setCurrentAndTargetValue (0.0f);
        lastTilt = 1000.0f;
        clear();
    }

    void clear() noexcept
    {
        for (auto* b : { &lowShelf[0], &lowShelf[1], &highShelf[0], &highShelf[1] })
            b->s1 = b->s2 = 0.0f;
        restingOnSilence = false;
    }

    void process (float* left, float* right, int numSamples, const TiltSettings& settings) noexcept
    {
        if (usePlainForms)
            processChannels<2> (left, right, numSamples, settings);
        else
            processChannels<2, true> (left, right, numSamples, settings);
    }

    // The same result as process() when both channels carry the same signal (the distortion always
    // hands on the voices' mono sum): the left channel alone is filtered and copied right. Both
    // channels' shelves have the same coefficients and, from a clear on, the same states, so this is
    // bit for bit what process() gives. Use one or the other from a clear on.
    void processIdenticalChannels (float* left, float* right, int numSamples, const TiltSettings& settings) noexcept
    {
        if (usePlainForms)
        {
            processChannels<2> (left, right, numSamples, settings);
            return;
        }
        processChannels<1, true> (left, right, numSamples, settings);
        if (right != left && numSamples > 0)
            std::copy (left, left + numSamples, right);
    }

    // The plain form filters both channels sample by sample, always. The fast form (the default)
    // filters one channel when both carry the same signal, ends tails that have fallen below
    // 1e-20 in silence, and passes exact silence through shelves at rest without filtering it; up
    // to the ended tails its output is the plain one bit for bit.
    void setUsePlainForms (bool plain) noexcept { usePlainForms = plain; }
    void setSkipsSilence (bool skip) noexcept { skipsSilence = skip; }

    template <int Channels, bool Fast = false>
    void processChannels (float* left, float* right, int numSamples, const TiltSettings& settings) noexcept
    {
        const float t = settings.tiltDb;
        const float f = settings.pivotHz;
        tiltSmoother.setTargetValue (t);

        if (std::abs (tiltSmoother.getCurrentValue()) < 0.01f && ! tiltSmoother.isSmoothing() && std::abs (t) < 0.01f)
        {
            tiltSmoother.setCurrentAndTargetValue (t);
            clear();
            return;
        }

        // Silence into shelves that have settled on it with the coefficients they keep: every
        // chunk would change nothing.
        if constexpr (Fast)
            if (skipsSilence && restingOnSilence && ! tiltSmoother.isSmoothing()
                && ! (std::abs (tiltSmoother.getCurrentValue() - lastTilt) > 0.005f) && ! (std::abs (f - lastFreq) > 0.5f)
                && isPositiveSilence (left, numSamples) && (Channels == 1 || isPositiveSilence (right, numSamples)))
                return;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            const float v = tiltSmoother.getCurrentValue();
            tiltSmoother.skip (n);

            if (std::abs (v - lastTilt) > 0.005f || std::abs (f - lastFreq) > 0.5f)
            {
                computeCoefficients (v, f);
                lastTilt = v;
                lastFreq = f;
            }

            float* l = left + start;
            float* r = right + start;
            int count = n;
            if constexpr (Fast)
            {
                const bool silentInput = isPositiveSilence (l, n) && (Channels == 1 || isPositiveSilence (r, n));
                // With denormals flushed, a shelf's decaying tail can end up circling just above
                // the smallest normal float (about 1e-37) for ever, the flushed products having
                // changed its coefficients. In silence, states that small are ended.
                if (silentInput && statesBelow (Channels, tailFloor))
                    clearStates (Channels);
                // Silence into shelves whose states are zero: two samples settle the states on the
                // zeros (of either sign) that silence leaves with these coefficients, every sample
                // gives +0 (b0 is positive), and every further sample would change nothing.
                const bool settles = skipsSilence && silentInput && statesAreZero (Channels);
                if (settles)
                    count = std::min (n, 2);
                restingOnSilence = settles && n >= 2;
            }

            for (int i = 0; i < count; ++i)
            {
                l[i] = highShelf[0].process (lowShelf[0].process (l[i]));
                if constexpr (Channels == 2)
                    r[i] = highShelf[1].process (lowShelf[1].process (r[i]));
            }
        }
    }

    static bool isPositiveSilence (const float* x, int n) noexcept
    {
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
            bits |= juce::readUnaligned<uint32_t> (x + i);
        return bits == 0;
    }

    // Audio EQ Cookbook shelves with slope 0.5, designed in double and stored as float.
    void computeCoefficients (float tiltDb, float pivotHz) noexcept
    {
        const double fc = std::clamp ((double) pivotHz, 20.0, 0.4 * sampleRate);
        const double w0 = juce::MathConstants<double>::twoPi * fc / sampleRate;
        const double cw = std::cos (w0), sw = std::sin (w0);

        {
            const double A = std::pow (10.0, -(double) tiltDb / 40.0);
            const double alpha = (sw / 2.0) * std::sqrt (A + 1.0 / A + 2.0);
            const double sqA = std::sqrt (A);
            const double a0 = (A + 1.0) + (A - 1.0) * cw + 2.0 * sqA * alpha;
            Biquad b;
            b.b0 = (float) (A * ((A + 1.0) - (A - 1.0) * cw + 2.0 * sqA * alpha) / a0);
            b.b1 = (float) (2.0 * A * ((A - 1.0) - (A + 1.0) * cw) / a0);
            b.b2 = (float) (A * ((A + 1.0) - (A - 1.0) * cw - 2.0 * sqA * alpha) / a0);
            b.a1 = (float) (-2.0 * ((A - 1.0) + (A + 1.0) * cw) / a0);
            b.a2 = (float) (((A + 1.0) + (A - 1.0) * cw - 2.0 * sqA * alpha) / a0);
            for (auto& shelf : lowShelf)
                setCoefficients (shelf, b);
        }
        {
            const double A = std::pow (10.0, (double) tiltDb / 40.0);
            const double alpha = (sw / 2.0) * std::sqrt (A + 1.0 / A + 2.0);
            const double sqA = std::sqrt (A);
            const double a0 = (A + 1.0) - (A - 1.0) * cw + 2.0 * sqA * alpha;
            Biquad b;
            b.b0 = (float) (A * ((A + 1.0) + (A - 1.0) * cw + 2.0 * sqA * alpha) / a0);
            b.b1 = (float) (-2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0);
            b.b2 = (float) (A * ((A + 1.0) + (A - 1.0) * cw - 2.0 * sqA * alpha) / a0);
            b.a1 = (float) (2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0);
            b.a2 = (float) (((A + 1.0) - (A - 1.0) * cw - 2.0 * sqA * alpha) / a0);
            for (auto& shelf : highShelf)
                setCoefficients (shelf, b);
        }
    }

    // About −400 dBFS: far below anything a shelf's tail could still contribute.
    static constexpr float tailFloor = 1.0e-20f;

    bool statesBelow (int channels, float limit) const noexcept
    {
        for (int c = 0; c < channels; ++c)
            for (const auto* b : { &lowShelf[c], &highShelf[c] })
                if (! (std::abs (b->s1) < limit && std::abs (b->s2) < limit))
                    return false;
        return true;
    }

    void clearStates (int channels) noexcept
    {
        for (int c = 0; c < channels; ++c)
            for (auto* b : { &lowShelf[c], &highShelf[c] })
                b->s1 = b->s2 = 0.0f;
        restingOnSilence = false;
    }

    bool statesAreZero (int channels) const noexcept
    {
        for (int c = 0; c < channels; ++c)
            for (const auto* b : { &lowShelf[c], &highShelf[c] })
                if (b->s1 != 0.0f || b->s2 != 0.0f)
                    return false;
        return true;
    }

    double sampleRate = 48000.0;
    bool usePlainForms = false;
    bool skipsSilence = true;
    // The last chunk was silence through shelves at rest, which left their states where silence
    // keeps them with the current coefficients.
    bool restingOnSilence = false;
    Biquad lowShelf[2], highShelf[2];
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tiltSmoother;
    float lastTilt = 1000.0f;
    float lastFreq = 0.0f;

private:
    static void setCoefficients (Biquad& shelf, const Biquad& from) noexcept
    {
        shelf.b0 = from.b0;
        shelf.b1 = from.b1;
        shelf.b2 = from.b2;
        shelf.a1 = from.a1;
        shelf.a2 = from.a2;
    }
};
