// The preset browser as the editor shows it: the library as it is on disk, the search, the stars
// kept among the user's settings, the keys that audition and load, and renaming and deleting the
// user's own presets. The real keys of a real keyboard (through the window system) are in
// DialogKeyboardTests.cpp.

#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetFavourites.h"
#include "params/ParameterIDs.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
using brelvanix::ui::PresetBrowser;
using brelvanix::UserSettings;
using brelvanix::ui::PresetFavourites;

namespace
{
// Runs a preset browser against a real preset folder and checks what it lists, loads, stars,
// renames and deletes. The constructor fills the folder with the factory bank and two user
// presets; most tests then call open() to build a browser over the same library and drive it
// through its search text, key presses or direct calls. Results are read back from the browser's
// rows and selection, the library's current preset and the settings file that holds the stars. The
// destructor deletes both the folder and that file, so tests must not run at the same time over
// the same folder.
class PresetBrowserTest : public ::testing::Test
{
protected:
    PresetBrowserTest()
    {
        // Dialogs are made (not shown) here; on a display without a window manager X complains.
        if (haveDisplay())
            ignoreXErrors();
        library.installFactoryPresets (getFactoryPresets());
        // A save stores the sound as it is at that moment, so the cutoff is set before the save.
        // "Live/Set 1" holds 777 Hz and "Scratch" 555 Hz, which lets a test tell from the cutoff
        // which of the two was loaded.
        setCutoff (777.0f);
        library.savePreset ("Live/Set 1");
        setCutoff (555.0f);
        library.savePreset ("Scratch");
        // Loaded last, so that the current preset is a known one and neither of the two just
        // saved.
        library.loadPreset ("Factory/Bass/Knock Acid");
    }

    ~PresetBrowserTest() override
    {
        // The browser goes first, while the folder it lists still exists.
        browser.reset();
        // Each test starts from the factory bank and no stars.
        settingsFile().deleteFile();
        library.getPresetFolder().deleteRecursively();
    }

    // Builds the browser without a window. onClose merely counts: nothing hides or destroys the
    // browser, so a test can go on using it after Return or Escape.
    PresetBrowser& open()
    {
        browser = std::make_unique<PresetBrowser> (library, PresetFavourites (library));
        browser->setLookAndFeel (&lnf);
        browser->setBounds (0, 0, PresetBrowser::preferredWidth, PresetBrowser::preferredHeight);
        browser->onClose = [this] { ++closes; };
        return *browser;
    }

    // Gives the names in row order, so comparing with it checks the order too. It reads through
    // browser, so open() must have run.
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& entry : browser->getShownEntries())
            names.add (entry.name);
        return names;
    }

    // Takes hertz and converts, because the host-facing setter works in the range 0 to 1. That
    // round trip can cost a little precision, so tests compare cutoff() within 0.5 Hz.
    void setCutoff (float hz)
    {
        auto& cutoff = *processor.apvts.getParameter (ParamIDs::cutoff);
        cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (hz));
    }
    float cutoff() const { return processor.apvts.getRawParameterValue (ParamIDs::cutoff)->load(); }

    // Hands the key straight to the search field, so no keyboard focus is needed. The result says
    // whether the key was used.
    bool press (int keyCode) { return browser->getSearchField().keyPressed (juce::KeyPress (keyCode)); }
    juce::File settingsFile() const { return UserSettings::fileBeside (library.getPresetFolder()); }

    BrelvanixProcessor processor;
    PresetManager library { processor, processor.apvts, "Brelvanix", ".bxpreset" };
    AcidLookAndFeel lnf;
    // Declared after library and lnf so that it is destroyed before them; it has been given a
    // pointer to lnf.
    std::unique_ptr<PresetBrowser> browser;
    int closes = 0;
};
} // namespace

TEST_F (PresetBrowserTest, ListsEveryPresetOnDiskWithItsCategoryAndSelectsTheCurrentOne)
{
    auto& b = open();

    EXPECT_EQ (shownNames(), library.getAllPresets());
    // The two extra are "Live/Set 1" and "Scratch" from the constructor.
    EXPECT_EQ ((int) b.getShownEntries().size(), (int) getFactoryPresets().size() + 2);
    EXPECT_EQ (b.getSelectedName(), "Factory/Bass/Knock Acid");

    for (const auto& entry : b.getShownEntries())
    {
        // A preset outside any folder has an empty category: "Scratch" is its own title, while
        // "Live/Set 1" splits into "Live" and "Set 1".
        EXPECT_EQ (entry.category.isEmpty() ? entry.title : entry.category + "/" + entry.title, entry.name);
        EXPECT_EQ (entry.factory, entry.name.startsWith ("Factory/")) << entry.name;
    }

    // A file that arrives while the browser is open shows at the next reading.
    library.savePreset ("Arrived");
    b.reload();
    EXPECT_TRUE (shownNames().contains ("Arrived"));
}

TEST_F (PresetBrowserTest, TypingFiltersByNameAndCategory)
{
    auto& b = open();
    int leads = 0;
    for (const auto& name : library.getAllPresets())
        leads += name.startsWith ("Factory/Leads/") ? 1 : 0;
    // With a single lead, the "leads" case could not show that one search finds several presets.
    ASSERT_GT (leads, 1);

    struct Case
    {
        const char* typed;
        std::function<bool (const juce::String&)> expected;
    };
    // The cases pin down the matching: case is ignored, spaces around the text do not count, and
    // several words must all match, though not side by side. "bass sub" finds presets in the Bass
    // folder with "sub" somewhere in the name. An empty search shows everything.
    const Case cases[] = {
        { "knock", [] (const juce::String& n) { return n == "Factory/Bass/Knock Acid"; } },
        { "KNOCK", [] (const juce::String& n) { return n == "Factory/Bass/Knock Acid"; } },
        { "leads", [] (const juce::String& n) { return n.startsWith ("Factory/Leads/"); } },
        { "bass sub", [] (const juce::String& n) { return n.startsWith ("Factory/Bass/") && n.containsIgnoreCase ("sub"); } },
        { "live", [] (const juce::String& n) { return n == "Live/Set 1"; } },
        { "  scratch ", [] (const juce::String& n) { return n == "Scratch"; } },
        { "no such preset", [] (const juce::String&) { return false; } },
        { "", [] (const juce::String&) { return true; } },
    };

    for (const auto& c : cases)
    {
        b.setSearchText (c.typed);
        // Built by walking the library in its own order, so a filter that found the right presets
        // but reordered them would fail.
        juce::StringArray expected;
        for (const auto& name : library.getAllPresets())
            if (c.expected (name))
                expected.add (name);
        EXPECT_EQ (shownNames(), expected) << c.typed;
        // The first match is the one Return would load; without matches nothing is selected.
        if (juce::String (c.typed).isNotEmpty())
        {
            EXPECT_EQ (b.getSelectedName(), expected.isEmpty() ? juce::String() : expected[0]) << c.typed;
        }
    }
}

TEST_F (PresetBrowserTest, StarsAreKeptForTheUserBesideTheirOtherSettings)
{
    // Written before any star, so that a star save which replaced the whole file would lose it and
    // fail below.
    ASSERT_TRUE (UserSettings (settingsFile()).set ("editorZoom", "150"));
    auto& b = open();
    b.setSearchText ("set 1");
    ASSERT_EQ (shownNames(), juce::StringArray ("Live/Set 1"));
    // The argument is a row among those shown, not an index into the library, so the search first
    // narrows the list to one preset.
    b.toggleFavourite (0);
    b.setSearchText ("knock");
    b.toggleFavourite (0);

    // The stored list keeps the order of starring, "Live/Set 1" first. The browser further down
    // shows the same two in library order, with the factory preset first.
    EXPECT_EQ (PresetFavourites (library).load(), juce::StringArray ({ "Live/Set 1", "Factory/Bass/Knock Acid" }));
    EXPECT_EQ (UserSettings (settingsFile()).get ("editorZoom").value_or (""), "150") << "other settings stay";

    // Another browser (another instance, a later session) shows the same stars.
    browser.reset();
    auto& again = open();
    again.setFavouritesOnly (true);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Factory/Bass/Knock Acid", "Live/Set 1" }));
    for (const auto& entry : again.getShownEntries())
        EXPECT_TRUE (entry.favourite);

    // Row 0 is now Knock Acid. Taking its star away while only favourites are shown must drop the
    // row at once, without a reload.
    again.toggleFavourite (0);
    EXPECT_EQ (shownNames(), juce::StringArray ("Live/Set 1"));
    EXPECT_EQ (PresetFavourites (library).load(), juce::StringArray ("Live/Set 1"));
}

TEST_F (PresetBrowserTest, FavouritesSpreadOverEntriesAndKeepNamesNotOnDisk)
{
    const PresetFavourites stars (settingsFile());
    juce::StringArray names;
    // None of these names exists as a preset, so load() must not filter by what is on disk. At 46
    // to 48 characters a name, 120 of them come to 5650 characters, which forces the list over
    // several settings entries.
    for (int i = 0; i < 120; ++i)
        names.add ("Some Folder/A Rather Long Preset Name Number " + juce::String (i));

    for (const auto& name : names)
        ASSERT_TRUE (stars.set (name, true)) << name;
    EXPECT_EQ (stars.load(), names) << "far more than one settings value holds";
    EXPECT_TRUE (UserSettings (settingsFile()).get ("presetFavourites2").has_value());

    // Leaves the last two names, 118 and 119, so the survivors must be gathered again and the
    // spare entry removed.
    for (int i = 0; i < 118; ++i)
        ASSERT_TRUE (stars.set (names[i], false));
    EXPECT_EQ (stars.load(), juce::StringArray (names[118], names[119]));
    EXPECT_FALSE (UserSettings (settingsFile()).get ("presetFavourites2").has_value()) << "emptied entries go";

    // A refused name must leave the list untouched, hence the count of two afterwards.
    for (auto* refused : { "pipe|line", "tab\there", "" })
        EXPECT_FALSE (stars.set (refused, true)) << refused;
    EXPECT_EQ (stars.load().size(), 2);

    // The new name takes the old one's place in the list instead of moving to the end.
    EXPECT_TRUE (stars.rename (names[118], "Renamed"));
    EXPECT_EQ (stars.load(), juce::StringArray (juce::String ("Renamed"), names[119]));
}

TEST_F (PresetBrowserTest, ArrowsAuditionReturnLoadsAndClosesEscapeCloses)
{
    auto& b = open();
    const auto all = library.getAllPresets();
    const auto at = all.indexOf ("Factory/Bass/Knock Acid");
    ASSERT_GE (at, 0);
    // Down needs a following preset to move to.
    ASSERT_LT (at + 1, all.size());

    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (library.getCurrentPresetName(), all[at + 1]) << "Down auditions the next preset";
    EXPECT_EQ (b.getSelectedName(), all[at + 1]);
    EXPECT_EQ (closes, 0) << "auditioning keeps the browser open";

    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (library.getCurrentPresetName(), "Factory/Bass/Knock Acid");

    b.setSearchText ("set 1");
    // The search has already selected "Live/Set 1", but the sound changes only when Return is
    // pressed.
    EXPECT_EQ (library.getCurrentPresetName(), "Factory/Bass/Knock Acid") << "typing loads nothing";
    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_EQ (library.getCurrentPresetName(), "Live/Set 1");
    EXPECT_NEAR (cutoff(), 777.0f, 0.5f);
    EXPECT_EQ (closes, 1);

    // Escape closes without going back to the preset that was current earlier.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (library.getCurrentPresetName(), "Live/Set 1");

    // Typing still types.
    EXPECT_TRUE (b.getSearchField().keyPressed (juce::KeyPress ('x', {}, 'x')));
}

TEST_F (PresetBrowserTest, RenamesAndDeletesOnlyTheUsersOwn)
{
    auto& b = open();
    b.setSearchText ("knock");
    EXPECT_EQ (b.createRenameDialog(), nullptr) << "factory presets stay as shipped";
    EXPECT_EQ (b.createDeleteDialog(), nullptr);
    EXPECT_FALSE (findButtonByText<juce::TextButton> (b, "Rename...")->isEnabled());

    // The preset is selected, starred and current all at once, so the rename below has to carry
    // all three along.
    b.setSearchText ("set 1");
    b.toggleFavourite (0);
    ASSERT_TRUE (library.loadPreset ("Live/Set 1"));
    EXPECT_TRUE (findButtonByText<juce::TextButton> (b, "Rename...")->isEnabled());
    auto dialog = b.createRenameDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Live/Set 1");

    // Names that cannot travel to every system are refused, with a word why.
    for (auto* refused : { "Live/Set: 2", "Live/CON", "Gigs./Set" })
    {
        EXPECT_TRUE (b.renameSelected (refused).isNotEmpty()) << refused;
        // The second call is refused with the same text as the first, so the comparison holds
        // whichever argument is evaluated first.
        EXPECT_EQ (b.getStatusText(), b.renameSelected (refused));
        EXPECT_TRUE (library.getAllPresets().contains ("Live/Set 1")) << refused;
    }
    EXPECT_TRUE (b.renameSelected ("Scratch").contains ("exists already"));

    // An empty result means success. The new name also moves the preset to another folder, from
    // "Live" to "Gigs".
    EXPECT_EQ (b.renameSelected ("Gigs/Opener"), "");
    EXPECT_FALSE (library.getAllPresets().contains ("Live/Set 1"));
    EXPECT_TRUE (library.getAllPresets().contains ("Gigs/Opener"));
    EXPECT_EQ (library.getCurrentPresetName(), "Gigs/Opener") << "the current preset's name follows";
    // "Gigs/Opener" does not match the search "set 1" typed above, yet it must be the selection,
    // because the delete below acts on whatever is selected.
    EXPECT_EQ (b.getSelectedName(), "Gigs/Opener");
    EXPECT_EQ (PresetFavourites (library).load(), juce::StringArray ("Gigs/Opener")) << "the star follows";

    ASSERT_NE (b.createDeleteDialog(), nullptr);
    // Deletes directly; the dialog made above is never shown or answered.
    b.deleteSelected();
    EXPECT_FALSE (library.getAllPresets().contains ("Gigs/Opener"));
    EXPECT_EQ (library.getCurrentPresetName(), "Init") << "as Del in the bar: the sound stays, named Init";
    EXPECT_NEAR (cutoff(), 777.0f, 0.5f);
    EXPECT_TRUE (PresetFavourites (library).load().isEmpty());
}

TEST_F (PresetBrowserTest, TheNameInTheBarOpensAndClosesItOverTheDesign)
{
    // The editor is given the processor and not the fixture's library, so it finds "Live/Set 1"
    // through the files on disk.
    BrelvanixEditor editor (processor);
    juce::TextButton* name = nullptr;
    // Found by its tooltip, because the button's text is the name of the current preset and
    // changes during the test.
    for (auto* button : findAll<juce::TextButton> (editor))
        if (button->getTooltip() == "Choose a preset")
            name = button;
    ASSERT_NE (name, nullptr);
    ASSERT_EQ (editor.getPresetBrowser(), nullptr);

    name->triggerClick();
    // triggerClick posts a message instead of clicking at once, so nothing has opened until the
    // pending messages are delivered.
    deliverPending();
    ASSERT_NE (editor.getPresetBrowser(), nullptr);
    EXPECT_EQ (editor.getPresetBrowser()->getParentComponent(), &controlLayer (editor));
    EXPECT_EQ (editor.getPresetBrowser()->getBounds(), BrelvanixEditor::presetBrowserPlace);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, BrelvanixEditor::editorWidth, BrelvanixEditor::editorHeight)
                     .contains (BrelvanixEditor::presetBrowserPlace));

    name->triggerClick();
    deliverPending();
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);

    // Return after a pick closes it, and the bar names the loaded preset.
    editor.showPresetBrowser (true);
    editor.getPresetBrowser()->setSearchText ("set 1");
    editor.getPresetBrowser()->getSearchField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverPending();
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);
    EXPECT_EQ (name->getButtonText(), "Live/Set 1");
}
