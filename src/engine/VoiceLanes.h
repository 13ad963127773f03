#pragma once

#include "engine/StepKernel.h"
#include "engine/OversampledVoiceFilter.h"

#include <cstdint>

// The voices side by side for the engine's fast form, in structure-of-arrays form: a chunk of
// samples at a time, each quantity stored sample-major with one lane per voice (entry
// j x laneCount + lane), so that the vector work runs over whole chunks and the filters over all
// sounding voices at once. Lanes of voices that are silent are masked, and skipped where a whole
// group of lanes is silent.
struct VoiceLanes
{
    static constexpr int maxLanes = 8;
    static constexpr int chunk = 64;
    static constexpr int padding = 8; // a batch may read past the last lane of the last sample
    static constexpr int entries = chunk * maxLanes + padding;

    alignas (32) float exponent[entries] {};    // cutoff as log2 of hertz, before its clamp
    alignas (32) float coefficient[entries] {}; // g = tan(pi fc / sr)
    alignas (32) float semitones[entries] {};   // pitch relative to A 440 where it changes
    alignas (32) float input[entries] {};       // oscillator mix
    alignas (32) float envelope[entries] {};    // amplitude envelope
    alignas (32) float accentGain[entries] {};  // 1 + 0.6 x accent
    alignas (32) float filterEnvelope[entries] {};
    alignas (32) float pitchChanged[entries] {}; // 1 where the pitch increment must be worked out anew

    // Per lane, for the whole chunk.
    alignas (32) float level[maxLanes] {};       // velocity's share of the level
    alignas (32) float activeUntil[maxLanes] {}; // the lane sounds for samples j < activeUntil
    alignas (32) float z1[maxLanes] {}, z2[maxLanes] {}, z3[maxLanes] {}, z4[maxLanes] {}; // ladder
    alignas (32) float s1[maxLanes] {}, s2[maxLanes] {}; // state-variable filter

    // The High quality's filter states (OversampledVoiceFilter), per lane.
    struct HighFilter
    {
        alignas (32) float up[oversampled_filter::sections][maxLanes] {};
        alignas (32) float down[oversampled_filter::sections][maxLanes] {};
        alignas (32) float delay[maxLanes] {};
        alignas (32) float z1[maxLanes] {}, z2[maxLanes] {}, z3[maxLanes] {}, z4[maxLanes] {};
        alignas (32) float s1[maxLanes] {}, s2[maxLanes] {};
        alignas (32) float dc[maxLanes] {}, dc2[maxLanes] {};
    } high;

    // The voices' control state, for the control pass over lanes (Poly): envelopes (stage as
    // 0..3), glide, accent and its sweep, the key-tracking share of the cutoff and the last pitch.
    struct Control
    {
        alignas (32) float filterLevel[maxLanes] {}, filterStage[maxLanes] {}, filterAttack[maxLanes] {};
        alignas (32) float filterDecay[maxLanes] {}, filterRelease[maxLanes] {}, filterSustain[maxLanes] {};
        alignas (32) float ampLevel[maxLanes] {}, ampStage[maxLanes] {}, ampAttack[maxLanes] {};
        alignas (32) float ampDecay[maxLanes] {}, ampRelease[maxLanes] {}, ampSustain[maxLanes] {};
        alignas (32) float pitch[maxLanes] {}, target[maxLanes] {}, glideDistance[maxLanes] {};
        alignas (32) float glideCoefficient[maxLanes] {}, glideOn[maxLanes] {};
        alignas (32) float accent[maxLanes] {}, accentCoefficient[maxLanes] {}, accentTarget[maxLanes] {};
        alignas (32) float sweep[maxLanes] {}, sweepRise[maxLanes] {}, sweepFall[maxLanes] {}, accented[maxLanes] {};
        alignas (32) float keyTrack[maxLanes] {}, semitonesSeen[maxLanes] {};
    } control;

    // The oscillators' phases for the phase pass over lanes (Poly, silent sub): per entry the
    // increment in, and back whether the cycle wraps or the square's middle edge falls inside the
    // sample (1 or 0), the part of the sample period after it, and the new phase.
    struct Phases
    {
        alignas (32) double increment[entries] {};
        alignas (32) double wraps[entries] {}, wrapFraction[entries] {};
        alignas (32) double edges[entries] {}, edgeFraction[entries] {};
        alignas (32) double phase[entries] {};
        alignas (32) double mainPhase[maxLanes] {}, subPhase[maxLanes] {}, activeUntil[maxLanes] {};
    } phases;

    // What the control pass takes from the settings.
    struct Settings
    {
        float pitchOffset, bendSemitones, envOctaves, accentAmount, wheelOctaves;
    };
};

// The vectorised parts of a chunk, chosen once for the CPU the instrument runs on.
struct VoiceKernels
{
    // coefficient[i] = tan(pi x clamp(2^exponent[i], 15, 0.45 sr) / sr) for i < count.
    void (*cutoffCoefficients) (const float* exponent, float* coefficient, int count, float sampleRate) noexcept;
    // The control pass for numSamples samples of laneCount lanes (4 or 8), exactly as each voice
    // computes it: glide, both envelopes, accent, sweep, the pitch in semitones where it changes,
    // and the cutoff exponent (cutoffLog2 per sample). Lanes whose amplitude envelope is idle at a
    // sample stay as they are from then on; activeUntil says how many samples each lane sounds.
    void (*controlLanes) (VoiceLanes&, int laneCount, int numSamples, const float* cutoffLog2,
                          const VoiceLanes::Settings&) noexcept;
    // The phase pass for numSamples samples of laneCount lanes (4 or 8) while the sub is silent
    // and modulates nothing: the main oscillator's step, wrap and edge tests and the sub's step,
    // exactly as MainOscillator and SubOscillator compute them in double precision. The single-
    // precision rest of each sample stays with the voice (Voice::finishOscillatorSample).
    void (*phaseLanes) (VoiceLanes&, int laneCount, int numSamples, double subRatio, bool square) noexcept;
    // Filters numSamples samples of laneCount lanes (1, 4 or 8) in the given mode with the
    // resonance of each sample, advances the lanes' filter states, applies the amplitude and
    // writes the sum over the lanes.
    void (*filterAndSum) (VoiceLanes&, int laneCount, int numSamples, int32_t mode, const float* resonance,
                          float* out) noexcept;

    // Adds height x the band-limited step's residual for a jump f (0..1) of a sample period before
    // into[0] to into[0 .. StepKernel::taps) (the High quality oscillators).
    void (*addStep) (float* into, float f, float height, const StepKernel& kernel) noexcept;

    // filterAndSum for the High quality: the filters at twice the rate (OversampledVoiceFilter),
    // each lane's DC blocker with the given share, the states in VoiceLanes::high; the
    // coefficients are the plain rate's, as for filterAndSum.
    void (*filterAndSumHigh) (VoiceLanes&, int laneCount, int numSamples, int32_t mode, const float* resonance,
                              float dcShare, float* out) noexcept;

    static const VoiceKernels& forThisCpu() noexcept;
    static const VoiceKernels& baseline() noexcept;
};
