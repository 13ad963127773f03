#pragma once

#include <juce_core/juce_core.h>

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
} // namespace ValueText
