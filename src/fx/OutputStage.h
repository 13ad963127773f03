#pragma once

#include "fx/PeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>

// The end of the chain: output level, the guard against non-finite samples, the look-ahead limiter
// and a soft clip above −1 dBFS, so nothing leaves the instrument over full scale. It also publishes
// the meter peak and the scope ring for the editor.
class OutputStage
{
public:
    static constexpr int scopeSize = 1024;
    using ScopeRing = std::array<std::atomic<float>, scopeSize>;

    static constexpr float clipKnee = 0.89f;

    static float gainForDb (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
    }

    // Passes values up to the knee unchanged and bends everything above it smoothly towards 1.
    static float softClip (float y) noexcept
    {
        constexpr float k = 1.0f - clipKnee;
        const float a = std::abs (y);
        if (! (a > clipKnee))
            return y;
        const float bent = clipKnee + k * std::tanh ((a - clipKnee) / k);
        return y < 0.0f ? -bent : bent;
    }

    void prepare (double sampleRate, int /*maximumBlockSize*/, float outputDb)
    {
        outputSmoother.reset ((int) std::floor (0.05 * sampleRate));
        outputSmoother.setCurrentAndTargetValue (gainForDb (outputDb));
        limiter.prepare (sampleRate);
    }

    // Samples of latency the limiter adds; the processor reports it to the host.
    int lookahead() const noexcept { return limiter.lookahead; }

    // Processes the block in place and publishes the meter peak and the scope. Returns true when a
    // non-finite sample arrived: it has been replaced by silence here, and the caller must reset the
    // voices, the distortion, the tilt and the delay (they have already run for this block, so doing
    // it now sounds the same as doing it at that sample).
    bool process (float* left, float* right, int numSamples, float outputDb,
                  std::atomic<float>& meterPeak, ScopeRing& scopeBuffer, std::atomic<int>& scopeWritePos) noexcept
    {
        outputSmoother.setTargetValue (gainForDb (outputDb));

        bool sawNonFinite = false;
        float blockPeak = 0.0f;
        int writePos = scopeWritePos.load (std::memory_order_relaxed) & (scopeSize - 1);

        for (int i = 0; i < numSamples; ++i)
        {
            const float g = outputSmoother.getNextValue();
            float l = g * left[i];
            float r = g * right[i];

            if (! std::isfinite (l) || ! std::isfinite (r))
            {
                l = 0.0f;
                r = 0.0f;
                sawNonFinite = true;
            }

            float yL, yR;
            limiter.process (l, r, yL, yR);
            yL = softClip (yL);
            yR = softClip (yR);

            left[i] = yL;
            right[i] = yR;
            blockPeak = std::max (blockPeak, std::max (std::abs (yL), std::abs (yR)));

            scopeBuffer[(size_t) writePos].store ((yL + yR) * 0.5f, std::memory_order_relaxed);
            writePos = (writePos + 1) & (scopeSize - 1);
        }

        scopeWritePos.store (writePos, std::memory_order_relaxed);

        // The editor takes the peak with an exchange to 0; a compare-and-swap keeps a reading that
        // lands between our load and our store from being handed the same peak again.
        float held = meterPeak.load();
        while (! meterPeak.compare_exchange_weak (held, std::max (blockPeak, held)))
        {
        }

        return sawNonFinite;
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputSmoother { 1.0f };
    PeakLimiter limiter;
};
