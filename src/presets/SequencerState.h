#pragma once

#include "sequencer/SequencerSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// The sequencer's element in the plug-in state and in preset files: one "SEQUENCER" child of the
// parameter tree whose attributes carry the switches, the pattern (its 32 steps as a line of
// PatternText, so a saved file can be read and edited by hand) and the generator's settings.
// Builds that do not know the element keep it untouched, as they keep any unknown element.
namespace SequencerState
{
    extern const juce::Identifier elementType;
    // The run switch's attribute: the Standalone's transport, kept with the state but no part of
    // the sound.
    extern const juce::Identifier runningId;

    // True when two settings sound the same: equal in everything but the run switch.
    bool sameSound (SequencerSettings a, SequencerSettings b);

    juce::ValueTree toTree (const SequencerSettings& settings);

    // Fills `settings` from an element. Anything malformed (a step the notation does not know, a
    // number that is not a whole number where one is needed, a value out of its range, a
    // non-finite value) refuses the whole element and leaves `settings` as it was. An attribute
    // that is missing keeps its default.
    bool fromTree (const juce::ValueTree& element, SequencerSettings& settings);

    // The pattern's own attributes (steps, length, rate, swing, gate, root) on any element, as
    // toTree writes them, and their strict reading back: false for anything malformed, with the
    // pattern left as it was; a missing attribute keeps its default.
    void writePattern (juce::ValueTree& element, const Pattern& pattern);
    bool readPattern (const juce::ValueTree& element, Pattern& pattern);

    // For a whole state or preset tree: true when it has no sequencer element, or exactly one that
    // reads. A tree that fails is refused whole, like any other bad state.
    bool treeIsReadable (const juce::ValueTree& stateTree);
} // namespace SequencerState
