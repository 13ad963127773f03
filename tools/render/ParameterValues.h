#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameter values as the render tool's user types and reads them: plain numbers in the
// parameter's own units, choice names or indices, on/off for switches.

// The shortest text that reads back as exactly this float, so a printed limit is a typable limit.
juce::String formatPlainValue (float value);

// Strict number syntax: digits, sign, point and exponent only, all of the text, finite.
bool parseStrictNumber (const juce::String& text, double& out);

// Plain parameter value for a --set override, or an error. A number is checked against the range in
// single precision, the parameter's own, so every printed limit and every default is accepted.
struct OverrideValue
{
    float plain = 0.0f;
    juce::String error;
};
OverrideValue resolveOverride (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                               const juce::String& text);

// One line for --list-parameters, fields separated by tabs: identifier, name, range or choices,
// default, unit ("-" when the value has none).
juce::String describeParameter (juce::RangedAudioParameter& parameter);
