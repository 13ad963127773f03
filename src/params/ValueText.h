#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The texts the host and the editor show for continuous parameter values. "Rounded" is to the
// nearest integer with ties to even; n decimals is fixed notation with exactly n digits.
namespace ValueText
{
juce::String semitonesSigned (float value);
juce::String semitones (float value);
juce::String cents (float value);
juce::String percent (float value);
juce::String percentSigned (float value);
juce::String frequency (float value);
juce::String seconds (float value);
juce::String milliseconds (float value);
juce::String decibels (float value);
juce::String lfoRate (float value);
// A MIDI note by name, middle C (note 60) as C3 as most DAWs write it: "C#2", "A-1".
juce::String noteName (int note);
// A tempo: "120 BPM", "128.5 BPM".
juce::String bpm (double value);

// The way back: what a musician may type for a value of each kind, read into the parameter's own
// unit. A bare number is in the unit the text shows (so "25" for an envelope time is 25 ms and "65"
// for a percentage is 65 %); a typed unit wins ("1.5 s", "2 kHz", "3k"). Empty when the text is not
// a value of that kind. The result is not clamped: the parameter clamps it to its range.
std::optional<float> parseSemitones (const juce::String& text);
std::optional<float> parseCents (const juce::String& text);
std::optional<float> parsePercent (const juce::String& text);
std::optional<float> parseFrequency (const juce::String& text);
std::optional<float> parseSeconds (const juce::String& text);
std::optional<float> parseMilliseconds (const juce::String& text);
std::optional<float> parseDecibels (const juce::String& text);
std::optional<float> parseLfoRate (const juce::String& text);
std::optional<float> parseBpm (const juce::String& text);
// A whole number, bare or followed by one of the given words ("7", "7 steps"); a fraction is no
// whole number.
std::optional<long long> parseWhole (const juce::String& text, std::initializer_list<const char*> units = {});
// A note name as noteName writes it (also with a flat, "Db2", or without a sign before the octave
// digit) or a bare MIDI note number.
std::optional<int> parseNote (const juce::String& text);

// A choice by its name, ignoring letter case, spaces and a leading "+" ("lp24", "1" for "+1",
// "-2" for "-2 oct"); empty when no choice has that name.
std::optional<int> parseChoice (const juce::StringArray& choices, const juce::String& text);
// "on", "off", "true", "false", "yes", "no", "1" and "0", ignoring letter case.
std::optional<bool> parseSwitch (const juce::String& text);
} // namespace ValueText
