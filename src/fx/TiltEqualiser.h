#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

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
    }

    void process (float* left, float* right, int numSamples, const TiltSettings& settings) noexcept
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
            for (int i = 0; i < n; ++i)
            {
                l[i] = highShelf[0].process (lowShelf[0].process (l[i]));
                r[i] = highShelf[1].process (lowShelf[1].process (r[i]));
            }
        }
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

    double sampleRate = 48000.0;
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
