// Renaming a preset of the user's moves its file inside the preset folder; what cannot be a preset
// name on every system, a name that is taken and the factory's presets are refused with nothing moved.

#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using presets_test::FreshHomeTest;
using presets_test::TestProcessor;

namespace
{
// Every file below the folder, as paths, sorted: what a refused rename must leave as it was.
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;
    // Paths are relative to the folder and cover files only, so an empty folder left behind
    // doesn't show in the list.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));
    // The order of a directory search isn't guaranteed; sorting lets two listings be compared with
    // ==.
    paths.sort (false);
    return paths;
}

class PresetRenameTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        // The base class has to go first: it sets up the fresh home and presetFolder, which the
        // saves below write into.
        FreshHomeTest::SetUp();
        p.presets.installFactoryPresets (getFactoryPresets());
        // Each preset is saved with its own cutoff, 777 and then 555, so the two files differ in
        // content.
        p.setPlain (ParamIDs::cutoff, 777.0f);
        ASSERT_TRUE (p.presets.savePreset ("Live/Set 1"));
        p.setPlain (ParamIDs::cutoff, 555.0f);
        ASSERT_TRUE (p.presets.savePreset ("Other"));
    }

    // Built before SetUp() runs, so before the home folder is switched; a preset path fixed in the
    // constructor could miss presetFolder.
    TestProcessor p;
};
} // namespace

TEST_F (PresetRenameTest, MovesTheFileAndTheCurrentNameFollows)
{
    // SetUp() leaves the sound at the cutoff of "Other", so this preset is loaded to be the
    // current one when its file moves.
    ASSERT_TRUE (p.presets.loadPreset ("Live/Set 1"));
    // Read before the rename, since the old path is gone afterwards.
    const auto before = presetFolder.getChildFile ("Live/Set 1.bxpreset").loadFileAsString();

    // Neither "Gigs" nor "Gigs/Berlin" exists yet, so the rename has to create both levels.
    EXPECT_EQ (p.presets.renamePreset ("Live/Set 1", "Gigs/Berlin/Opener"), PresetManager::RenameResult::renamed);

    EXPECT_FALSE (presetFolder.getChildFile ("Live/Set 1.bxpreset").exists());
    EXPECT_EQ (presetFolder.getChildFile ("Gigs/Berlin/Opener.bxpreset").loadFileAsString(), before);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Gigs/Berlin/Opener");
    EXPECT_FALSE (p.presets.soundDiffersFromPreset()) << "the sound is still its preset's";
    EXPECT_TRUE (p.presets.getAllPresets().contains ("Gigs/Berlin/Opener"));
    EXPECT_FALSE (p.presets.getAllPresets().contains ("Live/Set 1"));

    // Another preset's rename leaves the current name alone.
    EXPECT_EQ (p.presets.renamePreset ("Other", "Other 2"), PresetManager::RenameResult::renamed);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Gigs/Berlin/Opener");
}

TEST_F (PresetRenameTest, RefusalsMoveNothing)
{
    using R = PresetManager::RenameResult;
    struct Case
    {
        const char* from;
        const char* to;
        R result;
    };
    // The name is judged part by part: "Bass/com1" fails on its last part, a Windows device name
    // in any case, and "Trailing./Name" on its folder, as Windows drops a dot or space at the end.
    // "Factory" is refused even as a bare name, and a preset's own name gives unchanged, not
    // taken.
    const Case cases[] = {
        { "Other", "Other", R::unchanged },
        { "Missing", "Found", R::missing },
        { "Factory/Bass/Knock Acid", "Knock Mine", R::factory },
        { "Other", "Factory/Bass/Mine", R::factory },
        { "Other", "Factory", R::factory },
        { "Other", "Live/Set 1", R::taken },
        { "Other", "a:b", R::refusedName },
        { "Other", "why?", R::refusedName },
        { "Other", "pipe|line", R::refusedName },
        { "Other", "CON", R::refusedName },
        { "Other", "Bass/com1", R::refusedName },
        { "Other", "Trailing./Name", R::refusedName },
        { "Other", "Leads /Acid", R::refusedName },
        { "Other", "../Outside", R::refusedName },
        { "Other", "a//b", R::refusedName },
        { "Other", "/rooted", R::refusedName },
        { "Other", "back\\slash", R::refusedName },
        { "Other", "", R::refusedName },
    };

    const auto filesBefore = filesBelow (presetFolder);
    // "Other" is the source of nearly every case, so a refusal that still changed the current name
    // would show up below.
    p.presets.setCurrentPresetName ("Other");

    for (const auto& c : cases)
    {
        EXPECT_EQ (p.presets.renamePreset (c.from, c.to), c.result) << c.from << " -> " << c.to;
        // Compared with the one listing taken before the loop, so a file moved by one case also
        // fails the cases after it.
        EXPECT_EQ (filesBelow (presetFolder), filesBefore) << c.to;
        EXPECT_EQ (p.presets.getCurrentPresetName(), "Other") << c.to;
    }
}

TEST_F (PresetRenameTest, PortableNamesAreTheSameOnEverySystem)
{
    // Dots and spaces inside a part, brackets, "#" and non-ASCII letters are allowed.
    for (auto* name : { "Bass/My Bass", "Über Säge", "a.b", "Set 1 (live)", "Leads/Acid #2" })
        EXPECT_TRUE (p.presets.nameWorksEverywhere (name)) << name;
    // "x/../y" would still end up inside the folder, but a ".." part is refused wherever it leads.
    for (auto* name : { "", "a:b", "nul", "x/LPT1", "end /x", "end./x", ".", "..", "x/../y", "tab\there", "a*b" })
        EXPECT_FALSE (p.presets.nameWorksEverywhere (name)) << name;
}
