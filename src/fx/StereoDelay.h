#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

struct DelaySettings
{
    bool sync = true;          // `delaySync`
    int division = 6;          // rounded `delayDivision` index (clamped here to 0..11)
    float timeMs = 375.0f;     // `delayTime`
    float feedback = 0.35f;    // `delayFeedback`
    float toneHz = 4000.0f;    // `delayTone`
    bool pingPong = true;      // `delayPingPong`
    float mix = 0.0f;          // `delayMix`
    double tempoBpm = 120.0;   // the block's tempo
};

// A stereo echo with a tempo-syncable time that glides, a low-pass in the feedback loop (the first
// repeat stays as bright as the input, every further round trip passes the low-pass once more),
// optional ping-pong, and a mix that goes from off through dry-and-echo at full level to echo only.
// At zero mix it switches itself out and forgets its contents, so old echoes never come back.
class StereoDelay
{
public:
    static double beatsFor (int divisionIndex) noexcept
    {
        static constexpr double beats[] = { 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5,
                                            0.75, 2.0 / 3.0, 1.0, 1.5, 2.0, 4.0 };
        return beats[std::clamp (divisionIndex, 0, 11)];
    }

    void prepare (double newSampleRate, int /*maximumBlockSize*/)
    {
        sampleRate = newSampleRate;
        size = (int) std::ceil (4.0 * sampleRate) + 8;
        bufL.assign ((size_t) size, 0.0f);
        bufR.assign ((size_t) size, 0.0f);

        timeSmoother.reset ((int) std::floor (0.15 * sampleRate));
        drySmoother.reset ((int) std::floor (0.05 * sampleRate));
        wetSmoother.reset ((int) std::floor (0.05 * sampleRate));

        toneCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * 7000.0 / sampleRate);
        clear();
    }

    void clear() noexcept
    {
        std::fill (bufL.begin(), bufL.end(), 0.0f);
        std::fill (bufR.begin(), bufR.end(), 0.0f);
        writePos = 0;
        toneL = toneR = 0.0f;
        active = false;
    }

    // The delay length the settings ask for, in samples, before it is limited to the buffer.
    double requestedSamples (const DelaySettings& s) const noexcept
    {
        if (s.sync)
            return beatsFor (s.division) * 60.0 / s.tempoBpm * sampleRate;
        return (double) s.timeMs * 0.001 * sampleRate;
    }

    void process (float* left, float* right, int numSamples, const DelaySettings& s) noexcept
    {
        if (size < 8)
            return; // not prepared: no buffers to echo from

        const double toneHz = std::clamp ((double) s.toneHz, 200.0, 0.45 * sampleRate);
        toneCoef = (float) std::exp (-juce::MathConstants<double>::twoPi * toneHz / sampleRate);

        const float mix = std::clamp (s.mix, 0.0f, 1.0f);
        const bool pingPong = s.pingPong;
        const float fb = std::clamp (s.feedback, 0.0f, 0.95f);
        // Also catches a time that is not a number, which would otherwise reach the read index.
        const double requested = requestedSamples (s);
        const float T = (float) (requested >= 1.0 ? std::min (requested, (double) (size - 4)) : 1.0);

        drySmoother.setTargetValue (std::min (1.0f, 2.0f * (1.0f - mix)));
        wetSmoother.setTargetValue (std::min (1.0f, 2.0f * mix));

        if (mix <= 0.0001f && ! wetSmoother.isSmoothing())
        {
            if (active)
                clear();
            timeSmoother.setCurrentAndTargetValue (T);
            drySmoother.setCurrentAndTargetValue (1.0f);
            return;
        }

        if (! active)
            timeSmoother.setCurrentAndTargetValue (T);
        active = true;
        timeSmoother.setTargetValue (T);

        const float oneMinusTone = 1.0f - toneCoef;
        for (int i = 0; i < numSamples; ++i)
        {
            const float inL = left[i];
            const float inR = right[i];

            const float t = timeSmoother.getNextValue();
            // The read position is kept in double: in float its fraction would coarsen towards the
            // end of a 4 s buffer and step the glide.
            const double r = (double) writePos - (double) t;
            const double i0 = std::floor (r);
            const float frac = (float) (r - i0);
            int idx = (int) i0 % size;
            if (idx < 0)
                idx += size;
            int next = idx + 1;
            if (next == size)
                next = 0;

            const float tapL = bufL[(size_t) idx] + frac * (bufL[(size_t) next] - bufL[(size_t) idx]);
            const float tapR = bufR[(size_t) idx] + frac * (bufR[(size_t) next] - bufR[(size_t) idx]);

            toneL = toneCoef * toneL + oneMinusTone * tapL;
            toneR = toneCoef * toneR + oneMinusTone * tapR;

            if (pingPong)
            {
                bufL[(size_t) writePos] = 0.5f * (inL + inR) + fb * toneR;
                bufR[(size_t) writePos] = fb * toneL;
            }
            else
            {
                bufL[(size_t) writePos] = inL + fb * toneL;
                bufR[(size_t) writePos] = inR + fb * toneR;
            }

            if (++writePos == size)
                writePos = 0;

            const float dry = drySmoother.getNextValue();
            const float wet = wetSmoother.getNextValue();
            left[i] = dry * inL + wet * tapL;
            right[i] = dry * inR + wet * tapR;
        }
    }

    double sampleRate = 48000.0;
    int size = 0;
    int writePos = 0;
    std::vector<float> bufL, bufR;
    float toneL = 0.0f, toneR = 0.0f;
    float toneCoef = 0.0f;
    bool active = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> timeSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drySmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetSmoother { 0.0f };
};
