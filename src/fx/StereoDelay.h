#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

    // The longest echo time: a longer request (a synced bar at a slow tempo) is held to it.
    static constexpr double longestSeconds = 4.0;

    void prepare (double newSampleRate, int /*maximumBlockSize*/)
    {
        sampleRate = newSampleRate;
        size = (int) std::ceil (longestSeconds * sampleRate) + 8;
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
        silentWrites = size;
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

        if (! usePlainForms)
        {
            if (skipsSilence && restsThroughSilence (left, right, numSamples))
                return;
            if (! timeSmoother.isSmoothing() && ! drySmoother.isSmoothing() && ! wetSmoother.isSmoothing())
            {
                processSteady (left, right, numSamples, fb, pingPong);
                return;
            }
        }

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
        countSilentWrites (numSamples);
    }

    // The plain form runs the per-sample loop as described, always. The fast form (the default)
    // gives the same samples bit for bit: while time, dry and echo gains hold still, the read
    // position's fraction is the same for every sample and its index just follows the write index;
    // once the lines and the loop filters hold nothing but +0, silence passes without touching them.
    void setUsePlainForms (bool plain) noexcept { usePlainForms = plain; }
    void setSkipsSilence (bool skip) noexcept { skipsSilence = skip; }

    // The lines hold nothing but +0 and the loop filters are +0: silence in gives silence out.
    bool isAtRest() const noexcept
    {
        return silentWrites >= size && bitsOf (toneL) == 0 && bitsOf (toneR) == 0;
    }

    static uint32_t bitsOf (float x) noexcept { return juce::readUnaligned<uint32_t> (&x); }

    static bool isPositiveSilence (const float* x, int n) noexcept
    {
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
            bits |= juce::readUnaligned<uint32_t> (x + i);
        return bits == 0;
    }

    // After a block: extends the run of +0 writes, or restarts it
    // from the +0 writes at the end of the block.
    void countSilentWrites (int numSamples) noexcept
    {
        int trailing = 0;
        int p = writePos;
        for (; trailing < numSamples; ++trailing)
        {
            p = p == 0 ? size - 1 : p - 1;
            if ((bitsOf (bufL[(size_t) p]) | bitsOf (bufR[(size_t) p])) != 0)
                break;
        }
        silentWrites = trailing == numSamples ? std::min (size, silentWrites + numSamples) : trailing;
    }

    // Silence into lines at rest: output +0 (dry and echo gains are never negative), the same +0
    // written again. Only the smoothers and the write index move on, as processing would move them.
    bool restsThroughSilence (const float* left, const float* right, int numSamples) noexcept
    {
        if (! isAtRest() || ! isPositiveSilence (left, numSamples) || ! isPositiveSilence (right, numSamples))
            return false;
        for (auto* smoother : { &timeSmoother, &drySmoother, &wetSmoother })
            if (smoother->isSmoothing())
                for (int i = 0; i < numSamples; ++i)
                    smoother->getNextValue();
        writePos = (int) (((int64_t) writePos + numSamples) % size);
        return true;
    }

    // The loop while time, dry and echo gains hold still: the same arithmetic as the general loop
    // with the read fraction and the gains taken once.
    void processSteady (float* left, float* right, int numSamples, float fb, bool pingPong) noexcept
    {
        const float t = timeSmoother.getNextValue();
        const double r = (double) writePos - (double) t;
        const double i0 = std::floor (r);
        const float frac = (float) (r - i0);
        int idx = (int) i0 % size;
        if (idx < 0)
            idx += size;
        const float dry = drySmoother.getNextValue();
        const float wet = wetSmoother.getNextValue();
        const float oneMinusTone = 1.0f - toneCoef;
        float* bl = bufL.data();
        float* br = bufR.data();
        float tl = toneL, tr = toneR;
        int w = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            const float inL = left[i];
            const float inR = right[i];
            const int next = idx + 1 == size ? 0 : idx + 1;
            const float tapL = bl[idx] + frac * (bl[next] - bl[idx]);
            const float tapR = br[idx] + frac * (br[next] - br[idx]);
            tl = toneCoef * tl + oneMinusTone * tapL;
            tr = toneCoef * tr + oneMinusTone * tapR;
            if (pingPong)
            {
                bl[w] = 0.5f * (inL + inR) + fb * tr;
                br[w] = fb * tl;
            }
            else
            {
                bl[w] = inL + fb * tl;
                br[w] = inR + fb * tr;
            }
            if (++w == size)
                w = 0;
            idx = next;
            left[i] = dry * inL + wet * tapL;
            right[i] = dry * inR + wet * tapR;
        }
        toneL = tl;
        toneR = tr;
        writePos = w;
        countSilentWrites (numSamples);
    }

    double sampleRate = 48000.0;
    bool usePlainForms = false;
    bool skipsSilence = true;
    // How many of the latest writes into both lines were +0 (counted per block, conservatively).
    int silentWrites = 0;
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
