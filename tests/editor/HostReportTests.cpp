// A value changed on the editor reaches the processor's listeners, which is where JUCE's LV2
// client picks it up and sends it to the host as patch:Set (the host's own copy of the value).
#include "editor/BrelvanixEditor.h"
#include "editor/EditorTestSupport.h"
#include "editor/PluginEntry.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <map>

using namespace brelvanix::test;

namespace
{
struct ValueListener : juce::AudioProcessorListener
{
    std::map<int, float> heard;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (HostReport, AChangeOnTheEditorReachesTheLv2ClientsListener)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    BrelvanixProcessor processor (PluginEntry::openEditor);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay (48000.0, 256);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ValueListener listener;
    processor.addListener (&listener);

    // The cutoff knob is the one slider spanning 20 Hz to 20 kHz.
    juce::Slider* cutoffKnob = nullptr;
    for (auto* slider : findAll<juce::Slider> (*editor))
        if (slider->getMinimum() == 20.0 && slider->getMaximum() == 20000.0)
            cutoffKnob = slider;
    ASSERT_NE (cutoffKnob, nullptr);

    cutoffKnob->setValue (1000.0, juce::sendNotificationSync);
    auto* cutoff = processor.apvts.getParameter ("cutoff");
    ASSERT_EQ (listener.heard.count (cutoff->getParameterIndex()), 1u);
    EXPECT_NEAR (cutoff->convertFrom0to1 (listener.heard.at (cutoff->getParameterIndex())), 1000.0f, 0.01f);
    EXPECT_EQ (listener.heard.size(), 1u);
    processor.removeListener (&listener);
}
