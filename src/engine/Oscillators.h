#pragma once

#include "engine/VoiceParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The voice's sound sources: a band-limited saw/square main oscillator and a sub-oscillator one or
// two octaves below it, which is mixed under the main oscillator and can also modulate its
// frequency. Phases are kept in double precision so that low notes stay in tune over long holds;
// waveform values and band-limiting residuals are single precision.

// Two-point polynomial residual of a unit step (times two) placed at phase 0, for phase t and
// phase increment dt per sample.
inline float polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

// Band-limited pulse, high while t < width, with its mean removed so that every width sits
// around zero.
inline float pulseWave (float t, float dt, float width) noexcept
{
    return polyBlep (t, dt) + (t < width ? 1.0f : -1.0f)
           - polyBlep (std::fmod (1.0f - width + t, 1.0f), dt)
           - (2.0f * width - 1.0f);
}

// Per-sample phase step as the oscillators use it: never backwards, never above 0.45 cycles per
// sample (beyond that a two-sample correction can no longer sit between edges). A non-finite step
// stops the oscillator instead of poisoning its phase for good.
inline double limitedIncrement (double increment) noexcept
{
    return increment > 0.0 ? std::min (increment, 0.45) : 0.0;
}

// Saw or 50 % square with two-sample polynomial BLEP. Each call returns the value prepared by the
// previous call plus the part of any step that lands inside this sample period; the part that
// falls after the step is carried into the next sample.
struct MainOscillator
{
    double phase = 0.0;   // 0 <= phase < 1, free-running: notes never reset it
    float pending = 0.0f; // naive value at the current phase plus the correction owed to it

    float process (double increment, bool square) noexcept
    {
        const double dt = limitedIncrement (increment);
        const double p = phase;
        const double e = p + dt;
        float correctionNow = 0.0f;
        float correctionNext = 0.0f;

        if (dt > 0.0 && e >= 1.0)
        {
            // f: the part of this sample period that lies after the wrap.
            const float f = static_cast<float> (std::clamp (1.0 - (1.0 - p) / dt, 0.0, 1.0));
            const float h = square ? 1.0f : -1.0f; // square steps up by 2 at the wrap, saw down by 2
            correctionNow = h * f * f;
            correctionNext = -h * (1.0f - f) * (1.0f - f);
        }

        if (dt > 0.0 && square && p < 0.5 && 0.5 <= e)
        {
            // The square's falling edge in the middle of the cycle.
            const float f = static_cast<float> (std::clamp (1.0 - (0.5 - p) / dt, 0.0, 1.0));
            correctionNow -= f * f;
            correctionNext += (1.0f - f) * (1.0f - f);
        }

        phase = e - std::floor (e);

        const float out = pending + correctionNow;
        const float naive = square ? (phase < 0.5 ? 1.0f : -1.0f)
                                   : 2.0f * static_cast<float> (phase) - 1.0f;
        pending = naive + correctionNext;
        return out;
    }
};

// Sub-oscillator shapes, in the order of the "Sub Wave" choices.
enum SubWave : int32_t
{
    subSquare = 0,
    subSine = 1,
    subTriangle = 2,
    subSaw = 3,
    subPulse25 = 4
};

struct SubOscillator
{
    // One sample of the sub: its raw shape value w (what modulates the main oscillator) and the
    // level factor A that brings every shape to the same RMS level, 1/sqrt(3).
    struct Output
    {
        float w = 0.0f;
        float A = 0.0f;
    };

    double phase = 0.0;     // 0 <= phase < 1
    bool lockPhase = false; // re-align to the main oscillator on the next call

    // ratio is the sub's frequency ratio to the main oscillator (0.5 or 0.25); increment already
    // contains it. mainPhase is the main oscillator's phase before this sample's advance.
    // The phase lock a note from silence asks for, taken at the sub's next sample.
    void takeLock (double mainPhase, double ratio) noexcept
    {
        if (lockPhase)
        {
            const double locked = ratio * mainPhase;
            phase = locked - std::floor (locked);
            lockPhase = false;
        }
    }

    // The two shapes without jumps, at phase v.
    static Output sine (float v) noexcept { return { std::sin (6.2831855f * v), 0.8165f }; }
    static Output triangle (float v) noexcept
    {
        return { v < 0.25f ? 4.0f * v : (v < 0.75f ? 2.0f - 4.0f * v : 4.0f * v - 4.0f), 1.0f };
    }

    Output process (double increment, int32_t shape, double mainPhase, double ratio) noexcept
    {
        takeLock (mainPhase, ratio);

        const double dt = limitedIncrement (increment);
        const float v = static_cast<float> (phase);
        const float dtf = static_cast<float> (dt);

        Output out;
        switch (shape)
        {
            case subSine:
                out = sine (v);
                break;
            case subTriangle:
                out = triangle (v);
                break;
            case subSaw:
                out = { 2.0f * v - 1.0f - polyBlep (v, dtf), 1.0f };
                break;
            case subPulse25:
                // +1.5 / -0.5 once its mean is gone; scaled to the square's RMS.
                out = { pulseWave (v, dtf, 0.25f) / 1.5f, 1.0f };
                break;
            case subSquare:
            default:
                out = { pulseWave (v, dtf, 0.5f), 0.5774f };
                break;
        }

        const double next = phase + dt;
        phase = next - std::floor (next);
        return out;
    }

    // The phase work of process() alone, for samples whose shape value nobody hears: same lock,
    // same step, so the sub continues exactly as if it had been computed.
    void advance (double increment, double mainPhase, double ratio) noexcept
    {
        takeLock (mainPhase, ratio);
        const double next = phase + limitedIncrement (increment);
        phase = next - std::floor (next);
    }
};

// One sample of a voice's oscillator section: the sub runs at its ratio of the note, its raw
// value frequency-modulates the main oscillator (linear FM, depth optionally following the filter
// envelope fenv), and is mixed under it at its normalised level. base is the note's phase
// increment per sample (hz / sample rate). Returns the filter input.
inline float oscillatorMix (MainOscillator& mainOsc, SubOscillator& subOsc, double base, float fenv,
                            const VoiceParams& p) noexcept
{
    const double ratio = static_cast<double> (p.subRatio);
    const float fmDepth = p.subFmDepth * (p.subFmEnvAmount * fenv + (1.0f - p.subFmEnvAmount));

    if (p.subGain == 0.0f && fmDepth == 0.0f)
    {
        // A silent sub that modulates nothing: its value would only add a zero to the main
        // oscillator (which is never -0) and scale its increment by exactly 1.
        subOsc.advance (ratio * base, mainOsc.phase, ratio);
        return mainOsc.process (base, p.squareWave != 0);
    }

    const SubOscillator::Output sub = subOsc.process (ratio * base, p.subWaveIndex, mainOsc.phase, ratio);
    const float mainOut = mainOsc.process (static_cast<double> (1.0f + fmDepth * sub.w) * base, p.squareWave != 0);
    return mainOut + sub.A * sub.w * p.subGain;
}
