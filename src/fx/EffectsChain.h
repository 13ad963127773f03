#pragma once

#include "fx/DistortionStage.h"
#include "fx/OutputStage.h"
#include "fx/StereoDelay.h"
#include "fx/TiltEqualiser.h"

#include <atomic>

// The controls of every effect for one block, as read from the parameters.
struct EffectsSettings
{
    DistortionSettings distortion;
    TiltSettings tilt;
    DelaySettings delay;
    float outputDb = 0.0f; // `output`
};

// What follows the voices: distortion, tilt, delay and the output stage, in that order. The voices'
// sum reaches it identically on both channels, so the distortion and the tilt work on the left
// channel alone and copy it right (bit for bit what two channels would give, at half the cost);
// the delay's ping-pong is where the channels part.
class EffectsChain
{
public:
    void prepare (double sampleRate, int maximumBlockSize, float outputDb)
    {
        distortion.prepare (sampleRate, maximumBlockSize);
        tiltEqualiser.prepare (sampleRate, maximumBlockSize);
        delay.prepare (sampleRate, maximumBlockSize);
        outputStage.prepare (sampleRate, maximumBlockSize, outputDb);
    }

    // Samples of latency the output stage's limiter adds; the host is told it.
    int lookahead() const noexcept { return outputStage.lookahead(); }

    // Processes the block in place and publishes the meter peak and the scope. Returns true when a
    // non-finite sample reached the output stage: it has been replaced by silence, the distortion,
    // the tilt and the delay start again from rest, and the caller must silence what feeds the
    // chain (they have all run for this block, so doing it now sounds the same as doing it at that
    // sample). The smoothers and the limiter carry on.
    bool process (float* left, float* right, int numSamples, const EffectsSettings& settings,
                  std::atomic<float>& meterPeak, OutputStage::ScopeRing& scopeBuffer,
                  std::atomic<int>& scopeWritePos) noexcept
    {
        distortion.processIdenticalChannels (left, right, numSamples, settings.distortion);
        tiltEqualiser.processIdenticalChannels (left, right, numSamples, settings.tilt);
        delay.process (left, right, numSamples, settings.delay);
        if (! outputStage.process (left, right, numSamples, settings.outputDb, meterPeak, scopeBuffer, scopeWritePos))
            return false;

        distortion.reset();
        tiltEqualiser.clear();
        delay.clear();
        return true;
    }

    // The quality the distortion and the limiter run in: in High the distortion's hardest modes
    // run at four times the rate and the limiter reads the crests between samples. Audio thread,
    // at the start of a block.
    void setQuality (OscillatorQuality quality) noexcept
    {
        distortion.setQuality (quality);
        outputStage.setQuality (quality);
    }

    // The plain forms of every stage, exactly as described, for reference; the fast forms (the
    // default) round differently within the tested bound. Choose before prepare.
    void setUsePlainForms (bool plain) noexcept
    {
        distortion.setUsePlainForms (plain);
        tiltEqualiser.setUsePlainForms (plain);
        delay.setUsePlainForms (plain);
        outputStage.setUsePlainForms (plain);
    }

    // Silence costs nothing: each stage that has come to rest passes exact silence untouched,
    // moving only its smoothers on. On by default; off only to prove that it changes nothing.
    void setSkipsSilence (bool skip) noexcept
    {
        distortion.setSkipsSilence (skip);
        tiltEqualiser.setSkipsSilence (skip);
        delay.setSkipsSilence (skip);
        outputStage.setSkipsSilence (skip);
    }

private:
    DistortionStage distortion;
    TiltEqualiser tiltEqualiser;
    StereoDelay delay;
    OutputStage outputStage;
};
