#pragma once

#include "engine/OscillatorQuality.h"
#include "fx/DesignedHalfBand.h"
#include "fx/HalfBandOversampler.h"
#include "fx/ShaperKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The distortion's controls for one block, as read from the parameters.
struct DistortionSettings
{
    int mode = 0;               // rounded `distMode` index (clamped here to 0..7)
    float drive = 0.4f;         // `distDrive`
    float driveOffset = 0.0f;   // the LFO's block-rate drive offset
    float tone = 0.75f;         // `distTone`
    float mix = 1.0f;           // `distMix`
};

// First effect after the voices: seven characters of waveshaping run at twice the host rate, each
// followed by a 12 Hz DC blocker, a tone low-pass and a dry/wet mix. A per-mode compensation table
// keeps the loudness roughly level across the drive range, so drive changes the character rather
// than the volume.
class DistortionStage
{
public:
    enum Mode { off = 0, overdrive, tube, fuzz, hardClip, foldback, rectify, crush, numModes };
    static constexpr int driveSteps = 33;
    // Below this (about −700 dBFS) the fast form ends the DC blocker's and the tone's tails in
    // silence, a little before they would reach the smallest float and be flushed.
    static constexpr float tailFloor = 1.0e-35f;

    struct ChannelState
    {
        float dcPrevIn = 0.0f;
        float dcOut = 0.0f;
        float toneState = 0.0f;
        float crushHeld = 0.0f;
        float crushCount = 0.0f;
    };

    // Everything the shaper derives from one smoothed drive value; both channels share it.
    struct DriveControls
    {
        float inputGain = 1.0f;     // 10^(36 × drive / 20)
        float compensation = 1.0f;  // interpolated from the table
        float crushScale = 65536.0f; // 2^bits
        float holdPeriod = 1.0f;    // Crush hold, in oversampled samples
    };

    DistortionStage();
    ~DistortionStage();

    void prepare (double sampleRate, int maximumBlockSize);
    void process (float* left, float* right, int numSamples, const DistortionSettings& settings) noexcept;

    // The same result as process() when both channels carry the same signal (the voices' mono sum
    // always does): the left channel alone goes through the shaper and the result is copied right.
    // Each channel is processed independently, so this is bit for bit what process() gives, at
    // half the cost. Use one or the other from a reset on: this one leaves the right channel's
    // filter and records behind.
    void processIdenticalChannels (float* left, float* right, int numSamples,
                                   const DistortionSettings& settings) noexcept;

    // Clears the oversampler's filters and the per-channel states (mode change, recovery from a
    // non-finite sample). The smoothers keep their ramps.
    void reset() noexcept;

    // The plain form runs JUCE's oversampler and the C library's tanh, exp, sin and powers of ten,
    // exactly as the stage is described; the fast form (the default) runs the same oversampling
    // filters bit for bit, the shapes in vector form and the DC blocker and tone two samples a step,
    // which round differently (by about 1e-6 at most on the factory sounds), and ends their tails
    // in silence once they are below 1e-35. Choose before prepare.
    void setUsePlainForms (bool plain) noexcept { usePlainForms = plain; }

    // While the input is exact silence and every state has come to rest (oversampler filters, DC
    // blocker, tone), the fast form leaves the block as it is and only moves the smoothers and the
    // Crush counter on, exactly as processing would. On by default; off for comparisons.
    void setSkipsSilence (bool skip) noexcept { skipsSilence = skip; }

    // High runs the shapes with corners (Fuzz, Hard Clip, Foldback, Rectify) at four times the host
    // rate, between a steep half-band at the host rate and a short one above it, so that what they
    // make above the host's band stays out of it (Hard Clip through its antiderivative as well).
    // Overdrive's and Tube's tanh curves fall off fast enough for twice the rate (their factory
    // sounds measure the same at both), and Crush's sample-and-hold steps are its sound: those three
    // stay as Standard has them. A change while the stage sounds crossfades between the two forms
    // over a few milliseconds; at rest it takes effect at once.
    void setQuality (OscillatorQuality q) noexcept { wantsHigh = q == OscillatorQuality::high; }
    static bool runsFourTimesInHigh (int mode) noexcept
    {
        return mode == fuzz || mode == hardClip || mode == foldback || mode == rectify;
    }

    // Whether the fast form's filters and channel records have come to rest on exact zeros (the DC
    // blocker's last input may be what the shape makes of silence).
    bool isAtRest() const noexcept;

    // The mode shapes, in any precision (the compensation table is built in double, the audio in float).
    template <typename T>
    static T shape (int mode, T e) noexcept
    {
        switch (mode)
        {
            case overdrive: return std::tanh (e);
            case tube:      return e >= T (0) ? std::tanh (e) : T (0.6) * std::tanh (e / T (0.6));
            case fuzz:      return e > T (0) ? T (1) - std::exp (T (-2.5) * std::abs (e))
                                 : (e < T (0) ? -(T (1) - std::exp (T (-2.5) * std::abs (e))) : T (0));
            case hardClip:  return std::clamp (e, T (-1), T (1));
            case foldback:  return std::sin (T (1.5) * e);
            case rectify:   return std::abs (std::tanh (e)) * T (1.6) - T (0.6);
            default:        return e;
        }
    }

    DriveControls controlsFor (int mode, float drive) const noexcept;

    // Sample-and-hold bit reduction; applies neither drive gain nor compensation.
    static float crushSample (ChannelState& ch, float x, const DriveControls& c) noexcept
    {
        ch.crushCount = ch.crushCount + 1.0f;
        if (ch.crushCount >= c.holdPeriod)
        {
            ch.crushCount = ch.crushCount - c.holdPeriod;
            ch.crushHeld = std::round (c.crushScale * std::clamp (x, -1.0f, 1.0f)) / c.crushScale;
        }
        return ch.crushHeld;
    }

    // Output gain per mode and drive step, rebuilt by prepare; the same at every sample rate.
    float levelCompensation[numModes][driveSteps] {};

    ChannelState channel[2];
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother, mixSmoother;
    double baseRate = 48000.0;
    double osRate = 96000.0;
    float dcCoef = 0.0f;
    int currentMode = -1;

private:
    void buildCompensationTable() noexcept;
    template <int Channels>
    void processChannels (float* const* channels, int numSamples, const DistortionSettings& settings) noexcept;
    template <int Channels>
    void processChunk (float* const* channels, int numSamples, int mode, float toneCoef) noexcept;
    template <int Channels>
    void processChunkFast (float* const* channels, int numSamples, int mode, float toneCoef) noexcept;
    template <int Channels, int Factor>
    void processChunkHigh (float* const* channels, int numSamples, int mode, float toneHz) noexcept;
    template <int Channels>
    void processChunkForms (float* const* channels, int numSamples, int mode, float toneCoef, float toneHz) noexcept;
    void resetHigh() noexcept;
    bool highAtRest (int channel) const noexcept;
    template <int Channels>
    bool restsThroughSilence (float* const* channels, int numSamples, int mode) noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    HalfBandOversampler fastOversampler;
    const ShaperKernels* kernels = nullptr;
    // Per oversampled sample of a chunk: drive gain, compensation, mix, the shaped signal.
    std::vector<float> gainScratch, compScratch, mixScratch, shapedScratch[2];
    int maxChunk = 1;

    // The High form: its filters, its own DC blocker and tone at four times the rate, and its
    // scratch (twice and four times the chunk; the input kept for a crossfade).
    // The section counts of the designs prepare asks for (see there).
    using OuterHalfBand = DesignedHalfBand<7, 6>;
    using InnerHalfBand = DesignedHalfBand<2, 2>;
    OuterHalfBand outerHalfBand;
    InnerHalfBand innerHalfBand;
    OuterHalfBand::State outerUp[2], outerDown[2];
    InnerHalfBand::State innerUp[2], innerDown[2];
    ChannelState highChannel[2];
    double highClipPrevious[2] {}; // the hard clip's last driven input, for its antiderivative
    std::vector<float> fourTimesScratch[2], highGain, highComp, highMix, highShaped, fadeInput[2];
    double highRate = 192000.0;
    float highDcCoef = 0.0f;
    bool highReady = false;
    bool wantsHigh = false;
    bool highForm = false;     // the form the stage runs (the one it fades to while fading)
    int fadeLength = 1, fadeRemaining = 0;

    bool usePlainForms = false;
    bool useFastForms = false;
    bool skipsSilence = true;

    JUCE_DECLARE_NON_COPYABLE (DistortionStage)
};
