#include "PresetTestSupport.h"

#include "presets/UserPatterns.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternText.h"

#include <functional>
#include <tuple>

using presets_test::FreshHomeTest;

namespace
{
class UserPatternsTest : public FreshHomeTest
{
protected:
    juce::File folder() const { return UserPatterns::folderBeside (presetFolder); }
    UserPatterns patterns() const { return UserPatterns (folder()); }

    void writePatternFile (const juce::String& fileName, const juce::String& text)
    {
        // A test may write a file before any save has run, so the folder may not exist yet. An
        // ASSERT that fails in this helper ends the helper only, and the calling test goes on.
        folder().createDirectory();
        ASSERT_TRUE (folder().getChildFile (fileName).replaceWithText (text));
    }

    static Pattern slideCity()
    {
        Pattern p;
        EXPECT_TRUE (makeFactoryPattern ("Slide City", p));
        return p;
    }
};
} // namespace

TEST_F (UserPatternsTest, ASavedPatternIsASmallFileBesideThePresetsThatLoadsExactly)
{
    auto p = slideCity();
    // These fields are changed so that the file has to carry them too, not just the factory steps.
    p.length = 11;
    p.swing = 0.62f;
    p.rootNote = 45;
    p.rate = StepRate::sixteenthTriplet;
    ASSERT_TRUE (patterns().save ("Night Drive", p));

    const auto file = presetFolder.getSiblingFile ("Patterns").getChildFile ("Night Drive.bxpattern");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_LT (file.getSize(), 1024) << "a pattern alone, not a sound";
    EXPECT_FALSE (presetFolder.getChildFile ("Night Drive.bxpreset").exists());

    Pattern back;
    ASSERT_TRUE (patterns().load ("Night Drive", back));
    EXPECT_EQ (back, p);
    EXPECT_TRUE (patterns().exists ("Night Drive"));

    // Saving again under the name replaces it.
    p.length = 3;
    ASSERT_TRUE (patterns().save ("Night Drive", p));
    ASSERT_TRUE (patterns().load ("Night Drive", back));
    EXPECT_EQ (back.length, 3);
}

TEST_F (UserPatternsTest, TheListHoldsOnlyReadablePatternsSortedAndNamesAreChecked)
{
    for (const auto* name : { "bassline", "Acid 2", "acid 1" })
        ASSERT_TRUE (patterns().save (name, slideCity())) << name;
    writePatternFile ("Broken.bxpattern", "<BrelvanixPattern version=\"1\" steps=\"Q\"");
    writePatternFile ("Preset.bxpreset", "<BrelvanixPattern version=\"1\"/>");
    writePatternFile (".hidden.part", "<BrelvanixPattern version=\"1\"/>");
    folder().getChildFile ("Folder.bxpattern").createDirectory();
    EXPECT_EQ (patterns().names(), juce::StringArray ({ "acid 1", "Acid 2", "bassline" }));

    for (const auto* bad : { "", " lead", "lead ", ".hidden", "trail.", "a/b", "..\\up", "../up", "co:lon", "tab\there",
                             "star*", "quote\"", "new\nline", "CON", "lpt1", "nul.txt" })
    {
        EXPECT_FALSE (UserPatterns::isValidName (bad)) << bad;
        EXPECT_FALSE (patterns().save (bad, slideCity())) << bad;
    }
    EXPECT_FALSE (UserPatterns::isValidName (juce::String::repeatedString ("x", UserPatterns::maxNameLength + 1)));
    EXPECT_TRUE (UserPatterns::isValidName (juce::String::repeatedString ("x", UserPatterns::maxNameLength)));
    EXPECT_TRUE (UserPatterns::isValidName (juce::CharPointer_UTF8 ("Tiefe Gr\xc3\xbc" "ße")));
    EXPECT_EQ (patterns().names().size(), 3) << "nothing was written outside or beside";
    EXPECT_FALSE (presetFolder.getParentDirectory().getChildFile ("up.bxpattern").exists());

    EXPECT_TRUE (UserPatterns (juce::File()).names().isEmpty());
    EXPECT_FALSE (UserPatterns (juce::File()).save ("x", slideCity()));
}

// What a newer build may add inside a pattern file of ours is skipped alone: each attribute this
// build cannot read keeps its default, each step it cannot read is a rest, and elements inside the
// root are left aside; the rest of the pattern is taken.
TEST_F (UserPatternsTest, WhatThisBuildCannotReadIsSkippedAloneAndTheRestTaken)
{
    const juce::String others = "steps=\"C D# _ .\" length=\"4\" swing=\"0.6\" root=\"40\"";
    Pattern taken;
    ASSERT_TRUE (PatternText::parse ("C D# _ .", taken));
    taken.length = 4;
    taken.swing = 0.6f;
    taken.rootNote = 40;

    const std::vector<std::tuple<const char*, juce::String, std::function<void (Pattern&)>>> cases {
        { "an unknown step", "<BrelvanixPattern version=\"1\" " + others.replace ("D#", "Dv") + "/>",
          [] (Pattern& p) { p.steps[1] = PatternStep { 0, 0, StepGate::rest, false, false }; } },
        { "too many steps", "<BrelvanixPattern version=\"1\" " + others.replace ("C D# _ .", juce::String::repeatedString ("C ", 33)) + "/>",
          [] (Pattern& p) { for (auto& step : p.steps) step = PatternStep { 0, 0, StepGate::note, false, false }; } },
        { "length beyond", "<BrelvanixPattern version=\"1\" " + others.replace ("length=\"4\"", "length=\"33\"") + "/>",
          [] (Pattern& p) { p.length = 4; } }, // the steps' own count
        { "length zero", "<BrelvanixPattern version=\"1\" " + others.replace ("length=\"4\"", "length=\"0\"") + "/>",
          [] (Pattern&) {} }, // the steps' own count, 4
        { "a root too high", "<BrelvanixPattern version=\"1\" " + others.replace ("\"40\"", "\"120\"") + "/>",
          [] (Pattern& p) { p.rootNote = Pattern {}.rootNote; } },
        { "swing not a number", "<BrelvanixPattern version=\"1\" " + others.replace ("0.6", "nan") + "/>",
          [] (Pattern& p) { p.swing = Pattern {}.swing; } },
        { "swing beyond", "<BrelvanixPattern version=\"1\" " + others.replace ("0.6", "0.9") + "/>",
          [] (Pattern& p) { p.swing = Pattern {}.swing; } },
        { "a fractional root", "<BrelvanixPattern version=\"1\" " + others.replace ("\"40\"", "\"48.5\"") + "/>",
          [] (Pattern& p) { p.rootNote = Pattern {}.rootNote; } },
        { "a rate unknown", "<BrelvanixPattern version=\"1\" rate=\"4\" " + others + "/>", [] (Pattern&) {} },
        { "an unknown attribute", "<BrelvanixPattern version=\"1\" feel=\"loose\" " + others + "/>", [] (Pattern&) {} },
        { "a child element", "<BrelvanixPattern version=\"1\" " + others + "><PARAM id=\"cutoff\" value=\"1\"/></BrelvanixPattern>",
          [] (Pattern&) {} },
    };

    for (const auto& [what, text, change] : cases)
    {
        writePatternFile ("Newer.bxpattern", text);
        Pattern expected = taken;
        change (expected);
        Pattern p = slideCity();
        EXPECT_TRUE (patterns().load ("Newer", p)) << what;
        EXPECT_EQ (p, expected) << what;
        EXPECT_TRUE (patterns().names().contains ("Newer")) << what;
        const auto bytes = text.toStdString();
        EXPECT_EQ (UserPatterns::read (bytes.data(), bytes.size()), std::optional<Pattern> (expected)) << what;
    }
}

TEST_F (UserPatternsTest, HostileFilesAreRefusedWholeAndChangeNothing)
{
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "not xml", "C C C" },
        { "another root", "<Brelvanix version=\"1\" steps=\"C\"/>" },
        { "an entity", "<!DOCTYPE p [<!ENTITY e \"C C\">]><BrelvanixPattern version=\"1\" steps=\"&e;\"/>" },
        { "two roots", "<BrelvanixPattern version=\"1\"/><BrelvanixPattern version=\"1\"/>" },
        { "a duplicate attribute", "<BrelvanixPattern version=\"1\" steps=\"C\" steps=\"D\"/>" },
        { "larger than a pattern", "<BrelvanixPattern version=\"1\" pad=\"" + juce::String::repeatedString ("x", 20000) + "\"/>" },
    };

    for (const auto& [what, text] : cases)
    {
        writePatternFile ("Hostile.bxpattern", text);
        Pattern p = slideCity();
        EXPECT_FALSE (patterns().load ("Hostile", p)) << what;
        EXPECT_EQ (p, slideCity()) << what << ": a refusal changes nothing";
        EXPECT_FALSE (patterns().names().contains ("Hostile")) << what;
        const auto bytes = text.toStdString();
        EXPECT_FALSE (UserPatterns::read (bytes.data(), bytes.size()).has_value()) << what;
    }

    // What the instrument writes by hand reads: missing attributes keep their defaults.
    writePatternFile ("Hand.bxpattern", "<BrelvanixPattern version=\"1\" steps=\"C D# _ .\" length=\"4\"/>");
    Pattern p;
    ASSERT_TRUE (patterns().load ("Hand", p));
    Pattern expected;
    ASSERT_TRUE (PatternText::parse ("C D# _ .", expected));
    expected.length = 4;
    EXPECT_EQ (p, expected);
}

// The version tells which layout a file has, never whether it is ours (its root says that): a file
// without one counts as the first layout, and one from a later version is read for what this build
// understands, so a pattern saved by a newer build still loads.
TEST_F (UserPatternsTest, FilesOfAnyVersionReadWhatThisBuildUnderstands)
{
    const struct { const char* what; const char* version; } cases[] = {
        { "no version", "" },
        { "the first", " version=\"1\"" },
        { "a later version", " version=\"2\"" },
        { "a much later version", " version=\"99999999999999\"" },
        { "a version this build cannot read", " version=\"3.1-beta\"" },
    };
    Pattern expected;
    ASSERT_TRUE (PatternText::parse ("C D# _ .", expected));
    expected.length = 4;

    for (const auto& c : cases)
    {
        const auto text = juce::String ("<BrelvanixPattern") + c.version + " steps=\"C D# _ .\" length=\"4\"/>";
        writePatternFile ("Versioned.bxpattern", text);
        Pattern p;
        ASSERT_TRUE (patterns().load ("Versioned", p)) << c.what;
        EXPECT_EQ (p, expected) << c.what;
        EXPECT_TRUE (patterns().names().contains ("Versioned")) << c.what;
    }

    // What this build writes names its version.
    ASSERT_TRUE (patterns().save ("Written", expected));
    const auto xml = juce::parseXML (folder().getChildFile ("Written.bxpattern"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
}

TEST_F (UserPatternsTest, APatternIsDeletedOrRenamedAloneAndARefusalChangesNothing)
{
    const auto store = patterns();
    ASSERT_TRUE (store.save ("Mine", slideCity()));
    ASSERT_TRUE (store.save ("Other", Pattern {}));

    // Refused: no such pattern, a name that is no name, a name another pattern has, no change.
    const struct { const char* from; const char* to; } refused[] = {
        { "Missing", "New" }, { "Mine", "a:b" }, { "Mine", "" }, { "Mine", "Other" }, { "Mine", "Mine" }, { "Mine", "../Out" },
    };
    for (const auto& r : refused)
    {
        EXPECT_FALSE (store.rename (r.from, r.to)) << r.from << " -> " << r.to;
        EXPECT_EQ (store.names(), juce::StringArray ({ "Mine", "Other" })) << r.from << " -> " << r.to;
    }
    Pattern other;
    ASSERT_TRUE (store.load ("Other", other));
    EXPECT_EQ (other, Pattern {}) << "the pattern in the way stays as it was";

    ASSERT_TRUE (store.rename ("Mine", "Slides"));
    EXPECT_EQ (store.names(), juce::StringArray ({ "Other", "Slides" }));
    Pattern moved;
    ASSERT_TRUE (store.load ("Slides", moved));
    EXPECT_EQ (moved, slideCity()) << "renamed, not rewritten";
    ASSERT_TRUE (store.rename ("Slides", "SLIDES")) << "a change of case alone";
    EXPECT_TRUE (store.names().contains ("SLIDES"));

    EXPECT_FALSE (store.remove ("Missing"));
    EXPECT_FALSE (store.remove ("../Other"));
    ASSERT_TRUE (store.remove ("SLIDES"));
    EXPECT_EQ (store.names(), juce::StringArray ({ "Other" }));
}
