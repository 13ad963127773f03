#pragma once

#include <cstdint>

// Settings every voice reads by const reference while it renders. The processor rewrites the
// whole structure at the start of each block; cutoffLog2 and filterResonance change every sample
// (smoothers plus LFO), the bend and wheel fields whenever their MIDI messages arrive.
struct VoiceParams
{
    int32_t squareWave = 0;          // 1: square main oscillator, 0: saw
    float pitchOffset = 0.0f;        // semitones: octave, tune and fine together
    float cutoffLog2 = 8.714246f;    // base cutoff as log2 of hertz (about 420 Hz)
    float filterResonance = 0.65f;   // 0..1
    float envOctaves = 3.3f;         // filter envelope depth in octaves
    float keyTrackAmount = 0.3f;
    float accentAmount = 0.5f;
    int32_t filterModeIndex = 0;     // 0 LP 24, 1 LP 18, 2 LP 12, 3 BP, 4 HP

    float filterAttack = 0.001f;
    float filterDecay = 0.25f;
    float filterSustain = 0.0f;
    float filterRelease = 0.15f;
    float ampAttack = 0.001f;
    float ampDecay = 0.6f;
    float ampSustain = 1.0f;
    float ampRelease = 0.025f;

    float velocityToLevel = 0.2f;
    float glideSeconds = 0.06f;
    float bendSemitones = 0.0f;
    float wheelOctaves = 0.0f;

    int32_t subWaveIndex = 0;        // 0 Square, 1 Sine, 2 Triangle, 3 Saw, 4 Pulse 25%
    float subRatio = 0.5f;           // 0.5 one octave down, 0.25 two octaves down
    float subGain = 0.0f;
    float subFmDepth = 0.0f;
    float subFmEnvAmount = 0.0f;

    float bendPosition = 0.0f;       // last pitch-bend position, -1..1
    float wheelPosition = 0.0f;      // last modulation-wheel position, 0..1
};
