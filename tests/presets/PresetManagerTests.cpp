/*
 * Drives the preset manager against a real folder on disk: installing and restoring the factory
 * bank, listing, stepping, loading, saving and deleting. Tests put files there themselves or
 * through the manager, act, and then judge by the files, the listing, the current name and the
 * live parameter values. Processors made within one test meet the same folder, so a second one
 * stands for the next start of the plugin. Failed loads must leave sound and name alone, and names
 * that lead out of the folder are refused. A process-wide size limit makes writes break off, to
 * show that older files survive.
 */
#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "presets/FactoryPresets.h"
#include "presets/SequencerState.h"

#include <csignal>
#include <map>
#include <tuple>
#include <sys/resource.h>

using presets_test::FreshHomeTest;
using presets_test::TestProcessor;

namespace
{
// The names come in the bank's own order; nothing is sorted here, so a test that compares them
// with a listing sorts both lists itself.
juce::StringArray sortedFactoryNames()
{
    juce::StringArray names;
    for (const auto& p : getFactoryPresets())
        names.add ("Factory/" + p.name);
    return names;
}

// The pattern "*" takes files of any extension, so a leftover temporary file would raise the count
// as much as a preset does. Folders are not counted and links are not followed.
juce::Array<juce::File> filesBelow (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}

// Gives -12345 for a file that does not parse, an ID that is absent or an element without a value,
// so a failed lookup shows up as a mismatch and not as a plausible zero. With two elements for one
// ID the first counts.
double paramValueInFile (const juce::File& file, const juce::String& id)
{
    const auto xml = juce::parseXML (file);
    if (xml == nullptr)
        return -12345.0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child->getDoubleAttribute ("value", -12345.0);
    return -12345.0;
}
} // namespace

class PresetLibraryTest : public FreshHomeTest
{
protected:
    // Each test calls this itself, because several need the folder empty or prepared before the
    // bank goes in.
    void install (TestProcessor& p) { p.presets.installFactoryPresets (getFactoryPresets()); }
};

//==============================================================================
TEST_F (PresetLibraryTest, FirstInstallCreatesTheFolderTreeAnd25Files)
{
    TestProcessor p;
    install (p);

    for (auto* sub : { "Factory", "Factory/Bass", "Factory/FX", "Factory/Leads" })
        EXPECT_TRUE (presetFolder.getChildFile (sub).isDirectory()) << sub;

    EXPECT_EQ (filesBelow (presetFolder).size(), 25);

    const auto names = p.presets.getAllPresets();
    ASSERT_EQ (names.size(), 25);
    for (const auto& n : names)
        EXPECT_TRUE (n.startsWith ("Factory/")) << n;

    auto expected = sortedFactoryNames();
    expected.sort (true);
    auto got = names;
    got.sort (true);
    EXPECT_EQ (got, expected);

    // A category is a folder that directly holds a preset, so "Factory" itself is missing from the
    // list.
    EXPECT_EQ (p.presets.getCategories(), juce::StringArray ({ "Factory/Bass", "Factory/FX", "Factory/Leads" }));
    EXPECT_TRUE (presetFolder.getChildFile ("Factory/Bass/Sine Sub Acid.bxpreset").existsAsFile());
}

TEST_F (PresetLibraryTest, FactoryFilesHoldEveryParameterAtTableOrDefaultWhateverTheLiveState)
{
    TestProcessor p;
    // Live values away from the defaults must not leak into the files.
    p.setPlain (ParamIDs::tiltFreq, 3000.0f);
    p.setPlain (ParamIDs::cutoff, 5000.0f);
    p.presets.setCurrentPresetName ("Before");
    install (p);

    // The install must not work by loading presets into the live processor, or these two would
    // have changed.
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::tiltFreq), 3000.0f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Before");

    const auto file = presetFolder.getChildFile ("Factory/Bass/Classic Squelch.bxpreset");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Brelvanix");
    EXPECT_EQ (xml->getStringAttribute ("factoryVersion"), juce::String (PresetManager::factoryVersion));
    EXPECT_EQ (xml->getNumChildElements(), ParamIDs::count);

    // The pointer is used after the loop, which relies on getFactoryPresets returning a reference
    // to a lasting bank and not a copy.
    const FactoryPreset* squelch = nullptr;
    for (const auto& fp : getFactoryPresets())
        if (fp.name == "Bass/Classic Squelch")
            squelch = &fp;
    ASSERT_NE (squelch, nullptr);

    // The text of a number is the framework's; read back to single precision it is the very number.
    for (const auto* id : ParamIDs::all)
    {
        float expected = p.plainDefault (id);
        for (const auto& v : squelch->values)
            if (v.paramID == id)
                expected = v.value;
        EXPECT_EQ ((float) paramValueInFile (file, id), expected) << id;
    }

    // The file is the text layout of the library: declaration, blank line, CR LF line ends.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Brelvanix")) << text.substring (0, 80);
}

TEST_F (PresetLibraryTest, LoadingNegativeFactoryValues)
{
    TestProcessor p;
    install (p);

    ASSERT_TRUE (p.presets.loadPreset ("Factory/FX/Reverse Sweep"));
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::envAmount), -0.55f);
    ASSERT_TRUE (p.presets.loadPreset ("Factory/Leads/Acid Poly Stabs"));
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::output), -4.0f);
    // Loading sets every parameter: envAmount was left at -0.55 by the sweep, Stabs sets 0.5.
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::envAmount), 0.5f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Factory/Leads/Acid Poly Stabs");
}

TEST_F (PresetLibraryTest, SecondInstallWritesNothing)
{
    TestProcessor first;
    install (first);

    // JUCE counts months from 0, so this is 1 January 2001. With the files dated that far back, a
    // write during the second install would show as a newer time.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    for (auto& f : filesBelow (presetFolder))
        ASSERT_TRUE (f.setLastModificationTime (longAgo));

    TestProcessor second;
    install (second);

    const auto files = filesBelow (presetFolder);
    EXPECT_EQ (files.size(), 25);
    for (auto& f : files)
        EXPECT_EQ (f.getLastModificationTime().toMilliseconds(), longAgo.toMilliseconds()) << f.getFullPathName();
}

TEST_F (PresetLibraryTest, RestoreRewritesEveryFactoryFileAsInstalledAndNothingElse)
{
    TestProcessor p;
    install (p);
    std::map<juce::String, juce::MemoryBlock> shipped;
    for (const auto& name : sortedFactoryNames())
        ASSERT_TRUE (p.presets.getFileForName (name).loadFileAsData (shipped[name]));

    // Edited by hand (still of the bank's version, so the install keeps it), deleted, and the
    // user's own files, one inside the factory folder.
    const auto edited = p.presets.getFileForName ("Factory/Bass/Knock Acid");
    // The search text has no closing quote, so it matches however the number goes on: "500.0"
    // becomes "900.0". The version attribute stays, and that is why the install leaves the file
    // alone.
    ASSERT_TRUE (edited.replaceWithText (edited.loadFileAsString().replace ("value=\"500", "value=\"900")));
    ASSERT_TRUE (p.presets.getFileForName ("Factory/Leads/Screamer").deleteFile());
    p.presets.savePreset ("Factory/Bass/Mine");
    p.presets.savePreset ("Mine");
    const auto mine = p.presets.getFileForName ("Factory/Bass/Mine").loadFileAsString();

    install (p);
    EXPECT_NEAR (paramValueInFile (edited, ParamIDs::cutoff), 900.0, 1e-3) << "the install keeps an edited file";

    // Unlike the install, the restore does not ask what a bank file holds but writes it anew;
    // files whose names are not in the bank are passed over.
    p.presets.restoreFactoryPresets (getFactoryPresets());
    for (const auto& name : sortedFactoryNames())
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (p.presets.getFileForName (name).loadFileAsData (now)) << name;
        EXPECT_EQ (now, shipped[name]) << name << ": byte for byte as the install writes it";
    }
    EXPECT_EQ (p.presets.getFileForName ("Factory/Bass/Mine").loadFileAsString(), mine);
    EXPECT_TRUE (p.presets.getFileForName ("Mine").existsAsFile());
    // 25 bank files, Screamer among them again, plus the two called "Mine".
    EXPECT_EQ (filesBelow (presetFolder).size(), 27);
}

TEST_F (PresetLibraryTest, FactoryPresetsAreTheBanksNamesInTheFactoryFolder)
{
    // No processor and no files are involved: the answer rests on the name alone, compared
    // exactly, so a lower-case "factory" or a further path part makes it a user's name.
    const std::pair<const char*, bool> cases[] = {
        { "Factory/Bass/Knock Acid", true }, { "Factory/FX/Crushed Acid", true }, { "Factory/Leads/Screamer", true },
        { "Bass/Knock Acid", false },        { "Factory/Bass/Mine", false },      { "factory/Bass/Knock Acid", false },
        { "Factory/Bass/Knock Acid/x", false }, { "Init", false },             { "", false },
    };
    for (const auto& [name, factory] : cases)
        EXPECT_EQ (PresetManager::isFactoryPreset (name), factory) << name;
}

struct RewriteCase
{
    const char* label;
    // Applied to the installed Factory/FX/Crushed Acid file; empty text deletes it.
    const char* replacement;
    bool rewritten;
};

void PrintTo (const RewriteCase& c, std::ostream* os) { *os << c.label; }

class FactoryRewriteTest : public PresetLibraryTest, public ::testing::WithParamInterface<RewriteCase>
{
};

TEST_P (FactoryRewriteTest, FollowsTheFactoryVersionRule)
{
    TestProcessor p;
    install (p);

    const auto file = presetFolder.getChildFile ("Factory/FX/Crushed Acid.bxpreset");
    const juce::String replacement (GetParam().replacement);
    if (replacement.isEmpty())
        ASSERT_TRUE (file.deleteFile());
    else
        ASSERT_TRUE (file.replaceWithText (replacement));

    // A new processor stands for the next start; what its install does has to follow from the file
    // on disk, not from anything the first one remembers.
    TestProcessor again;
    install (again);

    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    if (GetParam().rewritten)
    {
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("factoryVersion"), juce::String (PresetManager::factoryVersion));
        // The replacement texts carry userMark, so its absence proves that the whole file was
        // replaced and not just its version raised.
        EXPECT_FALSE (xml->hasAttribute ("userMark"));
        EXPECT_EQ (xml->getChildByName ("SEQUENCER"), nullptr);
        EXPECT_EQ (paramValueInFile (file, ParamIDs::distMode), 7.0);
    }
    else
    {
        // A kept file must be the same text, so even adding the missing parameters to it would
        // count as a failure.
        EXPECT_EQ (text, replacement);
    }
}

// The cases name the bank's version, 5, and the one before it.
static_assert (PresetManager::factoryVersion == 5);

// The rule the rows spell out: a file is rewritten when it is gone, is damaged, or has a version
// below 5. One value that is not a number is damage enough here, though a load would skip that
// entry alone. The digits at the front count, so "new" has none and is rewritten while "12beta" is
// 12 and stays. The huge number is beyond a signed 64-bit integer and still has to count as newer.
// Labels become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    FactoryRewriteTest,
    ::testing::Values (
        RewriteCase { "deleted", "", true },
        RewriteCase { "noVersion", "<Brelvanix userMark=\"1\"/>", true },
        RewriteCase { "version3", "<Brelvanix factoryVersion=\"3\" userMark=\"1\"/>", true },
        // Earlier builds wrote version 4 with whatever the live state held besides the values.
        RewriteCase { "version4",
                      "<Brelvanix factoryVersion=\"4\" userMark=\"1\"><SEQUENCER enabled=\"1\"/></Brelvanix>", true },
        RewriteCase { "versionWithoutDigits", "<Brelvanix factoryVersion=\"new\" userMark=\"1\"/>", true },
        RewriteCase { "unparsable", "this is not <xml", true },
        RewriteCase { "damagedRootTag", "<Brelvcnix factoryVersion=\"5\" userMark=\"1\"/>", true },
        RewriteCase { "duplicateAttribute", "<Brelvanix factoryVersion=\"5\" userMark=\"1\" userMark=\"2\"/>", true },
        RewriteCase { "valueNotANumber",
                      "<Brelvanix factoryVersion=\"5\" userMark=\"1\"><PARAM id=\"cutoff\" value=\"nan\"/></Brelvanix>", true },
        RewriteCase { "version5", "<Brelvanix factoryVersion=\"5\" userMark=\"1\"/>", false },
        RewriteCase { "version7", "<Brelvanix factoryVersion=\"7\" userMark=\"1\"/>", false },
        RewriteCase { "leadingDigits", "<Brelvanix factoryVersion=\"12beta\" userMark=\"1\"/>", false },
        RewriteCase { "hugeVersion", "<Brelvanix factoryVersion=\"99999999999999999999\" userMark=\"1\"/>", false }),
    [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST_F (PresetLibraryTest, FactoryFilesThatCannotBeWrittenAreSkipped)
{
    // A folder where one preset file belongs, and a plain file where a whole category folder belongs.
    presetFolder.getChildFile ("Factory/Bass/Rumble Sub.bxpreset").createDirectory();
    presetFolder.getChildFile ("Factory").createDirectory();
    ASSERT_TRUE (presetFolder.getChildFile ("Factory/FX").replaceWithText ("in the way"));

    TestProcessor p;
    install (p);

    int fx = 0;
    for (const auto& preset : getFactoryPresets())
        if (preset.name.startsWith ("FX/"))
            ++fx;

    const auto names = p.presets.getAllPresets();
    // The folder in the way costs one preset and the plain file costs the whole FX category; the
    // install has to go on past each failure, so the rest of the bank is there.
    EXPECT_EQ (names.size(), 25 - 1 - fx);
    EXPECT_FALSE (names.contains ("Factory/Bass/Rumble Sub"));
    EXPECT_TRUE (names.contains ("Factory/Bass/Sine Sub Acid"));
    EXPECT_TRUE (names.contains ("Factory/Leads/Screamer"));
    EXPECT_EQ (presetFolder.getChildFile ("Factory/FX").loadFileAsString(), "in the way");
}

//==============================================================================
TEST_F (PresetLibraryTest, UserFilesListWithTheirFolders)
{
    TestProcessor p;
    install (p);
    writeFile ("Bass/My Acid.bxpreset", presetText ({}));
    writeFile ("my.acid.bxpreset", presetText ({}));
    writeFile ("Leads/Night/Deep/One.bxpreset", presetText ({}));
    writeFile (".hidden.bxpreset", presetText ({}));
    writeFile ("notes.txt", "not a preset");
    writeFile ("Bass/old.bxpreset.bak", "not a preset");
    presetFolder.getChildFile ("Folder.bxpreset").createDirectory();

    const auto names = p.presets.getAllPresets();
    // Four of the user's files count: the one starting with a dot does, and only the final
    // extension is taken off, so "my.acid.bxpreset" is listed as "my.acid". The text file, the
    // ".bak" and the folder named like a preset do not.
    EXPECT_EQ (names.size(), 25 + 4);
    for (auto* n : { "Bass/My Acid", "my.acid", "Leads/Night/Deep/One", ".hidden" })
        EXPECT_TRUE (names.contains (n)) << n;
    EXPECT_FALSE (names.contains ("Folder"));

    // Folders that hold only other folders, such as "Leads" and "Leads/Night", are no categories,
    // and presets at the top level add none.
    EXPECT_EQ (p.presets.getCategories(),
               juce::StringArray ({ "Bass", "Factory/Bass", "Factory/FX", "Factory/Leads", "Leads/Night/Deep" }));
    EXPECT_TRUE (p.presets.loadPreset ("my.acid"));
    EXPECT_TRUE (p.presets.loadPreset ("Leads/Night/Deep/One"));
}

TEST_F (PresetLibraryTest, SortIgnoresLetterCase)
{
    TestProcessor p;
    // Comparing in upper case and not in lower case decides where "_" goes: it is 0x5F, after 'Z'
    // (0x5A) but before 'a' (0x61).
    for (auto* n : { "c", "Zed", "a", "_x", "b2", "B" })
        writeFile (juce::String (n) + ".bxpreset", presetText ({}));

    // Upper-cased: A < B < B2 < C < ZED < _X ('_' sorts after the capitals).
    EXPECT_EQ (p.presets.getAllPresets(), juce::StringArray ({ "a", "B", "b2", "c", "Zed", "_x" }));
}

TEST_F (PresetLibraryTest, EmptyOrMissingFolderListsNothing)
{
    TestProcessor p;
    EXPECT_TRUE (p.presets.getAllPresets().isEmpty());
    EXPECT_TRUE (p.presets.getCategories().isEmpty());
    EXPECT_TRUE (presetFolder.isDirectory()) << "the folder is created on first use";

    // With nothing to step to, both calls must return without loading or renaming.
    p.presets.setCurrentPresetName ("Somewhere");
    p.presets.loadNextPreset();
    p.presets.loadPreviousPreset();
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Somewhere");
}

//==============================================================================
struct StepCase
{
    const char* current;
    bool next;
    const char* expected;
};

void PrintTo (const StepCase& c, std::ostream* os) { *os << (c.next ? "next from " : "previous from ") << c.current; }

class PresetStepTest : public PresetLibraryTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (PresetStepTest, WrapsAroundAndStartsFromTheEndsForUnknownNames)
{
    TestProcessor p;
    writeFile ("A.bxpreset", presetText ({ { ParamIDs::cutoff, 100.0 } }));
    writeFile ("B.bxpreset", presetText ({ { ParamIDs::cutoff, 200.0 } }));
    writeFile ("C.bxpreset", presetText ({ { ParamIDs::cutoff, 300.0 } }));

    // This sets the name alone and loads nothing, so the step starts from a name, not from a
    // loaded file; the cutoff checked below shows that the step really read one.
    p.presets.setCurrentPresetName (GetParam().current);
    if (GetParam().next)
        p.presets.loadNextPreset();
    else
        p.presets.loadPreviousPreset();

    const juce::String expected (GetParam().expected);
    EXPECT_EQ (p.presets.getCurrentPresetName(), expected);
    const float cutoff = expected == "A" ? 100.0f : expected == "B" ? 200.0f : 300.0f;
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), cutoff, 0.01f);
}

// "Init" is in no file, so next goes to the first preset and previous to the last; from "C" and
// "A" the step wraps round.
INSTANTIATE_TEST_SUITE_P (Cases,
                          PresetStepTest,
                          ::testing::Values (StepCase { "A", true, "B" },
                                             StepCase { "C", true, "A" },
                                             StepCase { "Init", true, "A" },
                                             StepCase { "c", true, "A" }, // names match exactly
                                             StepCase { "B", false, "A" },
                                             StepCase { "A", false, "C" },
                                             StepCase { "Init", false, "C" }));

TEST_F (PresetLibraryTest, StepsPassOverPresetsThatCannotBeLoadedAndNameThem)
{
    TestProcessor p;
    writeFile ("A.bxpreset", presetText ({ { ParamIDs::cutoff, 100.0 } }));
    writeFile ("B1.bxpreset", "not a preset");
    writeFile ("B2.bxpreset", "<Other/>");
    writeFile ("C.bxpreset", presetText ({ { ParamIDs::cutoff, 300.0 } }));

    // The passed list holds the skipped names in the direction of travel, so going back from C
    // gives B2 before B1. The starting name is not in it: from the damaged B1 just B2 is passed.
    const struct
    {
        const char* from;
        bool next;
        const char* loaded;
        juce::StringArray passed;
    } cases[] = {
        { "A", true, "C", { "B1", "B2" } },
        { "C", false, "A", { "B2", "B1" } },
        { "C", true, "A", {} },
        { "Init", true, "A", {} },
        { "B1", true, "C", { "B2" } }, // a name whose file went bad since
    };
    for (const auto& c : cases)
    {
        p.presets.setCurrentPresetName (c.from);
        const auto step = c.next ? p.presets.loadNextPreset() : p.presets.loadPreviousPreset();
        EXPECT_EQ (step.loaded, c.loaded) << c.from << (c.next ? " >" : " <");
        EXPECT_EQ (step.passed, c.passed) << c.from << (c.next ? " >" : " <");
        EXPECT_EQ (p.presets.getCurrentPresetName(), c.loaded);
    }

    // Nothing that loads: each file is tried once, and the name and the sound stay.
    ASSERT_TRUE (presetFolder.getChildFile ("A.bxpreset").replaceWithText ("damaged"));
    ASSERT_TRUE (presetFolder.getChildFile ("C.bxpreset").replaceWithText ("damaged"));
    p.presets.setCurrentPresetName ("Kept");
    p.setPlain (ParamIDs::cutoff, 555.0f);
    // "Kept" is unknown, so the step starts at A and goes once round the four files. An empty
    // loaded name is how a caller learns that nothing was found; without the limit of one round
    // this call would not end.
    const auto step = p.presets.loadNextPreset();
    EXPECT_TRUE (step.loaded.isEmpty());
    EXPECT_EQ (step.passed, juce::StringArray ({ "A", "B1", "B2", "C" }));
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 555.0f, 0.01f);
}

//==============================================================================
TEST_F (PresetLibraryTest, LoadingSetsUnnamedParametersToTheirDefaults)
{
    TestProcessor p;
    p.setPlain (ParamIDs::distMix, 0.3f);
    p.setPlain (ParamIDs::delayMix, 0.7f);
    p.setPlain (ParamIDs::tilt, 3.0f);

    // No element for distMix, one without a value for delayMix.
    writeFile ("User.bxpreset",
               "<Brelvanix><PARAM id=\"cutoff\" value=\"1234.5\"/><PARAM id=\"delayMix\"/>"
               "<PARAM id=\"tilt\" value=\"-2\"/><Unknown foo=\"bar\"/></Brelvanix>");

    ASSERT_TRUE (p.presets.loadPreset ("User"));
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::distMix), 1.0f);  // its default
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::delayMix), 0.0f); // its default
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::tilt), -2.0f);
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 1234.5f, 0.01f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "User");
    // An element the plugin has no use for stays in the tree, so it is still there when the state
    // is next written.
    EXPECT_TRUE (p.apvts.copyState().getChildWithName ("Unknown").isValid());
}

TEST_F (PresetLibraryTest, APresetWithoutASequencerElementKeepsTheLiveOneAndOneWithItReplacesIt)
{
    TestProcessor p;
    juce::ValueTree live ("SEQUENCER");
    live.setProperty ("enabled", 1, nullptr);
    live.setProperty ("steps", "C D# G", nullptr);
    // The child goes straight into the live tree, with nullptr for no undo, to give the processor
    // a sequencer before a preset is loaded.
    p.apvts.state.appendChild (live, nullptr);

    writeFile ("Plain.bxpreset", "<Brelvanix><PARAM id=\"cutoff\" value=\"900\"/></Brelvanix>");
    writeFile ("Lined.bxpreset", "<Brelvanix><PARAM id=\"cutoff\" value=\"700\"/><SEQUENCER enabled=\"0\" steps=\"F F\"/></Brelvanix>");

    ASSERT_TRUE (p.presets.loadPreset ("Plain"));
    auto kept = p.apvts.copyState().getChildWithName ("SEQUENCER");
    ASSERT_TRUE (kept.isValid());
    EXPECT_TRUE (kept.isEquivalentTo (live)) << kept.toXmlString();
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 900.0f, 0.01f);

    ASSERT_TRUE (p.presets.loadPreset ("Lined"));
    const auto state = p.apvts.copyState();
    // Counted because a load that kept the live element and added the preset's would leave two,
    // and a state with two is refused when it is read.
    int elements = 0;
    for (const auto& child : state)
        elements += child.hasType ("SEQUENCER") ? 1 : 0;
    EXPECT_EQ (elements, 1);
    EXPECT_EQ (state.getChildWithName ("SEQUENCER").getProperty ("steps").toString(), "F F");
    EXPECT_EQ ((int) state.getChildWithName ("SEQUENCER").getProperty ("enabled"), 0);
}

TEST_F (PresetLibraryTest, SavingTakesOnlyNamesEverySystemTakesAndOlderFilesStillLoad)
{
    TestProcessor p;
    // Besides characters Windows forbids, the rows cover device names in either letter case, as a
    // file, as a folder and before an extension ("nul", "Com1/Sound", "Lpt9.x"), and folders that
    // end in a dot or a space.
    const struct { const char* name; bool saved; } cases[] = {
        { "Bass/Deep One", true },  { "a:b", false },         { "CON", false },        { "Bass/nul", false },
        { "Folder./Inside", false }, { "Folder /Inside", false }, { "Pipe|Name", false }, { "Quote\"d", false },
        { "Star*", false },         { "Com1/Sound", false },  { "Lpt9.x", false },
    };
    for (const auto& c : cases)
    {
        // The two calls must agree on each row: a name reported as working has to be one the save
        // accepts.
        EXPECT_EQ (p.presets.nameWorksEverywhere (c.name), c.saved) << c.name;
        EXPECT_EQ (p.presets.savePreset (c.name), c.saved) << c.name;
    }
    EXPECT_EQ (p.presets.getAllPresets(), juce::StringArray ({ "Bass/Deep One" }));

   #if ! JUCE_WINDOWS
    // A file of such a name that is already there (an older build saved it) keeps loading here.
    writeFile ("Old:Name.bxpreset", "<Brelvanix><PARAM id=\"cutoff\" value=\"777\"/></Brelvanix>");
    ASSERT_TRUE (p.presets.loadPreset ("Old:Name"));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 777.0f, 0.01f);
   #endif
}

struct BadFileCase
{
    const char* label;
    const char* fileText; // nullptr: no file; "<dir>": a folder of that name
};

void PrintTo (const BadFileCase& c, std::ostream* os) { *os << c.label; }

class PresetBadFileTest : public PresetLibraryTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P (PresetBadFileTest, FailedLoadChangesNothing)
{
    TestProcessor p;
    p.setPlain (ParamIDs::cutoff, 777.0f);
    p.presets.setCurrentPresetName ("Kept");

    // A String cannot hold null, so "missing" and "empty" look alike here; the pointer is tested
    // again below so that "empty" creates a file and "missing" does not.
    const juce::String text (GetParam().fileText != nullptr ? GetParam().fileText : "");
    if (text == "<dir>")
        presetFolder.getChildFile ("Bad.bxpreset").createDirectory();
    else if (GetParam().fileText != nullptr)
        writeFile ("Bad.bxpreset", text);

    // Taken after the two settings above and compared as a whole tree, so an element added or
    // dropped by a failed load would be noticed as well as a changed value.
    const auto before = p.apvts.copyState();
    EXPECT_FALSE (p.presets.loadPreset ("Bad"));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 777.0f, 0.01f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_TRUE (p.apvts.copyState().isEquivalentTo (before));
}

// The last two fail whole: a repeated attribute is malformed XML, and two sequencer elements are
// refused, though a second PARAM for one parameter would merely be skipped.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    PresetBadFileTest,
    ::testing::Values (BadFileCase { "missing", nullptr },
                       BadFileCase { "folder", "<dir>" },
                       BadFileCase { "empty", "" },
                       BadFileCase { "notXml", "cutoff=100" },
                       BadFileCase { "truncatedXml", "<Brelvanix><PARAM id=\"cutoff\" value=\"100\"" },
                       BadFileCase { "otherRoot", "<OtherSynth><PARAM id=\"cutoff\" value=\"100\"/></OtherSynth>" },
                       BadFileCase { "duplicateAttribute",
                                     "<Brelvanix><PARAM id=\"cutoff\" value=\"100\" value=\"900\"/></Brelvanix>" },
                       BadFileCase { "twoSequencers",
                                     "<Brelvanix><PARAM id=\"cutoff\" value=\"100\"/><SEQUENCER/><SEQUENCER/></Brelvanix>" }),
    [] (const auto& testCase) { return std::string (testCase.param.label); });

// A preset from a newer build loads what this one knows: a damaged entry is skipped alone (its
// parameter then starts from its default, as one the file does not name), unknown parameters and
// elements are left aside, and a sequencer step this build cannot read is a rest.
TEST_F (PresetLibraryTest, APresetLoadsEveryEntryThisBuildReads)
{
    // A resonance of -1 is no value but a mark for the parameter's default, resolved in the check
    // below. The last row must stay last, since the code after the loop loads the file it leaves
    // behind.
    const std::vector<std::tuple<const char*, const char*, float>> cases {
        // what, the entries besides cutoff and delayMix, the resonance they give
        { "a value that is not a number", R"(<PARAM id="resonance" value="nan"/>)", -1.0f },
        { "a value beyond a double", R"(<PARAM id="resonance" value="1e99999999999"/>)", -1.0f },
        { "a second one for a parameter", R"(<PARAM id="resonance" value="0.3"/><PARAM id="resonance" value="0.9"/>)", 0.3f },
        { "a parameter this build lacks", R"(<PARAM id="resonance" value="0.4"/><PARAM id="warmth" value="0.5"/>)", 0.4f },
        { "an unknown element", R"(<PARAM id="resonance" value="0.4"/><MACROS><M a="1"/></MACROS>)", 0.4f },
        { "a step this build cannot read", R"(<PARAM id="resonance" value="0.4"/><SEQUENCER enabled="1" steps="C Zz D"/>)", 0.4f },
    };
    for (const auto& [what, entries, resonance] : cases)
    {
        TestProcessor p;
        p.setPlain (ParamIDs::resonance, 0.8f);
        p.setPlain (ParamIDs::cutoff, 777.0f);
        writeFile ("Newer.bxpreset", juce::String (R"(<Brelvanix><PARAM id="cutoff" value="1234.5"/>)") + entries
                                         + R"(<PARAM id="delayMix" value="0.625"/></Brelvanix>)");
        ASSERT_TRUE (p.presets.loadPreset ("Newer")) << what;
        EXPECT_NEAR (p.plain (ParamIDs::cutoff), 1234.5f, 0.01f) << what;
        EXPECT_FLOAT_EQ (p.plain (ParamIDs::delayMix), 0.625f) << what;
        EXPECT_NEAR (p.plain (ParamIDs::resonance), resonance < 0.0f ? p.plainDefault (ParamIDs::resonance) : resonance, 1.0e-6f)
            << what;
        EXPECT_EQ (p.presets.getCurrentPresetName(), "Newer") << what;
    }

    // The pattern around the unreadable step is the preset's.
    TestProcessor p;
    ASSERT_TRUE (p.presets.loadPreset ("Newer"));
    SequencerSettings read;
    ASSERT_TRUE (SequencerState::fromTree (p.apvts.copyState().getChildWithName (SequencerState::elementType), read));
    EXPECT_TRUE (read.enabled);
    // "C Zz D" is three steps: the unreadable one keeps its place as a rest, so D stays third with
    // semitone 2, two above C.
    EXPECT_EQ (read.pattern.length, 3);
    EXPECT_EQ (read.pattern.steps[1].gate, StepGate::rest);
    EXPECT_EQ (read.pattern.steps[2].semitone, 2);
}

TEST_F (PresetLibraryTest, RootTagIsMatchedWithoutRegardToCase)
{
    TestProcessor p;
    writeFile ("Loud.bxpreset", presetText ({ { ParamIDs::cutoff, 321.0 } }, "BRELVANIX"));
    EXPECT_TRUE (p.presets.loadPreset ("Loud"));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 321.0f, 0.01f);
}

//==============================================================================
TEST_F (PresetLibraryTest, SavingIntoNewNestedFoldersAndOverwriting)
{
    TestProcessor p;
    p.setPlain (ParamIDs::cutoff, 1500.0f);
    EXPECT_TRUE (p.presets.savePreset ("Leads/Night/Acid 1"));

    const auto file = presetFolder.getChildFile ("Leads/Night/Acid 1.bxpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Leads/Night/Acid 1");
    EXPECT_NEAR (paramValueInFile (file, ParamIDs::cutoff), 1500.0, 0.01);
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), ParamIDs::count);

    p.setPlain (ParamIDs::cutoff, 250.0f);
    EXPECT_TRUE (p.presets.savePreset ("Leads/Night/Acid 1"));
    EXPECT_NEAR (paramValueInFile (file, ParamIDs::cutoff), 250.0, 0.01);

    // Nothing but the preset is left beside it.
    EXPECT_EQ (filesBelow (presetFolder).size(), 1);

    // The reset moves cutoff away from 250, so the load that follows has to bring it back from the
    // file.
    p.presets.resetToInit();
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Init");
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::cutoff), p.plainDefault (ParamIDs::cutoff));
    ASSERT_TRUE (p.presets.loadPreset ("Leads/Night/Acid 1"));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 250.0f, 0.01f);
}

TEST_F (PresetLibraryTest, SavingWithAnEmptyNameDoesNothing)
{
    TestProcessor p;
    p.presets.setCurrentPresetName ("Kept");
    EXPECT_FALSE (p.presets.savePreset ({}));
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_TRUE (filesBelow (presetFolder).isEmpty());
}

TEST_F (PresetLibraryTest, ResetToInitSetsEveryDefault)
{
    TestProcessor p;
    // Each parameter goes to an end of its range away from its default: a normalised default of
    // 0.7 gives 0, one of 0.5 or less gives 1. None can start at its default, so a parameter the
    // reset forgot is found.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    p.presets.setCurrentPresetName ("Something");

    p.presets.resetToInit();

    EXPECT_EQ (p.presets.getCurrentPresetName(), "Init");
    for (auto* id : ParamIDs::all)
        EXPECT_FLOAT_EQ (p.plain (id), p.plainDefault (id)) << id;
}

TEST_F (PresetLibraryTest, DeleteRemovesTheFileAndKeepsTheName)
{
    TestProcessor p;
    install (p);
    p.presets.setCurrentPresetName ("Factory/FX/Crushed Acid");

    EXPECT_TRUE (p.presets.deletePreset ("Factory/FX/Crushed Acid"));
    EXPECT_FALSE (presetFolder.getChildFile ("Factory/FX/Crushed Acid.bxpreset").exists());
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Factory/FX/Crushed Acid");
    EXPECT_FALSE (p.presets.deletePreset ("Factory/FX/Crushed Acid"));
    EXPECT_FALSE (p.presets.deletePreset ("Factory/FX")); // a folder is not a preset
    EXPECT_TRUE (presetFolder.getChildFile ("Factory/FX").isDirectory());
    EXPECT_EQ (p.presets.getAllPresets().size(), 24);
}

//==============================================================================
class PresetNameRefusalTest : public PresetLibraryTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (PresetNameRefusalTest, NamesThatDoNotNameAFileInsideTheFolderAreRefused)
{
    TestProcessor p;
    p.setPlain (ParamIDs::cutoff, 999.0f);
    p.presets.setCurrentPresetName ("Kept");

    // Decoy presets where each refused name would lead, all outside the preset folder.
    const juce::String outsideText = presetText ({ { ParamIDs::cutoff, 50.0 } });
    for (auto* path : { "outside.bxpreset", ".config/Ostrevane Works/Brelvanix/outside.bxpreset", "x.bxpreset" })
        ASSERT_TRUE (home.getChildFile (path).getParentDirectory().createDirectory()
                     && home.getChildFile (path).replaceWithText (outsideText));

    juce::String name (GetParam());
    name = name.replace ("$HOME", home.getFullPathName());

    // Counted over the whole home, not just the preset folder, and after the decoys are in place,
    // so a file saved one or more levels up is noticed too.
    const auto filesBefore = filesBelow (home).size();

    EXPECT_FALSE (p.presets.loadPreset (name)) << name;
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 999.0f, 0.01f);
    EXPECT_FALSE (p.presets.deletePreset (name)) << name;
    EXPECT_FALSE (p.presets.savePreset (name)) << name;

    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (filesBelow (home).size(), filesBefore) << name;
    // Contents are checked and not just existence: a save that got through would overwrite a decoy
    // and leave the file count as it was.
    for (auto* path : { "outside.bxpreset", ".config/Ostrevane Works/Brelvanix/outside.bxpreset", "x.bxpreset" })
        EXPECT_EQ (home.getChildFile (path).loadFileAsString(), outsideText) << path;
}

// Starting from the preset folder, "../outside" is one level up and four levels up is the home
// folder, where decoys lie. "~/x" must not be read as a path in the home folder. "Bass/" and
// "a//b" do not leave the preset folder but have an empty part, so they name no file either.
INSTANTIATE_TEST_SUITE_P (Cases,
                          PresetNameRefusalTest,
                          ::testing::Values ("../outside",
                                             "../../../../outside",
                                             "Bass/../../outside",
                                             "..",
                                             "$HOME/outside",
                                             "/tmp/../$HOME/x",
                                             "~/x",
                                             "Bass/",
                                             "a//b"));

//==============================================================================
// Names Windows refuses or reads otherwise ("a:b" would be a hidden stream of the file "a", "CON" the
// console, and "Bass." the folder "Bass"): there they name no preset, so saving writes nothing and
// changes nothing, as for a name outside the folder. Saving refuses them on every system (a preset
// saved on Linux must load on Windows); where the file system takes them, a file of such a name
// that is already there (an older build's) keeps listing, loading and deleting.
class WindowsRefusedNameTest : public PresetLibraryTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (WindowsRefusedNameTest, SavingFailsCleanlyEverywhereAndAnOlderFileWorksWhereTheFileSystemTakesIt)
{
    TestProcessor p;
    const juce::String name (GetParam());
    p.setPlain (ParamIDs::cutoff, 777.0f);
    p.presets.setCurrentPresetName ("Kept");
    ASSERT_TRUE (p.presets.savePreset ("Other"));
    // savePreset made "Other" the current name, so "Kept" has to be set again before the checks on
    // it.
    p.presets.setCurrentPresetName ("Kept");
    const auto filesBefore = filesBelow (home).size();

#if JUCE_WINDOWS
    EXPECT_EQ (p.presets.getFileForName (name), juce::File()) << name;
    EXPECT_FALSE (p.presets.savePreset (name)) << name;
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (filesBelow (home).size(), filesBefore) << name;
    EXPECT_FALSE (p.presets.loadPreset (name)) << name;
    EXPECT_FALSE (p.presets.deletePreset (name)) << name;
    EXPECT_EQ (p.presets.getAllPresets(), juce::StringArray ("Other"));
#else
    EXPECT_FALSE (p.presets.savePreset (name)) << name;
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (filesBelow (home).size(), filesBefore) << name;

    writeFile (name + ".bxpreset", "<Brelvanix><PARAM id=\"cutoff\" value=\"777\"/></Brelvanix>");
    // Exactly one more file shows that the file system took the name as it is, so the checks that
    // follow deal with this very name.
    EXPECT_EQ (filesBelow (home).size(), filesBefore + 1) << name;
    EXPECT_TRUE (p.presets.getAllPresets().contains (name)) << name;
    // Moved off 777 so that the value checked after the load has to come from the file and not
    // from the setting at the top.
    p.setPlain (ParamIDs::cutoff, 2000.0f);
    ASSERT_TRUE (p.presets.loadPreset (name)) << name;
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 777.0f, 0.01f);
    EXPECT_TRUE (p.presets.deletePreset (name)) << name;
#endif
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          WindowsRefusedNameTest,
                          ::testing::Values ("a:b", "why?", "Star*", "<angle>", "pipe|line", "say \"hi\"",
                                             "CON", "nul", "Bass/COM1", "LPT9", "AUX/My Bass", "Leads./Acid",
                                             "Leads /Acid", "tab\there"));

// The preset folder lies in the part of the user's profile that roams with the user on Windows, and
// in the configuration folder elsewhere.
TEST (PresetPlaces, PresetsLiveInTheUsersApplicationData)
{
    TestProcessor p;
    const auto folder = p.presets.getPresetFolder();
    EXPECT_TRUE (folder.isDirectory());

#if JUCE_WINDOWS
    const juce::File roaming (juce::SystemStats::getEnvironmentVariable ("APPDATA", {}));
    ASSERT_TRUE (roaming.isDirectory());
    EXPECT_EQ (folder, roaming.getChildFile ("Ostrevane Works").getChildFile ("Brelvanix").getChildFile ("Presets"));
    EXPECT_FALSE (folder.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {}))));
#else
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    ASSERT_TRUE (config.isDirectory());
    EXPECT_EQ (folder, config.getChildFile ("Ostrevane Works/Brelvanix/Presets"));
#endif
}

//==============================================================================
// The process may not write more than a few hundred bytes into any file while this is alive: every
// preset write then stops part-way, as on a full disk. Works for any user, root included.
class ScopedFileSizeLimit
{
public:
    // The limit holds for the whole process, so other files written meanwhile are held to it too;
    // keep the scope down to the one call under test.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignoring it,
        // before the limit is set, turns the event into a failed write that the program can
        // report.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, whereas it could not undo a lowered hard limit in the destructor.
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        // The reverse order of the constructor: the limit goes first, so there is no moment when
        // the earlier handler is back and the limit still holds.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // The tests assert this, since without the limit the write would succeed and the failure under
    // test would not happen.
    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

TEST_F (PresetLibraryTest, AWriteThatCannotCompleteLeavesTheOlderFileIntact)
{
    TestProcessor p;
    p.setPlain (ParamIDs::cutoff, 1000.0f);
    p.presets.savePreset ("Keep");
    const auto file = presetFolder.getChildFile ("Keep.bxpreset");
    const auto original = file.loadFileAsString();
    // The text must be longer than the 512 bytes allowed below, or the save would fit and nothing
    // would fail.
    ASSERT_GT (original.length(), 1000);

    p.setPlain (ParamIDs::cutoff, 2000.0f);
    {
        ScopedFileSizeLimit limit (512);
        ASSERT_TRUE (limit.active);
        EXPECT_FALSE (p.presets.savePreset ("Keep")) << "the failed write is reported";
    }

    // Writing straight into the file would have left 512 bytes of it at most; the new text has to
    // be complete before it takes the old one's place.
    EXPECT_EQ (file.loadFileAsString(), original);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Keep"); // the name follows the save all the same
    EXPECT_EQ (filesBelow (presetFolder).size(), 1) << "no temporary file is left behind";
    ASSERT_TRUE (p.presets.loadPreset ("Keep"));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 1000.0f, 0.01f);
}

TEST_F (PresetLibraryTest, FactoryInstallThatCannotWriteLeavesNoBrokenFiles)
{
    TestProcessor p;
    {
        // A bank file holds an element for each parameter and so needs more than 512 bytes; none
        // can be completed under the limit.
        ScopedFileSizeLimit limit (512);
        ASSERT_TRUE (limit.active);
        install (p);
    }
    EXPECT_TRUE (p.presets.getAllPresets().isEmpty());
    EXPECT_TRUE (filesBelow (presetFolder).isEmpty());

    // This is the same processor again, so the failed attempt must not be remembered as done.
    install (p); // the next construction succeeds in full
    EXPECT_EQ (p.presets.getAllPresets().size(), 25);
}
