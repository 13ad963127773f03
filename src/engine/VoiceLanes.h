#pragma once

#include <cstdint>

// The eight voices side by side, one lane each (structure of arrays), for the engine's fast form:
// what each voice hands to the vectorised work of a sample and what it gets back. Lanes of voices
// that do not sound are skipped where a whole group of lanes is silent and masked where it is not.
struct VoiceLanes
{
    static constexpr int count = 8;

    alignas (32) float active[count] {};      // 1 for a sounding voice, else 0
    alignas (32) float exponent[count] {};    // cutoff as log2 of hertz, before its clamp
    alignas (32) float coefficient[count] {}; // back: g = tan(pi fc / sr)
    alignas (32) float semitones[count] {};   // gliding pitch relative to A 440
    alignas (32) float hz[count] {};          // back: its frequency
    alignas (32) float input[count] {};       // oscillator mix
    alignas (32) float level[count] {};       // velocity's share of the level
    alignas (32) float envelope[count] {};    // amplitude envelope
    alignas (32) float accentGain[count] {};  // 1 + 0.6 x accent
    alignas (32) float z1[count] {}, z2[count] {}, z3[count] {}, z4[count] {}; // ladder states
    alignas (32) float s1[count] {}, s2[count] {};                             // state-variable states
};

// The vectorised halves of a sample, chosen once for the CPU the instrument runs on. mask has bit i
// set for each lane i that takes part.
struct VoiceKernels
{
    // coefficient = tan(pi x clamp(2^exponent, 15, 0.45 sr) / sr).
    void (*cutoffCoefficients) (VoiceLanes&, uint32_t mask, float sampleRate) noexcept;
    // hz = 440 x 2^(semitones / 12).
    void (*pitches) (VoiceLanes&, uint32_t mask) noexcept;
    // Filters every lane's input in the given mode, advances the lanes' filter states, applies
    // the amplitude and returns the sum over the lanes.
    float (*filterAndSum) (VoiceLanes&, uint32_t mask, int32_t mode, float resonance) noexcept;

    static const VoiceKernels& forThisCpu() noexcept;
    static const VoiceKernels& baseline() noexcept;
};
