#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"

using presets_test::FreshHomeTest;

namespace
{
std::unique_ptr<juce::XmlElement> savedState (BrelvanixProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

class ProcessorStateTest : public FreshHomeTest
{
};

TEST_F (ProcessorStateTest, ConstructionInstallsTheBankAndAFreshInstanceSavesInit)
{
    BrelvanixProcessor p;
    EXPECT_EQ (p.presetManager.getAllPresets().size(), 25);
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Init");

    const auto xml = savedState (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Brelvanix");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Init");
}

TEST_F (ProcessorStateTest, HostStateCarriesTheFactoryPresetAndRestoresIt)
{
    BrelvanixProcessor source;
    ASSERT_TRUE (source.presetManager.loadPreset ("Factory/Bass/Sine Sub Acid"));
    juce::MemoryBlock block;
    source.getStateInformation (block);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Factory/Bass/Sine Sub Acid");
    EXPECT_EQ (xml->getStringAttribute ("factoryVersion"), juce::String (PresetManager::factoryVersion));

    BrelvanixProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), "Factory/Bass/Sine Sub Acid");
    EXPECT_NEAR (target.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 700.0f, 0.01f);
    EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue (ParamIDs::subLevel)->load(), 0.9f);

    // Another plug-in's block afterwards changes nothing.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherSynth"), foreign);
    target.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), "Factory/Bass/Sine Sub Acid");
    EXPECT_NEAR (target.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 700.0f, 0.01f);
}
