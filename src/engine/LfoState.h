#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// What the LFO needs to know for one block: its own controls and the host transport.
struct LfoBlockSettings
{
    int wave = 1;                 // rounded `lfoWave` index; anything outside 0..4 plays Random
    double rateHz = 2.0;          // free-running rate
    bool sync = true;             // locked to the tempo
    double cycleBeats = 1.0;      // cycle length in quarter notes (see LfoState::cycleBeatsFor)
    double tempoBpm = 120.0;      // already clamped to 20..400 by the processor
    double hostPositionBeats = 0.0;
    bool hostPlaying = false;
};

// How far the smoothed LFO moves each destination, formed once per block from the routing switches.
struct LfoRouting
{
    float cutoffDepth = 0.0f;     // octaves per unit of LFO
    float resoDepth = 0.0f;       // resonance per unit of LFO
    float driveDepth = 0.0f;      // drive per unit of the block's mean LFO

    static LfoRouting fromControls (float depth,
                                    bool toCutoff, bool invertCutoff,
                                    bool toReso, bool invertReso,
                                    bool toDrive, bool invertDrive) noexcept
    {
        LfoRouting r;
        if (toCutoff)
            r.cutoffDepth = invertCutoff ? -(3.0f * depth) : 3.0f * depth;
        if (toReso)
            r.resoDepth = invertReso ? -(0.45f * depth) : 0.45f * depth;
        if (toDrive)
            r.driveDepth = invertDrive ? -(depth * 0.5f) : depth * 0.5f;
        return r;
    }

    // The drive offset handed to the distortion: it follows the LFO at block rate only.
    float driveOffset (float blockMean) const noexcept { return blockMean * driveDepth; }
};

// The instrument's single global LFO. It runs at the audio rate, either free or locked to the host
// tempo, and its output is smoothed by a 2 ms one-pole so that square edges, saw resets and random
// steps never click in the cutoff or the resonance.
//
// One stored value, phaseAcc, serves both as the free-running phase (negated) and as the offset
// added to the host position while the tempo lock follows a playing host; that is what lets a
// retriggered cycle stay locked to the tempo from the note onwards.
struct LfoState
{
    enum Wave { sine = 0, triangle, sawUp, sawDown, square, random };

    double phase = 0.0;
    double phaseAcc = 0.0;
    float heldRandom = 0.0f;
    float lfoOut = 0.0f;
    // Set again by the processor once everything else is built; never 0, where xorshift would stick.
    uint32_t randomState = 335015;
    bool retriggerPending = false;

    // Quarter-note beats per cycle for each `lfoDivision` choice.
    static double cycleBeatsFor (int divisionIndex) noexcept
    {
        static constexpr double beats[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25,
                                            2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75 };
        return beats[std::clamp (divisionIndex, 0, 11)];
    }

    void prepare (double newSampleRate, int /*maximumBlockSize*/) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0;
        phaseAcc = 0.0;
        lfoOut = 0.0f;
    }

    void requestRetrigger() noexcept { retriggerPending = true; }

    void beginBlock (const LfoBlockSettings& s) noexcept
    {
        settings = s;
        locked = s.sync && s.hostPlaying;
        beatsPerSample = s.tempoBpm / 60.0 / sampleRate;
        increment = s.sync ? (s.tempoBpm / 60.0 / s.cycleBeats) / sampleRate
                           : s.rateHz / sampleRate;
        smoothing = (float) (1.0 - std::exp (-1.0 / (0.002 * sampleRate)));
        sampleIndex = 0;
        blockSum = 0.0f;
    }

    // Advances one sample and returns the smoothed output.
    float step() noexcept
    {
        const double previousPhase = phase;

        double pos = 0.0;
        if (locked)
            pos = (settings.hostPositionBeats + (double) sampleIndex * beatsPerSample) / settings.cycleBeats;
        else
            phaseAcc = phaseAcc - increment;

        if (retriggerPending)
        {
            phaseAcc = -pos;
            retriggerPending = false;
            drawRandom();
        }

        const double rawPhase = locked ? pos + phaseAcc : -phaseAcc;
        // Free running the raw phase lies in (0, 2), where the floor is 0 or 1: the same result
        // without the library call. Anything else (a locked position, a zero) takes the floor.
        phase = rawPhase > 0.0 && rawPhase < 2.0 ? (rawPhase >= 1.0 ? rawPhase - 1.0 : rawPhase)
                                                 : rawPhase - std::floor (rawPhase);

        if (! locked)
            phaseAcc = -phase;

        // A wrap, or the host jumping back, starts a new random step.
        if (phase < previousPhase)
            drawRandom();

        const float wave = waveValue ((float) phase);
        lfoOut = lfoOut + smoothing * (wave - lfoOut);

        blockSum += lfoOut;
        ++sampleIndex;
        return lfoOut;
    }

    // Exactly `numSteps` calls of step(), with the wave chosen once and the state kept in
    // registers: what a block in which nothing reads the LFO until its end needs.
    void advance (int numSteps) noexcept
    {
        if (numSteps > 0 && retriggerPending)
        {
            step();
            --numSteps;
        }
        switch (settings.wave)
        {
            case sine:     advanceWith<sine> (numSteps); break;
            case triangle: advanceWith<triangle> (numSteps); break;
            case sawUp:    advanceWith<sawUp> (numSteps); break;
            case sawDown:  advanceWith<sawDown> (numSteps); break;
            case square:   advanceWith<square> (numSteps); break;
            default:       advanceWith<random> (numSteps); break;
        }
    }

    // Mean of the smoothed output over the samples stepped since beginBlock; 0 for an empty block.
    float blockMean() const noexcept
    {
        return sampleIndex > 0 ? blockSum / (float) sampleIndex : 0.0f;
    }

    float waveValue (float p) const noexcept
    {
        switch (settings.wave)
        {
            case sine:     return waveOf<sine> (p);
            case triangle: return waveOf<triangle> (p);
            case sawUp:    return waveOf<sawUp> (p);
            case sawDown:  return waveOf<sawDown> (p);
            case square:   return waveOf<square> (p);
            default:       return waveOf<random> (p);
        }
    }

    // The same float the framework's constant is, so that the sine is bit for bit what it was.
    static constexpr float twoPi = static_cast<float> (2 * 3.141592653589793238L);

    template <int W>
    float waveOf (float p) const noexcept
    {
        if constexpr (W == sine)
            return std::sin (twoPi * p);
        else if constexpr (W == triangle)
            return p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
        else if constexpr (W == sawUp)
            return 2.0f * p - 1.0f;
        else if constexpr (W == sawDown)
            return 1.0f - 2.0f * p;
        else if constexpr (W == square)
            return p < 0.5f ? 1.0f : -1.0f;
        else
            return heldRandom;
    }

    // xorshift32; the signed reading of the state spans -1..1.
    void drawRandom() noexcept
    {
        uint32_t x = randomState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        randomState = x;
        heldRandom = (float) (int32_t) x * (1.0f / 2147483648.0f);
    }

private:
    // step() without a pending retrigger, `count` times over.
    template <int W>
    void advanceWith (int count) noexcept
    {
        double ph = phase, acc = phaseAcc;
        float out = lfoOut, sum = blockSum;
        int index = sampleIndex;
        for (int i = 0; i < count; ++i)
        {
            const double previousPhase = ph;
            double pos = 0.0;
            if (locked)
                pos = (settings.hostPositionBeats + (double) index * beatsPerSample) / settings.cycleBeats;
            else
                acc = acc - increment;
            const double rawPhase = locked ? pos + acc : -acc;
            ph = rawPhase > 0.0 && rawPhase < 2.0 ? (rawPhase >= 1.0 ? rawPhase - 1.0 : rawPhase)
                                                  : rawPhase - std::floor (rawPhase);
            if (! locked)
                acc = -ph;
            if (ph < previousPhase)
                drawRandom();
            const float wave = waveOf<W> ((float) ph);
            out = out + smoothing * (wave - out);
            sum += out;
            ++index;
        }
        phase = ph;
        phaseAcc = acc;
        lfoOut = out;
        blockSum = sum;
        sampleIndex = index;
    }

    double sampleRate = 48000.0;
    LfoBlockSettings settings;
    bool locked = false;
    double beatsPerSample = 0.0;
    double increment = 0.0;
    float smoothing = 0.0f;
    int sampleIndex = 0;
    float blockSum = 0.0f;
};
