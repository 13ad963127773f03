/*
 * Checks what a processor writes into the host's state block and what it takes back from one: the
 * preset's name, parameter values, the factory version and the mark of an edited sound. A block
 * goes out through getStateInformation and comes in through setStateInformation on another
 * processor, which starts from its own Init sound. savedState turns a block into XML, so that
 * tests can look at single attributes or change them before the restore.
 */
#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"
#include "io/SafeXml.h"

using presets_test::FreshHomeTest;

namespace
{
// Decodes the block with the reader that matches copyXmlToBinary. It gives null when the block
// holds no such XML, so callers assert on the result before they read from it.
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
    // Nothing in this test has saved a preset, so the list holds the factory bank alone. Adding a
    // factory preset or taking one out changes this number.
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
    // 700 is not the cutoff's default of 420, so a restore that brought back only the name would
    // fail here. The tolerance is for the parameter's range, which may read a value back a hair
    // different.
    EXPECT_NEAR (target.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 700.0f, 0.01f);
    EXPECT_FLOAT_EQ (target.apvts.getRawParameterValue (ParamIDs::subLevel)->load(), 0.9f);

    // Another plug-in's block afterwards changes nothing.
    juce::MemoryBlock foreign;
    // A well-formed block with a root tag other than Brelvanix: it decodes, so it has to be turned
    // down by its tag.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherSynth"), foreign);
    target.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_EQ (target.presetManager.getCurrentPresetName(), "Factory/Bass/Sine Sub Acid");
    EXPECT_NEAR (target.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 700.0f, 0.01f);
}

// The bar's " *" is part of the project: a project (or the Standalone's last state) saved with the
// sound changed from its preset comes back marked, through any number of save-and-restore rounds,
// and one saved unchanged (or by an older build, which never wrote the mark) comes back unmarked.
TEST_F (ProcessorStateTest, TheEditedMarkTravelsWithTheStateAndNeverIntoAPreset)
{
    const struct
    {
        const char* what;
        const char* preset; // nullptr: Init
        bool changeCutoff;
        bool dropTheMark;   // as an older build wrote the block
        // In each row this is changeCutoff without dropTheMark: the last row changes the sound but
        // loses the mark on the way, so it comes back unmarked.
        bool markedAfter;
    } cases[] = {
        { "a changed factory preset", "Factory/Bass/Knock Acid", true, false, true },
        { "a changed Init", nullptr, true, false, true },
        { "an unchanged factory preset", "Factory/Bass/Knock Acid", false, false, false },
        { "unchanged Init", nullptr, false, false, false },
        { "a changed preset from an older build's block", "Factory/Bass/Knock Acid", true, true, false },
    };
    for (const auto& c : cases)
    {
        BrelvanixProcessor source;
        if (c.preset != nullptr)
        {
            ASSERT_TRUE (source.presetManager.loadPreset (c.preset)) << c.what;
        }
        if (c.changeCutoff)
        {
            auto* cutoff = source.apvts.getParameter (ParamIDs::cutoff);
            // Jumps to the far side of the present value, so the sound changes whatever cutoff the
            // preset has: 0.7 goes to 0.2, and 0.3 to 0.8. A fixed target might be the preset's
            // own value and change nothing.
            cutoff->setValueNotifyingHost (cutoff->getValue() > 0.5f ? 0.2f : 0.8f);
        }
        ASSERT_EQ (source.presetManager.soundDiffersFromPreset(), c.changeCutoff) << c.what;

        auto xml = savedState (source);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->hasAttribute ("presetEdited"), c.changeCutoff) << c.what;
        // Stands for something a newer build wrote. It has to come through both restores and both
        // saves below.
        xml->createNewChildElement ("NEWER_ELEMENT")->setAttribute ("kept", "yes");
        if (c.dropTheMark)
            xml->removeAttribute ("presetEdited");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        // Restored twice over, as a project reopened, saved and reopened again.
        BrelvanixProcessor first;
        first.setStateInformation (block.getData(), (int) block.getSize());
        juce::MemoryBlock again;
        // The second block is written by the restored processor, not copied from the first, so the
        // mark must be taken in and written out again to reach the second one.
        first.getStateInformation (again);
        BrelvanixProcessor second;
        second.setStateInformation (again.getData(), (int) again.getSize());

        for (auto* restored : { &first, &second })
        {
            EXPECT_EQ (restored->presetManager.getCurrentPresetName(), c.preset != nullptr ? c.preset : "Init") << c.what;
            EXPECT_EQ (restored->presetManager.soundDiffersFromPreset(), c.markedAfter) << c.what;
            EXPECT_FALSE (restored->apvts.copyState().hasProperty ("presetEdited")) << c.what << ": the live tree never has it";
            const auto written = savedState (*restored);
            ASSERT_NE (written, nullptr);
            EXPECT_EQ (written->hasAttribute ("presetEdited"), c.markedAfter) << c.what;
            ASSERT_NE (written->getChildByName ("NEWER_ELEMENT"), nullptr) << c.what;
            EXPECT_EQ (written->getChildByName ("NEWER_ELEMENT")->getStringAttribute ("kept"), "yes") << c.what;
        }

        // Saving gives the sound a preset of its own again; the file carries no mark.
        ASSERT_TRUE (second.presetManager.savePreset ("Mine/Kept"));
        EXPECT_FALSE (second.presetManager.soundDiffersFromPreset()) << c.what;
        // Reads the file itself, as loading the preset would show only the resulting sound and not
        // whether the attribute was written.
        const auto file = safe_xml::readFile (second.presetManager.getFileForName ("Mine/Kept"));
        ASSERT_NE (file, nullptr);
        EXPECT_FALSE (file->hasAttribute ("presetEdited")) << c.what;
        // And a load clears a restored mark as well.
        first.presetManager.resetToInit();
        EXPECT_FALSE (first.presetManager.soundDiffersFromPreset()) << c.what;
    }
}
