#pragma once

#include "engine/OscillatorQuality.h"
#include "fx/PeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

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
        silentInputs = limiter.lookahead;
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

        if (! usePlainForms && processSteady (left, right, numSamples, meterPeak, scopeBuffer, scopeWritePos))
            return false;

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

            const float scopeValue = (yL + yR) * 0.5f;
            scopeBuffer[(size_t) writePos].store (scopeValue, std::memory_order_relaxed);
            writePos = (writePos + 1) & (scopeSize - 1);

            silentInputs = (bitsOf (l) | bitsOf (r)) == 0 ? countUp (silentInputs, 1) : 0;
            silentScope = bitsOf (scopeValue) == 0 ? countUp (silentScope, 1) : 0;
        }

        scopeWritePos.store (writePos, std::memory_order_relaxed);
        publishPeak (meterPeak, blockPeak);
        return sawNonFinite;
    }

    // The plain form runs the per-sample loop as described, always. The fast form (the default)
    // gives the same samples bit for bit: while the output gain holds still, nothing in the block
    // needs limiting and the limiter rests at unity, each output is the delayed input times the
    // resting gain (below the clipper's knee); and exact silence into a limiter holding only
    // silence changes nothing but positions.
    // High: the limiter hears the peaks between the samples too (PeakLimiter::setTruePeaks).
    void setQuality (OscillatorQuality q) noexcept { limiter.setTruePeaks (q == OscillatorQuality::high); }

    void setUsePlainForms (bool plain) noexcept { usePlainForms = plain; }
    void setSkipsSilence (bool skip) noexcept { skipsSilence = skip; }

    // The limiter holds nothing but silence and its gain rests: silence passes without work.
    bool isAtRest() const noexcept { return limiter.restsAtUnity() && silentInputs >= limiter.lookahead; }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputSmoother { 1.0f };
    PeakLimiter limiter;

private:
    static uint32_t bitsOf (float x) noexcept { return juce::readUnaligned<uint32_t> (&x); }

    static bool isPositiveSilence (const float* x, int n) noexcept
    {
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
            bits |= juce::readUnaligned<uint32_t> (x + i);
        return bits == 0;
    }

    // A run length that stops growing long before it could overflow.
    static int countUp (int run, int by) noexcept { return run < (1 << 30) ? run + by : run; }

    // The editor takes the peak with an exchange to 0; a compare-and-swap keeps a reading that
    // lands between our load and our store from being handed the same peak again.
    static void publishPeak (std::atomic<float>& meterPeak, float blockPeak) noexcept
    {
        float held = meterPeak.load();
        while (! meterPeak.compare_exchange_weak (held, std::max (blockPeak, held)))
        {
        }
    }

    bool processSteady (float* left, float* right, int numSamples, std::atomic<float>& meterPeak,
                        ScopeRing& scopeBuffer, std::atomic<int>& scopeWritePos) noexcept
    {
        if (outputSmoother.isSmoothing() || ! limiter.restsAtUnity() || numSamples <= 0)
            return false;
        const float g = outputSmoother.getNextValue(); // the target; a resting smoother stays put

        int writePos = scopeWritePos.load (std::memory_order_relaxed) & (scopeSize - 1);
        if (skipsSilence && silentInputs >= limiter.lookahead && isPositiveSilence (left, numSamples)
            && isPositiveSilence (right, numSamples))
        {
            // Silence in (g is finite and not negative, so the scaled inputs are +0 too), silence
            // held: +0 out, and the scope shows nothing but +0 once it has been filled with it.
            limiter.advanceThroughSilence (numSamples);
            if (silentScope < scopeSize)
                for (int i = 0; i < numSamples; ++i)
                    scopeBuffer[(size_t) ((writePos + i) & (scopeSize - 1))].store (0.0f, std::memory_order_relaxed);
            silentInputs = countUp (silentInputs, numSamples);
            silentScope = countUp (silentScope, numSamples);
            scopeWritePos.store ((writePos + numSamples) & (scopeSize - 1), std::memory_order_relaxed);
            publishPeak (meterPeak, 0.0f);
            return true;
        }

        // Every scaled input finite and within the threshold (the comparison also fails for an
        // infinity or a NaN), so every requirement is 1.
        // Hearing the peaks between the samples, the limiter rests only 3 dB below the threshold:
        // a band-limited waveform's crest rarely lies further above its samples.
        const float bound = limiter.usesTruePeaks() ? 0.7071f * PeakLimiter::threshold : PeakLimiter::threshold;
        bool within = true;
        for (int i = 0; i < numSamples; ++i)
            within &= (std::abs (g * left[i]) <= bound) & (std::abs (g * right[i]) <= bound);
        if (! within)
            return false;

        // How many scaled inputs at the end of the block are +0 (g is finite and not negative).
        int trailingSilence = 0;
        while (trailingSilence < numSamples
               && (bitsOf (g * left[numSamples - 1 - trailingSilence]) | bitsOf (g * right[numSamples - 1 - trailingSilence])) == 0)
            ++trailingSilence;

        // The delayed inputs were all within the threshold too (the window says so), so the outputs
        // stay below the clipper's knee and pass it unchanged.
        limiter.processAtUnity (left, right, numSamples, g);
        float blockPeak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            const float yL = left[i], yR = right[i];
            blockPeak = std::max (blockPeak, std::max (std::abs (yL), std::abs (yR)));
            scopeBuffer[(size_t) ((writePos + i) & (scopeSize - 1))].store ((yL + yR) * 0.5f, std::memory_order_relaxed);
        }
        int trailingScope = 0;
        while (trailingScope < numSamples
               && bitsOf (scopeBuffer[(size_t) ((writePos + numSamples - 1 - trailingScope) & (scopeSize - 1))].load (std::memory_order_relaxed)) == 0)
            ++trailingScope;

        silentInputs = trailingSilence == numSamples ? countUp (silentInputs, numSamples) : trailingSilence;
        silentScope = trailingScope == numSamples ? countUp (silentScope, numSamples) : trailingScope;
        scopeWritePos.store ((writePos + numSamples) & (scopeSize - 1), std::memory_order_relaxed);
        publishPeak (meterPeak, blockPeak);
        return true;
    }

    bool usePlainForms = false;
    bool skipsSilence = true;
    int silentInputs = 0;   // how many of the latest scaled inputs were +0
    int silentScope = 0;    // how many of the latest scope values were +0
};
