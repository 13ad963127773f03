#pragma once

#include "sequencer/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A pattern as a Standard MIDI File to drop into a DAW's timeline: one track on channel 1, the
// tempo and a 4/4 signature at the start, accents as velocity and slides as overlapping notes,
// exactly as the sequencer plays them.
namespace PatternMidiFile
{
    static constexpr int ticksPerQuarter = 960;
    static constexpr int maxBars = 256;

    juce::MidiFile make (const Pattern& pattern, int bars, double tempoBpm);

    // Writes the file through a temporary file beside the target, so a failed write leaves an
    // older file of that name as it was. False for an invalid pattern, a bar count outside 1..256,
    // a target that is a folder, or a failed write.
    bool write (const Pattern& pattern, int bars, double tempoBpm, const juce::File& target);
} // namespace PatternMidiFile
