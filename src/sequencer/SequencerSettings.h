/*
 * Bundles the sequencer's switches, its pattern and the generator's inputs into one value, with a
 * range check and a member-by-member comparison.
 */
#pragma once

#include "sequencer/Pattern.h"
#include "sequencer/PatternGenerator.h"

// Everything the sequencer keeps besides the host parameters: whether it plays, its own run
// switch for hosts that give no transport, the pattern and the generator's last settings.
struct SequencerSettings
{
    bool enabled = false;
    bool running = false;
    Pattern pattern;
    GeneratorSettings generator;

    bool isValid() const noexcept
    {
        // Compared as a number, so a scale cast from an integer outside the known kinds is
        // rejected.
        const auto scale = static_cast<int32_t> (generator.scale);
        // Comparisons with NaN are false, so NaN fails here just like 1.5 or -0.1.
        auto unit = [] (float v) { return v >= 0.0f && v <= 1.0f; };
        return pattern.isValid() && scale >= 0 && scale < numScaleKinds
               && generator.rootNote >= Pattern::minRootNote && generator.rootNote <= Pattern::maxRootNote
               && generator.length >= 1 && generator.length <= Pattern::maxSteps && unit (generator.density)
               && unit (generator.accentProbability) && unit (generator.slideProbability) && unit (generator.octaveSpread);
    }

    // Generator members are listed by hand: one added to GeneratorSettings must be added here, or
    // settings differing in it alone compare equal.
    bool operator== (const SequencerSettings& o) const noexcept
    {
        const auto& a = generator;
        const auto& b = o.generator;
        return enabled == o.enabled && running == o.running && pattern == o.pattern && a.scale == b.scale
               && a.rootNote == b.rootNote && a.length == b.length && a.density == b.density
               && a.accentProbability == b.accentProbability && a.slideProbability == b.slideProbability
               && a.octaveSpread == b.octaveSpread && a.seed == b.seed;
    }
    bool operator!= (const SequencerSettings& o) const noexcept { return ! (*this == o); }
};
