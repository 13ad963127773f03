// The version each stored layout names, and the steps that bring an older one up to this build's.
#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "presets/ControllerState.h"
#include "presets/FactoryPresets.h"
#include "presets/FormatVersion.h"
#include "presets/PluginState.h"
#include "presets/StateFormat.h"

#include <vector>

using presets_test::FreshHomeTest;
using presets_test::TestProcessor;

namespace
{
// Packs XML text into the binary form a host hands back as saved state. The parse result is
// dereferenced unchecked, so the text must be well-formed XML.
juce::MemoryBlock blockFor (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}

// Saves through writePluginState and decodes the block again, so tests see the attributes as they
// were written rather than the live tree. The result is null if the block does not decode, hence
// the callers' assertion before they use it.
std::unique_ptr<juce::XmlElement> xmlOfState (TestProcessor& p)
{
    juce::MemoryBlock block;
    writePluginState (p.apvts, p.presets, block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The version attribute as a root would carry it: none for an empty text.
juce::String versionAttribute (const char* version)
{
    // The leading space lets the result be appended straight after a tag name or another
    // attribute: "2" gives a space and then formatVersion="2", while the empty text adds nothing
    // at all.
    return *version == 0 ? juce::String() : " formatVersion=\"" + juce::String (version) + "\"";
}

// Versions a stored file may name: none (before versions were written), this build's, one of a
// later build, and texts only a later build could have meant.
const char* const anyVersion[] = { "", "1", "2", "3", "999", "99999999999999", "2.1", "next" };
} // namespace

// Empty text and "0" both read as 1, so no version below the first comes out. Leading zeros are
// accepted, as "007" gives 7. Ten digits already count as unknown, although 1000000000 would still
// fit a 32-bit int. A sign, a space, a point or a digit outside ASCII makes the whole text
// unknown.
TEST (FormatVersion, ReadsPlainWholeNumbersAndCountsAnythingElseAsLater)
{
    const struct { const char* text; int version; } cases[] = {
        { "", 1 },           { "1", 1 },          { "2", 2 },        { "0", 1 },
        { "007", 7 },        { "1000000000", FormatVersion::unknown },
        { "99999999999999", FormatVersion::unknown },                { "2.0", FormatVersion::unknown },
        { "-1", FormatVersion::unknown },         { " 2", FormatVersion::unknown },
        { "abc", FormatVersion::unknown },        { "\xd9\xa3", FormatVersion::unknown }, // an Arabic-Indic digit
    };
    // The explicit UTF-8 pointer matters for the last case, whose bytes are not ASCII: a
    // juce::String built from a plain char pointer expects ASCII only.
    for (const auto& c : cases)
        EXPECT_EQ (FormatVersion::read (juce::CharPointer_UTF8 (c.text)), c.version) << c.text;
}

TEST (FormatVersion, RunsEachStepOnceInOrderFromTheVersionRead)
{
    using Log = std::vector<int>;
    // Each step logs the version it starts from, so the log shows which steps ran and in what
    // order.
    constexpr std::array<FormatVersion::Step<Log>, 3> steps {
        [] (Log& log) { log.push_back (1); },
        [] (Log& log) { log.push_back (2); },
        [] (Log& log) { log.push_back (3); },
    };
    // The current version follows from the number of steps: three steps lead from 1 to 4. Adding a
    // step therefore raises the version by itself.
    static_assert (FormatVersion::current (steps) == 4);

    // Version 0 runs the same steps as 1, and 2 skips the first step. From 4 upwards, unknown
    // included, nothing runs, so data of a later build passes through unchanged.
    const struct { int from; Log ran; } cases[] = {
        { 1, { 1, 2, 3 } }, { 0, { 1, 2, 3 } }, { 2, { 2, 3 } }, { 3, { 3 } },
        { 4, {} },          { 5, {} },          { FormatVersion::unknown, {} },
    };
    for (const auto& c : cases)
    {
        Log log;
        FormatVersion::migrate (log, c.from, steps);
        EXPECT_EQ (log, c.ran) << "from " << c.from;
    }
}

class StateFormatTest : public FreshHomeTest
{
};

TEST_F (StateFormatTest, BlocksPresetsAndFactoryFilesNameThisBuildsVersion)
{
    // The literal pins the version, so a new migration step makes this test fail until the number
    // is changed here too.
    ASSERT_EQ (StateFormat::currentVersion(), 2);
    const juce::String current (StateFormat::currentVersion());

    TestProcessor p;
    const auto state = xmlOfState (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("formatVersion"), current);

    ASSERT_TRUE (p.presets.savePreset ("Mine"));
    // The file is parsed directly, not loaded as a preset, because loading leaves the version out
    // of the live tree.
    const auto preset = juce::parseXML (p.presets.getFileForName ("Mine"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("formatVersion"), current);

    p.presets.installFactoryPresets (getFactoryPresets());
    for (const auto& entry : getFactoryPresets())
    {
        const auto factory = juce::parseXML (p.presets.getFileForName ("Factory/" + juce::String (entry.name)));
        ASSERT_NE (factory, nullptr) << entry.name;
        EXPECT_EQ (factory->getStringAttribute ("formatVersion"), current) << entry.name;
    }

    // The live tree never holds it: it is the file's, stamped as each one is written.
    EXPECT_FALSE (p.apvts.state.hasProperty ("formatVersion"));
}

// A version this build cannot know is no reason to refuse a block: "999" and "next" load like "2",
// and the next save names this build's version instead of the one read.
TEST_F (StateFormatTest, ABlockOfAnyVersionLoadsAndTheNextSaveNamesThisBuildsVersion)
{
    for (const auto* version : anyVersion)
    {
        SCOPED_TRACE (version);
        // A new processor for each version keeps values loaded in one round from satisfying the
        // checks of the next.
        TestProcessor p;
        const auto block = blockFor ("<Brelvanix presetName=\"Old\"" + versionAttribute (version)
                                     + "><PARAM id=\"cutoff\" value=\"1234\"/><PARAM id=\"wave\" value=\"1\"/></Brelvanix>");
        ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize()));
        EXPECT_NEAR (p.plain ("cutoff"), 1234.0f, 0.01f);
        EXPECT_EQ (p.plain ("wave"), 1.0f);
        EXPECT_EQ (p.presets.getCurrentPresetName(), "Old");
        EXPECT_FALSE (p.apvts.state.hasProperty ("formatVersion"));

        const auto again = xmlOfState (p);
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getStringAttribute ("formatVersion"), juce::String (StateFormat::currentVersion()));
    }
}

TEST_F (StateFormatTest, APresetOfAnyVersionLoadsAndIsSavedWithThisBuildsVersion)
{
    for (const auto* version : anyVersion)
    {
        SCOPED_TRACE (version);
        TestProcessor p;
        writeFile ("Old.bxpreset", "<Brelvanix" + versionAttribute (version) + "><PARAM id=\"resonance\" value=\"0.25\"/></Brelvanix>");
        ASSERT_TRUE (p.presets.loadPreset ("Old"));
        EXPECT_FLOAT_EQ (p.plain ("resonance"), 0.25f);
        EXPECT_FALSE (p.apvts.state.hasProperty ("formatVersion"));

        // Saving under a second name leaves the old file alone, so the version read below can only
        // come from this save.
        ASSERT_TRUE (p.presets.savePreset ("Again"));
        const auto saved = juce::parseXML (p.presets.getFileForName ("Again"));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("formatVersion"), juce::String (StateFormat::currentVersion()));
    }
}

TEST (ControllerStateFormat, BindingsNameTheirVersionAndReadFromAnyVersion)
{
    ControllerMap map;
    ControllerBinding binding;
    binding.controller = 20;
    binding.parameter = 3;
    ASSERT_TRUE (map.bind (binding, ParamIDs::count));

    const auto element = ControllerState::toTree (map);
    EXPECT_EQ (element.getProperty ("formatVersion").toString(), juce::String (ControllerState::currentVersion()));
    EXPECT_EQ (ControllerState::currentVersion(), 2);

    for (const auto* version : anyVersion)
    {
        SCOPED_TRACE (version);
        // A ValueTree is a shared reference, so changing the element itself would carry one
        // round's version into the next.
        auto stored = element.createCopy();
        // For the empty text the property is removed altogether. The last check of the round still
        // holds, as a missing property reads as an empty string.
        if (*version == 0)
            stored.removeProperty ("formatVersion", nullptr);
        else
            stored.setProperty ("formatVersion", version, nullptr);

        ControllerMap read;
        ASSERT_TRUE (ControllerState::fromTree (stored, read));
        EXPECT_EQ (read, map);
        // Reading leaves the element as it was.
        EXPECT_EQ (stored.getProperty ("formatVersion").toString(), juce::String (version));
    }
}
