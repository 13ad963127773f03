#pragma once

#include "sequencer/Pattern.h"
#include "sequencer/PatternBank.h"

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

    // A bank's chain, played through once from its first entry (the file ends where the chain
    // does, at most maxBars bars), in the same form. An empty file (no track) for a bank without
    // a chain; write refuses such a bank.
    juce::MidiFile makeChain (const PatternBank& bank, double tempoBpm);
    bool writeChain (const PatternBank& bank, double tempoBpm, const juce::File& target);
} // namespace PatternMidiFile
