#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{

// A narrow vertical peak meter, linear in decibels from -60 dB at the bottom to 0 dB at the top,
// with a red strip at the top once the level passes -1 dB. The editor's timer feeds `level`.
class Meter : public juce::Component
{
public:
    Meter() = default;

    void paint (juce::Graphics&) override;

    // One tick of the meter's ballistics: a new peak shows at once, then the level falls by the
    // factor 0.8 per tick.
    static float nextLevel (float level, float peakSinceLastTick);

    // The level in decibels, floored at -60 dB (silence included).
    static float decibels (float level);

    // The share of the inner height the bar fills, 0 at -60 dB and below, 1 at 0 dB and above.
    static float fillFraction (float level);

    // True when the clip strip is lit.
    static bool clipLit (float level);

    float level = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

} // namespace brelvanix::ui
