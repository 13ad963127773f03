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

// Far beyond any real song; a bigger "MIDI file" is something else and would only fill memory.
constexpr juce::int64 largestMidiFile = 8 * 1024 * 1024;
// An hour of dense sixteenth-note chords on every channel stays far below this.
constexpr int mostMidiEvents = 1'000'000;

// With a tempo, every event sits at its tick at that tempo and the file's own tempo map is ignored;
// without one, the file's tempo map places the events. Only a regular file is read (a FIFO or a
// device could block or never end).
LoadedMidi loadMidiFile (const juce::File& file, std::optional<double> tempoBpm);

// The same for the file's bytes; name is how messages call the file. Whatever the bytes, the
// result is either an error, or at most mostMidiEvents events at finite times from 0 on, in order.
LoadedMidi loadMidiData (const void* data, size_t size, std::optional<double> tempoBpm, const juce::String& name);
