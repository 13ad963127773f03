#pragma once

#include "params/ParameterIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The instrument's automatable parameters, built from the table (params/ParameterTable.h) in host
// order, with their ranges, defaults and texts.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// What typed text means for one of those parameters, as a plain value clamped to its range: the
// inverse of the text it shows (with the usual ways of typing units, names and on/off). Empty when
// the text is not a value; then nothing may change. Hosts reach the same reading through the
// parameter's getValueForText, which answers a refused text with the current value.
std::optional<float> plainValueForText (const juce::RangedAudioParameter& parameter, const juce::String& text);

namespace ParameterRanges
{
// start × (end / start)^x, for the frequency and time controls that span several decades.
juce::NormalisableRange<float> logarithmic (float start, float end);
// Continuous range whose travel puts `centre` at the middle.
juce::NormalisableRange<float> centreSkewed (float start, float end, float centre);
} // namespace ParameterRanges
