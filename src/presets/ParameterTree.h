#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// True when an element of the tree would set one of the state's parameters to NaN ("value" text
// such as "nan"). The framework passes NaN through the parameter ranges untouched, so such a tree
// counts as damaged and is not applied. Infinite and out-of-range numbers are clamped by the ranges
// and are harmless.
bool setsAParameterToNaN (const juce::AudioProcessorValueTreeState& valueTreeState, const juce::ValueTree& tree);
