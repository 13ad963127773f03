#pragma once

#include "sequencer/PatternGenerator.h"

#include <juce_core/juce_core.h>

namespace brelvanix::ui
{

// How the sequencer's page spells notes: with flats where the line's key is written with flats
// (F, Bb, Eb, Ab and Db major, and the minor keys that share their signatures: D, G, C, F and Bb
// minor), with sharps otherwise, as the hosts' note texts always are. The key is the pattern's root
// and the generator's scale: a major scale is read as that major key; the minor scales (natural,
// harmonic, pentatonic, dorian and phrygian too) by the major key a minor third above the root.
namespace NoteSpelling
{
    bool keyUsesFlats (int rootNote, ScaleKind scale);
    // A pitch class (0 = C) as the key spells it: "Bb" or "A#".
    juce::String pitchName (int pitchClass, bool flats);
    // A whole note as ValueText::noteName writes it ("A#1", middle C as C3), spelt for the key.
    juce::String noteName (int note, bool flats);
} // namespace NoteSpelling

} // namespace brelvanix::ui
