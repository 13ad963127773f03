#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A two-bar acid line in sixteenth notes with slides (overlapping notes) and accents, played four
// times, timestamped in seconds at the given tempo.
juce::MidiMessageSequence makeDemoPattern (double tempoBpm);
