#pragma once

#include "plugin/ParameterIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The instrument's 56 automatable parameters in host order, with their ranges, defaults and texts.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace ParameterRanges
{
// start × (end / start)^x, for the frequency and time controls that span several decades.
juce::NormalisableRange<float> logarithmic (float start, float end);
// Continuous range whose travel puts `centre` at the middle.
juce::NormalisableRange<float> centreSkewed (float start, float end, float centre);
} // namespace ParameterRanges
