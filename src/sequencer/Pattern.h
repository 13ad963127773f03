#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// One acid line: up to 32 steps, each a note a few semitones above the pattern's root (with an
// octave switch), a rest, or a tie that holds the note before it; accent and slide per step. The
// rate, swing and gate length apply to the whole pattern.

enum class StepGate : int32_t
{
    note = 0,
    rest = 1,
    tie = 2 // holds the sounding note through this step
};

enum class StepRate : int32_t
{
    eighth = 0,
    sixteenth = 1,
    sixteenthTriplet = 2,
    thirtySecond = 3
};

struct PatternStep
{
    static constexpr int32_t maxSemitone = 12;

    int32_t semitone = 0; // 0..12 above the root
    int32_t octave = 0;   // -1, 0 or +1
    StepGate gate = StepGate::note;
    bool accent = false;
    bool slide = false;

    bool operator== (const PatternStep& other) const noexcept
    {
        return semitone == other.semitone && octave == other.octave && gate == other.gate
               && accent == other.accent && slide == other.slide;
    }
    bool operator!= (const PatternStep& other) const noexcept { return ! (*this == other); }
};

struct Pattern
{
    static constexpr int32_t maxSteps = 32;
    static constexpr int32_t defaultSteps = 16;
    static constexpr float minSwing = 0.5f;
    static constexpr float maxSwing = 0.75f;
    static constexpr float minGateLength = 0.05f;
    static constexpr float maxGateLength = 1.0f;
    // The root's range keeps every step (two octaves of switch and an octave of semitones) a
    // valid MIDI note before transposition.
    static constexpr int32_t minRootNote = 12;
    static constexpr int32_t maxRootNote = 103;
    static constexpr int32_t defaultRootNote = 48; // the note the voice's key tracking is centred on

    std::array<PatternStep, maxSteps> steps {};
    int32_t length = defaultSteps;
    StepRate rate = StepRate::sixteenth;
    float swing = 0.5f;      // where the second step of each pair starts, as a fraction of the pair
    float gateLength = 0.5f; // how much of its step a plain note holds
    int32_t rootNote = defaultRootNote;

    Pattern()
    {
        for (auto& s : steps)
            s.gate = StepGate::rest;
    }

    const PatternStep& step (int64_t absoluteStep) const noexcept
    {
        const int64_t n = length;
        const int64_t index = ((absoluteStep % n) + n) % n;
        return steps[static_cast<size_t> (index)];
    }

    // The MIDI note a step plays, before any transposition.
    int32_t noteOf (const PatternStep& s) const noexcept { return rootNote + s.semitone + 12 * s.octave; }

    // Every field within its range: the check that a pattern from outside (a state block, a preset
    // file) must pass before it is used.
    bool isValid() const noexcept
    {
        if (length < 1 || length > maxSteps)
            return false;
        if (! (swing >= minSwing && swing <= maxSwing) || ! (gateLength >= minGateLength && gateLength <= maxGateLength))
            return false;
        if (rootNote < minRootNote || rootNote > maxRootNote)
            return false;
        if (static_cast<int32_t> (rate) < 0 || static_cast<int32_t> (rate) > 3)
            return false;
        return std::all_of (steps.begin(), steps.end(), [] (const PatternStep& s) {
            const auto gate = static_cast<int32_t> (s.gate);
            return s.semitone >= 0 && s.semitone <= PatternStep::maxSemitone && s.octave >= -1 && s.octave <= 1
                   && gate >= 0 && gate <= 2;
        });
    }

    bool operator== (const Pattern& other) const noexcept
    {
        return steps == other.steps && length == other.length && rate == other.rate && swing == other.swing
               && gateLength == other.gateLength && rootNote == other.rootNote;
    }
    bool operator!= (const Pattern& other) const noexcept { return ! (*this == other); }
};

// Length of one step in quarter notes.
inline double stepLengthBeats (StepRate rate) noexcept
{
    switch (rate)
    {
        case StepRate::eighth: return 0.5;
        case StepRate::sixteenthTriplet: return 1.0 / 6.0;
        case StepRate::thirtySecond: return 0.125;
        case StepRate::sixteenth: break;
    }
    return 0.25;
}

// The grid every host position maps onto: steps are numbered from the host's beat 0, in pairs;
// swing moves the second step of each pair later, so a pair's two steps share its length
// swing : (1 - swing).
struct StepGrid
{
    double stepBeats = 0.25;
    double swing = 0.5;

    StepGrid() = default;
    StepGrid (const Pattern& p) noexcept
        : stepBeats (stepLengthBeats (p.rate)), swing (std::clamp (static_cast<double> (p.swing), 0.5, 0.75))
    {
    }

    static int64_t floorDiv2 (int64_t k) noexcept { return k >= 0 ? k / 2 : -((1 - k) / 2); }

    double startOf (int64_t step) const noexcept
    {
        const int64_t pair = floorDiv2 (step);
        const bool second = step - 2 * pair == 1;
        return static_cast<double> (pair) * 2.0 * stepBeats + (second ? 2.0 * swing * stepBeats : 0.0);
    }

    double lengthOf (int64_t step) const noexcept
    {
        const bool second = step - 2 * floorDiv2 (step) == 1;
        return 2.0 * stepBeats * (second ? 1.0 - swing : swing);
    }

    // The first step that starts at or after the given position.
    int64_t firstStepFrom (double beat) const noexcept
    {
        const double pairs = std::floor (beat / (2.0 * stepBeats));
        auto k = static_cast<int64_t> (pairs) * 2;
        while (startOf (k) < beat)
            ++k;
        while (startOf (k - 1) >= beat)
            --k;
        return k;
    }
};
