#pragma once

#include "params/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::test
{
// The instrument's parameters as a host sees them, without the instrument around them: a processor
// that holds the layout and does nothing else.
class LayoutHost final : public juce::AudioProcessor
{
public:
    LayoutHost() : juce::AudioProcessor (BusesProperties()), state (*this, nullptr, "Brelvanix", createParameterLayout()) {}

    juce::RangedAudioParameter& parameter (const char* id) { return *state.getParameter (id); }
    float plain (const char* id) { return state.getRawParameterValue (id)->load(); }

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace brelvanix::test
