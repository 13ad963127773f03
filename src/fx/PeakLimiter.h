#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A short look-ahead peak limiter: every sample states the gain it needs to stay under the
// threshold, the gain follows the smallest requirement in the look-ahead window (fast down, slow
// up), and the audio is delayed by the window so the gain has already fallen when a peak leaves.
class PeakLimiter
{
public:
    static constexpr float threshold = 0.84f;   // about −1.5 dBFS

    void prepare (double sampleRate)
    {
        lookahead = std::max (8, (int) std::lround (0.0013 * sampleRate));
        delayL.assign ((size_t) lookahead, 0.0f);
        delayR.assign ((size_t) lookahead, 0.0f);
        gainHistory.assign ((size_t) lookahead, 1.0f);
        pos = 0;
        gain = 1.0f;
        attackCoef = (float) (1.0 - std::exp (-4.6 / (double) lookahead));
        releaseCoef = (float) (1.0 - std::exp (-1.0 / (0.15 * sampleRate)));

        // The window starts full of unity requirements; the newest of them stands for all.
        minValue.assign ((size_t) lookahead, 1.0f);
        minIndex.assign ((size_t) lookahead, 0);
        minHead = 0;
        minCount = 1;
        minValue[0] = 1.0f;
        minIndex[0] = -1;
        sampleCounter = 0;
    }

    // Takes the next input pair and returns the pair delayed by the look-ahead, scaled by the
    // current gain. Inputs must be finite (the output stage guards them).
    void process (float inL, float inR, float& outL, float& outR) noexcept
    {
        if (delayL.empty())
        {
            // Never prepared: no window to look ahead with.
            outL = inL;
            outR = inR;
            return;
        }

        const float peak = std::max (std::abs (inL), std::abs (inR));
        const float required = peak > threshold ? threshold / peak : 1.0f;
        gainHistory[(size_t) pos] = required;

        const float m = std::min (1.0f, pushAndGetWindowMinimum (required));
        gain = gain + (gain > m ? attackCoef : releaseCoef) * (m - gain);

        const float dL = delayL[(size_t) pos];
        const float dR = delayR[(size_t) pos];
        delayL[(size_t) pos] = inL;
        delayR[(size_t) pos] = inR;
        if (++pos == lookahead)
            pos = 0;

        outL = dL * gain;
        outR = dR * gain;
    }

    // Whether the gain is at rest at unity requirements: every requirement in the window is 1 and a
    // further requirement of 1 leaves the gain exactly where it is (it creeps back to 1 only until
    // a step rounds to nothing, which can be just below 1).
    bool restsAtUnity() const noexcept
    {
        if (delayL.empty() || minCount < 1 || minValue[(size_t) minHead] != 1.0f)
            return false;
        const float next = gain + (gain > 1.0f ? attackCoef : releaseCoef) * (1.0f - gain);
        return next == gain;
    }

    // process() for a block whose every input pair (times `inputGain`) is within the threshold,
    // while restsAtUnity(): the requirements are all 1 and the gain does not move, so each output is
    // just the delayed input times the gain. Works in place; the same samples and state as process().
    void processAtUnity (float* left, float* right, int numSamples, float inputGain) noexcept
    {
        if (numSamples <= 0)
            return;
        const float g = gain;
        for (int i = 0; i < numSamples; ++i)
        {
            const float inL = inputGain * left[i];
            const float inR = inputGain * right[i];
            gainHistory[(size_t) pos] = 1.0f;
            left[i] = delayL[(size_t) pos] * g;
            right[i] = delayR[(size_t) pos] * g;
            delayL[(size_t) pos] = inL;
            delayR[(size_t) pos] = inR;
            if (++pos == lookahead)
                pos = 0;
        }
        pushUnity (numSamples);
    }

    // process() for a block of +0 inputs while restsAtUnity() and both delay lines hold only +0:
    // nothing changes but the position and the age of the window.
    void advanceThroughSilence (int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;
        pos = (int) (((int64_t) pos + numSamples) % lookahead);
        pushUnity (numSamples);
    }

    // The window minimum the plain way, by scanning every entry; the running minimum above gives the
    // same value in constant time per sample.
    float scanWindowMinimum() const noexcept
    {
        float m = 1.0f;
        for (const float g : gainHistory)
            m = std::min (m, g);
        return m;
    }

    std::vector<float> delayL, delayR, gainHistory;
    int pos = 0;
    float gain = 1.0f;
    float attackCoef = 0.1f;
    float releaseCoef = 0.001f;
    int lookahead = 64;

private:
    // What pushing `count` requirements of 1 leaves when the window holds only 1s: a single
    // candidate, the newest.
    void pushUnity (int count) noexcept
    {
        sampleCounter += count;
        minCount = 1;
        minValue[(size_t) minHead] = 1.0f;
        minIndex[(size_t) minHead] = sampleCounter - 1;
    }

    // Sliding-window minimum: a ring of candidates with increasing values, oldest at the head. A new
    // requirement removes every candidate that is not smaller than it, since those can never be the
    // minimum again; the head leaves once it is older than the window.
    float pushAndGetWindowMinimum (float value) noexcept
    {
        const int capacity = lookahead;
        if (minCount > 0 && minIndex[(size_t) minHead] <= sampleCounter - capacity)
        {
            if (++minHead == capacity)
                minHead = 0;
            --minCount;
        }
        while (minCount > 0)
        {
            int back = minHead + minCount - 1;
            if (back >= capacity)
                back -= capacity;
            if (minValue[(size_t) back] < value)
                break;
            --minCount;
        }
        int slot = minHead + minCount;
        if (slot >= capacity)
            slot -= capacity;
        minValue[(size_t) slot] = value;
        minIndex[(size_t) slot] = sampleCounter;
        ++minCount;
        ++sampleCounter;
        return minValue[(size_t) minHead];
    }

    std::vector<float> minValue;
    std::vector<int64_t> minIndex;
    int minHead = 0, minCount = 0;
    int64_t sampleCounter = 0;
};
