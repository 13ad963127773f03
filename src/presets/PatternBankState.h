#pragma once

#include "sequencer/PatternBank.h"

#include <juce_data_structures/juce_data_structures.h>

// The bank's element: one "PATTERNBANK" element in the project's state block (and in bank files),
// beside the sequencer's own element. Its attributes carry the current slot, the switching
// boundary, note selection, chain mode and the chain (as text, "A1x2,A2,B3"); each slot is a
// "SLOT" child naming its slot ("A1".."B8"), with the user's label and the pattern's attributes as
// the sequencer's element writes them (see SequencerState::writePattern).
//
// Outside input, read piece by piece: an attribute this build cannot read counts as missing, and a
// slot child that names no slot, names one a second time or holds no readable pattern is refused
// alone (that slot stays empty) while the others apply. Elements and attributes this build does
// not know are skipped when read and kept by an edit (see toTreeOver). The slot that is current
// is kept with the sequencer's element too: that copy is the one that plays and that presets carry.
namespace PatternBankState
{
extern const juce::Identifier elementType;

juce::ValueTree toTree (const PatternBank& bank);

// Fills `bank` from an element (see above): false, with the bank as it was, only for an element of
// another type.
bool fromTree (const juce::ValueTree& element, PatternBank& bank);

// The element an edit writes over `old` (the element the bank was read from, or an invalid tree):
// what toTree writes, except that an attribute or a slot the edit leaves as this build read it
// keeps its old text, and whatever this build does not know stays.
juce::ValueTree toTreeOver (const PatternBank& bank, const juce::ValueTree& old);
} // namespace PatternBankState
