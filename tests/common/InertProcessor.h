#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::test
{
// A processor that renders, stores and shows nothing: the frame the tests hang a parameter state or
// a preset library on when the instrument itself is not what they test.
class InertProcessor : public juce::AudioProcessor
{
public:
    InertProcessor (const char* processorName, const BusesProperties& buses)
        : juce::AudioProcessor (buses), name (processorName)
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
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

private:
    const char* name;
};
} // namespace brelvanix::test
