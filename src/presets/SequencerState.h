#pragma once

#include "sequencer/SequencerSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// The sequencer's element in the plug-in state and in preset files: one "SEQUENCER" child of the
// parameter tree whose attributes carry the switches, the pattern (its 32 steps as a line of
// PatternText, so a saved file can be read and edited by hand) and the generator's settings.
// Builds that do not know the element keep it untouched, as they keep any unknown element.
//
// The element may come from a newer build. Each attribute is read on its own, and one this build
// cannot read (a form, a choice or a range it does not know) counts as missing while the others
// apply; a step it cannot read plays as a rest. Nothing is lost for that: the text stays in the
// element, and an edit rewrites only what it changes (see toTreeOver). Unknown attributes are
// ignored and stay too.
namespace SequencerState
{
    extern const juce::Identifier elementType;
    // The run switch's attribute: the Standalone's transport, kept with the state but no part of
    // the sound.
    extern const juce::Identifier runningId;

    // True when two settings sound the same: equal in everything but the run switch.
    bool sameSound (SequencerSettings a, SequencerSettings b);

    juce::ValueTree toTree (const SequencerSettings& settings);

    // Fills `settings` from an element. An attribute that this build cannot read counts as
    // missing, and a missing one keeps its default (the length: as many steps as the text holds):
    // a number that is not a whole number where one is needed, a value out of its range, a
    // non-finite value, a steps text of no steps or longer than the reader takes. A step the
    // notation does not know is a rest; a steps text of more than 32 steps gives the first 32.
    // False, with `settings` as they were, only for an element of another type.
    bool fromTree (const juce::ValueTree& element, SequencerSettings& settings);

    // The element an edit writes over `old` (the element the settings were read from): what toTree
    // writes, except that each attribute the edit leaves as this build read it keeps its old text,
    // and in the steps each step this build could not read keeps its text while the edit leaves it
    // a rest (steps past the 32 a pattern holds stay after them). A newer build's pattern thus
    // loses only what the user changed here.
    juce::ValueTree toTreeOver (const SequencerSettings& settings, const juce::ValueTree& old);

    // The pattern's own attributes (steps, length, rate, swing, gate, root) on any element, as
    // toTree writes them, and their reading back, each attribute on its own as fromTree reads it;
    // a missing attribute keeps its default.
    void writePattern (juce::ValueTree& element, const Pattern& pattern);
    bool readPattern (const juce::ValueTree& element, Pattern& pattern);

    // For a whole state or preset tree: true when it has no sequencer element, or exactly one.
    // Two are not a state of ours, which is refused whole.
    bool treeIsReadable (const juce::ValueTree& stateTree);
} // namespace SequencerState
