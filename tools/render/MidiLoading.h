#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// A Standard MIDI File read for an offline render, events timestamped in seconds.
struct LoadedMidi
{
    juce::MidiMessageSequence sequence;
    std::optional<double> fileTempo;   // the file's first tempo, when it has one
    juce::String error;                // set when the file cannot be used
    juce::StringArray warnings;        // usable, but the user should know
};

// With a tempo, every event sits at its tick at that tempo and the file's own tempo map is ignored;
// without one, the file's tempo map places the events. Only a regular file is read (a FIFO or a
// device could block or never end).
LoadedMidi loadMidiFile (const juce::File& file, std::optional<double> tempoBpm);
