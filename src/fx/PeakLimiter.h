#pragma once

#include <algorithm>
#include <array>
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
        for (int k = 0; k < 3; ++k)
        {
            const double phase = 0.25 * (k + 1);
            double sum = 0.0;
            for (int j = 0; j < interpolationTaps; ++j)
            {
                // Sample j stands interpolationTaps / 2 - 1 - j + phase samples from the point read.
                const double t = (double) (interpolationTaps / 2 - 1 - j) + phase;
                const double x = t / (0.5 * interpolationTaps + 0.5);
                const double window = x * x < 1.0 ? besselI0 (8.0 * std::sqrt (1.0 - x * x)) / besselI0 (8.0) : 0.0;
                const double sinc = std::sin (3.14159265358979323846 * t) / (3.14159265358979323846 * t);
                coefficients[(size_t) k][(size_t) j] = (float) (sinc * window);
                sum += sinc * window;
            }
            for (int j = 0; j < interpolationTaps; ++j)
                coefficients[(size_t) k][(size_t) j] = (float) (coefficients[(size_t) k][(size_t) j] / sum);
        }
        historyL.fill (0.0f);
        historyR.fill (0.0f);
        historyPos = 0;
        turnL = turnR = {};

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

        float peak = std::max (std::abs (inL), std::abs (inR));
        if (truePeaks)
            peak = std::max (peak, interSamplePeak (inL, inR));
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
            if (truePeaks)
                remember (inL, inR);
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

    // High: the gain each sample needs is taken from the peaks between the samples as well (the
    // signal read at a quarter, a half and three quarters of the way from one sample to the next),
    // so that it no longer depends on where the samples happen to fall on a waveform's crest. The
    // in-between values lie half the interpolation's length back, inside the look-ahead. Turned on
    // while sounding, it starts from an empty history and hears the samples alone until it fills.
    void setTruePeaks (bool on) noexcept
    {
        if (on && ! truePeaks)
        {
            historyL.fill (0.0f);
            historyR.fill (0.0f);
            turnL = turnR = {};
        }
        truePeaks = on;
    }
    bool usesTruePeaks() const noexcept { return truePeaks; }

    std::vector<float> delayL, delayR, gainHistory;
    int pos = 0;
    float gain = 1.0f;
    float attackCoef = 0.1f;
    float releaseCoef = 0.001f;
    int lookahead = 64;

private:
    static constexpr int interpolationTaps = 16;

    static double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    // The crest of both channels around the sample that came in interpolationTaps / 2 samples
    // ago: the signal read at four times the rate (the sample and three in-between values), and
    // wherever that stream turns, the top of the parabola through the turn and its two neighbours.
    float interSamplePeak (float inL, float inR) noexcept
    {
        remember (inL, inR);
        return std::max (crest (historyL.data() + historyPos, turnL), crest (historyR.data() + historyPos, turnR));
    }

    // The history the in-between values are read from (kept twice over, so that it reads as one
    // run of samples from any start).
    void remember (float inL, float inR) noexcept
    {
        historyL[(size_t) historyPos] = historyL[(size_t) (historyPos + interpolationTaps)] = inL;
        historyR[(size_t) historyPos] = historyR[(size_t) (historyPos + interpolationTaps)] = inR;
        if (++historyPos == interpolationTaps)
            historyPos = 0;
    }

    struct Turn
    {
        float before = 0.0f, last = 0.0f; // the two latest magnitudes of the four-times stream
    };

    float crest (const float* oldestFirst, Turn& turn) const noexcept
    {
        float values[4];
        values[0] = oldestFirst[interpolationTaps / 2 - 1];
        for (size_t k = 0; k < 3; ++k)
        {
            float sum = 0.0f;
            for (size_t j = 0; j < (size_t) interpolationTaps; ++j)
                sum += coefficients[k][j] * oldestFirst[j];
            values[k + 1] = sum;
        }
        float peak = 0.0f;
        for (const float v : values)
        {
            const float a = turn.before, b = turn.last, c = std::abs (v);
            peak = std::max (peak, c);
            const float curvature = a - 2.0f * b + c;
            if (b >= a && b >= c && curvature < 0.0f)
                peak = std::max (peak, b - 0.125f * (a - c) * (a - c) / curvature);
            turn.before = b;
            turn.last = c;
        }
        return peak;
    }

    bool truePeaks = false;
    std::array<std::array<float, interpolationTaps>, 3> coefficients {};
    std::array<float, 2 * interpolationTaps> historyL {}, historyR {};
    int historyPos = 0;
    Turn turnL, turnR;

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
