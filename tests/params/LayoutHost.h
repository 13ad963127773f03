#pragma once

#include "common/InertProcessor.h"
#include "params/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::test
{
// The instrument's parameters as a host sees them, without the instrument around them: a processor
// that holds the layout and does nothing else.
class LayoutHost final : public InertProcessor
{
public:
    LayoutHost() : InertProcessor ("LayoutHost", BusesProperties()), state (*this, nullptr, "Brelvanix", createParameterLayout()) {}

    juce::RangedAudioParameter& parameter (const char* id) { return *state.getParameter (id); }
    float plain (const char* id) { return state.getRawParameterValue (id)->load(); }

    juce::AudioProcessorValueTreeState state;
};
} // namespace brelvanix::test
