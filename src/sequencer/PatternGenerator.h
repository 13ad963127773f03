#pragma once

#include "sequencer/Pattern.h"

#include <algorithm>
#include <array>
#include <cstdint>

enum class ScaleKind : int32_t
{
    chromatic = 0,
    minor,
    major,
    dorian,
    phrygian,
    harmonicMinor,
    minorPentatonic
};

inline constexpr int32_t numScaleKinds = 7;

// The pitch classes of a scale as a 12-bit mask, bit n set when n semitones above the root belong.
inline uint32_t scaleMask (ScaleKind scale) noexcept
{
    auto mask = [] (std::initializer_list<int> degrees) {
        uint32_t m = 0;
        for (int d : degrees)
            m |= 1u << d;
        return m;
    };
    switch (scale)
    {
        case ScaleKind::chromatic: return 0xfffu;
        case ScaleKind::major: return mask ({ 0, 2, 4, 5, 7, 9, 11 });
        case ScaleKind::dorian: return mask ({ 0, 2, 3, 5, 7, 9, 10 });
        case ScaleKind::phrygian: return mask ({ 0, 1, 3, 5, 7, 8, 10 });
        case ScaleKind::harmonicMinor: return mask ({ 0, 2, 3, 5, 7, 8, 11 });
        case ScaleKind::minorPentatonic: return mask ({ 0, 3, 5, 7, 10 });
        case ScaleKind::minor: break;
    }
    return mask ({ 0, 2, 3, 5, 7, 8, 10 });
}

inline bool inScale (ScaleKind scale, int32_t semitone) noexcept
{
    return ((scaleMask (scale) >> (((semitone % 12) + 12) % 12)) & 1u) != 0;
}

struct GeneratorSettings
{
    ScaleKind scale = ScaleKind::minor;
    int32_t rootNote = Pattern::defaultRootNote;
    int32_t length = Pattern::defaultSteps;
    float density = 0.75f;           // share of steps that play a note
    float accentProbability = 0.25f; // of a note step
    float slideProbability = 0.2f;   // of a note step
    float octaveSpread = 0.3f;       // share of note steps moved an octave up or down
    uint32_t seed = 1;
};

// A small counter-based generator (SplitMix64): the same seed gives the same numbers on every
// platform and compiler, which the standard library's distributions do not promise.
struct PatternRandom
{
    uint64_t state;

    explicit PatternRandom (uint64_t seed) noexcept : state (seed) {}

    uint64_t next() noexcept
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double unit() noexcept { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }

    int32_t below (int32_t n) noexcept { return static_cast<int32_t> (next() % static_cast<uint64_t> (std::max (n, 1))); }

    bool chance (float probability) noexcept { return unit() < static_cast<double> (probability); }
};

// Writes and edits acid lines within a scale. Every function is deterministic: the same pattern,
// settings and seed always give the same result.
namespace PatternGenerator
{
    inline int32_t randomScaleSemitone (ScaleKind scale, PatternRandom& rng) noexcept
    {
        // The root and its octave come up more often than other degrees, as in most acid lines.
        if (rng.chance (0.3f))
            return rng.chance (0.75f) ? 0 : 12;
        std::array<int32_t, 13> degrees {};
        int32_t count = 0;
        for (int32_t s = 1; s <= 11; ++s)
            if (inScale (scale, s))
                degrees[static_cast<size_t> (count++)] = s;
        if (count == 0)
            return 0;
        return degrees[static_cast<size_t> (rng.below (count))];
    }

    inline void randomNoteStep (PatternStep& step, const GeneratorSettings& g, PatternRandom& rng) noexcept
    {
        step.gate = StepGate::note;
        step.semitone = randomScaleSemitone (g.scale, rng);
        step.octave = rng.chance (g.octaveSpread) ? (rng.chance (0.65f) ? 1 : -1) : 0;
        step.accent = rng.chance (g.accentProbability);
        step.slide = rng.chance (g.slideProbability);
    }

    inline Pattern generate (const GeneratorSettings& g)
    {
        Pattern p;
        p.length = std::clamp (g.length, 1, Pattern::maxSteps);
        p.rootNote = std::clamp (g.rootNote, Pattern::minRootNote, Pattern::maxRootNote);
        PatternRandom rng (g.seed);

        for (int32_t i = 0; i < p.length; ++i)
        {
            PatternStep& step = p.steps[static_cast<size_t> (i)];
            step = PatternStep {};
            // The first step always plays, so every pattern starts on its downbeat.
            if (i == 0 || rng.chance (g.density))
                randomNoteStep (step, g, rng);
            else
                step.gate = (p.steps[static_cast<size_t> (i - 1)].gate != StepGate::rest && rng.chance (0.35f))
                                ? StepGate::tie
                                : StepGate::rest;
        }
        for (int32_t i = p.length; i < Pattern::maxSteps; ++i)
            p.steps[static_cast<size_t> (i)] = PatternStep { 0, 0, StepGate::rest, false, false };
        return p;
    }

    // Rewrites a few steps (at least one) and leaves the rest as they were.
    inline Pattern mutate (const Pattern& source, const GeneratorSettings& g, uint32_t seed, int32_t stepsToChange = 3)
    {
        Pattern p = source;
        PatternRandom rng (seed ^ 0x5bd1e995u);
        const int32_t changes = std::clamp (stepsToChange, 1, p.length);
        for (int32_t c = 0; c < changes; ++c)
        {
            PatternStep& step = p.steps[static_cast<size_t> (rng.below (p.length))];
            if (step.gate == StepGate::note && rng.chance (0.3f))
                step.gate = StepGate::rest;
            else
                randomNoteStep (step, g, rng);
        }
        return p;
    }

    // Rotates the steps by one (left: the second step becomes the first).
    inline Pattern shifted (const Pattern& source, bool left)
    {
        Pattern p = source;
        const auto first = p.steps.begin();
        const auto end = first + p.length;
        if (left)
            std::rotate (first, first + 1, end);
        else
            std::rotate (first, end - 1, end);
        return p;
    }

    // Moves the whole line by semitones through its root, as far as the root's range allows.
    inline Pattern transposed (const Pattern& source, int32_t semitones)
    {
        Pattern p = source;
        p.rootNote = std::clamp (p.rootNote + semitones, Pattern::minRootNote, Pattern::maxRootNote);
        return p;
    }

    // Every step a rest; length, rate, swing, gate and root stay.
    inline Pattern cleared (const Pattern& source)
    {
        Pattern p = source;
        for (auto& s : p.steps)
            s = PatternStep { 0, 0, StepGate::rest, false, false };
        return p;
    }
} // namespace PatternGenerator
