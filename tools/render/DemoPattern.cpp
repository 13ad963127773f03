#include "DemoPattern.h"

namespace
{
struct Step
{
    int note;     // 0: rest
    bool accent;
    bool slide;   // tie into the next step: the next note glides without a new attack
};

// C minor-ish line around C2 with octave jumps, the classic shape of the style.
constexpr Step pattern[32] = {
    { 36, true, false }, { 36, false, false }, { 48, false, true }, { 39, false, false },
    { 0, false, false }, { 36, false, false }, { 43, true, true },  { 41, false, false },
    { 36, false, false }, { 48, true, false }, { 36, false, true }, { 46, false, false },
    { 0, false, false }, { 39, false, true },  { 41, true, false }, { 43, false, false },
    { 36, true, false }, { 0, false, false },  { 36, false, true }, { 48, false, false },
    { 39, false, false }, { 39, true, false }, { 0, false, false }, { 41, false, true },
    { 43, false, false }, { 36, false, false }, { 51, true, true }, { 48, false, false },
    { 46, false, true }, { 43, false, false }, { 41, true, false }, { 39, false, false },
};
} // namespace

juce::MidiMessageSequence makeDemoPattern (double tempoBpm)
{
    juce::MidiMessageSequence sequence;
    const double stepSeconds = 60.0 / tempoBpm / 4.0;
    constexpr int repeats = 4;
    constexpr int steps = (int) std::size (pattern);

    for (int r = 0; r < repeats; ++r)
    {
        for (int s = 0; s < steps; ++s)
        {
            const auto& step = pattern[s];
            if (step.note == 0)
                continue;
            const double start = (r * steps + s) * stepSeconds;
            // A slid note lasts into the next step so the two overlap; others are played short.
            const double end = start + (step.slide ? 1.1 : 0.55) * stepSeconds;
            const auto velocity = (juce::uint8) (step.accent ? 120 : 80);
            sequence.addEvent (juce::MidiMessage::noteOn (1, step.note, velocity), start);
            sequence.addEvent (juce::MidiMessage::noteOff (1, step.note), end);
        }
    }
    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}
