/*
 * Checks the preset bar against real preset files, from its layout and menu to the questions and
 * notes it opens. The fixture joins a processor, a preset manager, a look and a bar; a test
 * changes the manager or calls the bar, then compares the name button, the manager's current name
 * and the files on disc. Changes made through the manager reach the button after bar.refresh(),
 * while actions of the bar are expected to update it themselves. Dialog tests add a fixed order:
 * open, wait for the window, read what is needed from it, close it, and look at the results once
 * pending messages are delivered. The preset folder is the state that could leak from one test to
 * the next, so it is deleted after each.
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/FactoryPresets.h"
#include "editor/PresetBar.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brelvanix::test;

namespace
{
class PresetBarTest : public ::testing::Test
{
protected:
    // The factory bank is written to disc before the first refresh, and the bar gets its look and
    // a size so that its children are laid out before a test begins.
    PresetBarTest()
    {
        library.installFactoryPresets (getFactoryPresets());
        bar.refresh();
        bar.setLookAndFeel (&lnf);
        bar.setBounds (0, 0, 420, 26);
    }

    ~PresetBarTest() override
    {
        // The bar does not own its look, so the pointer is dropped here. The body runs while every
        // member is still alive, which is why manager() can still be asked for the folder below.
        bar.setLookAndFeel (nullptr);
        // Each test starts from the factory bank alone.
        manager().getPresetFolder().deleteRecursively();
    }

    PresetManager& manager() { return library; }
    // Slashes in a preset name become folders: "Live/Set 1" is the file "Set 1.bxpreset" inside
    // "Live".
    juce::File presetFile (const juce::String& name) { return manager().getPresetFolder().getChildFile (name + ".bxpreset"); }
    // One of the fixed buttons by its text (the name button can read "Init" too).
    juce::TextButton& button (const juce::String& text)
    {
        // The name button has a tooltip of its own and is passed over by the empty-tooltip test,
        // so asking for "Init" finds the fixed button even while the name button shows the same
        // text. The fixed buttons keep their help in a property instead.
        for (auto* b : findAll<juce::TextButton> (bar))
            if (b->getButtonText() == text && b->getTooltip().isEmpty())
                return *b;
        // A reference has to be returned even on failure. The failure is recorded and the name
        // button stands in, so the test goes on and is reported as failed.
        ADD_FAILURE() << "no button " << text;
        return nameButton();
    }
    // Found by its tooltip because its text changes with the preset. The pointer is not checked,
    // so the tooltip in the bar and the one here must stay the same.
    juce::TextButton& nameButton() { return *findOneByTooltip<juce::TextButton> (bar, "Choose a preset"); }

    // The order of these members matters: the manager refers to the processor, and the bar to the
    // manager. They are destroyed in reverse, so each goes before what it refers to.
    BrelvanixProcessor processor;
    PresetManager library { processor, processor.apvts, "Brelvanix", ".bxpreset" };
    AcidLookAndFeel lnf;
    PresetBar bar { library };
};

// One top-level row of the preset menu in a form that can be compared with an expected list.
struct MenuEntry
{
    juce::String text;
    int subItems; // -1 for a plain item
    bool ticked;
};

// Reads the top level in order and counts the items of each sub-menu without opening the menu. A
// separator comes out as a row too, with an empty text and -1.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int subItems = -1;
        if (item.subMenu != nullptr)
        {
            subItems = 0;
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                EXPECT_EQ (sub.getItem().subMenu, nullptr) << "sub-menus are never nested";
                ++subItems;
            }
        }
        entries.push_back ({ item.text, subItems, item.isTicked });
    }
    return entries;
}
} // namespace

//==============================================================================
TEST_F (PresetBarTest, LaysOutArrowsNameAndButtonsAndShrinksWithoutGoingNegative)
{
    struct Case
    {
        int width;
        std::vector<std::pair<juce::String, juce::Range<int>>> spans; // button text, x range
    };
    // Widths of 26 for each arrow, 46 for Init, 42 for Del and 52 for Save fill the 400 case from
    // both ends. At 100 the arrows take 52, so Save shrinks to the 48 that are left and the others
    // get nothing.
    const Case cases[] = {
        { 400, { { "<", { 0, 26 } }, { ">", { 26, 52 } }, { "Init", { 260, 306 } }, { "Del", { 306, 348 } }, { "Save", { 348, 400 } } } },
        { 100, { { "<", { 0, 26 } }, { ">", { 26, 52 } }, { "Save", { 52, 100 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setBounds (0, 0, c.width, 26);
        for (const auto& [text, span] : c.spans)
        {
            const auto& b = button (text);
            EXPECT_EQ (b.getX(), span.getStart()) << text;
            EXPECT_EQ (b.getRight(), span.getEnd()) << text;
            EXPECT_EQ (b.getY(), 0);
            EXPECT_EQ (b.getHeight(), 26);
        }
    }

    // The name button is checked apart from the loop because button() skips it. It fills the
    // middle with a gap of 4 on each side: 52 + 4 = 56 and 260 - 4 = 256.
    bar.setBounds (0, 0, 400, 26);
    EXPECT_EQ (nameButton().getX(), 56);
    EXPECT_EQ (nameButton().getRight(), 256);

    // Too narrow for everything: what finds no room must end at width 0, not at a negative one.
    bar.setBounds (0, 0, 100, 26);
    EXPECT_EQ (button ("Del").getWidth(), 0);
    EXPECT_EQ (button ("Init").getWidth(), 0);
    EXPECT_EQ (nameButton().getWidth(), 0);
}

TEST_F (PresetBarTest, ShowsTheFullCurrentNameInALighterButton)
{
    EXPECT_EQ (nameButton().getButtonText(), "Init");
    EXPECT_EQ (nameButton().findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2c3523u);

    // Sets the name without loading the file, so the check is about the text alone: the whole path
    // is shown, not just the part after the last slash.
    manager().setCurrentPresetName ("Factory/Bass/Sine Sub Acid");
    bar.refresh();
    EXPECT_EQ (nameButton().getButtonText(), "Factory/Bass/Sine Sub Acid");
}

TEST_F (PresetBarTest, AReopenedProjectShowsTheEditedMarkItWasSavedWith)
{
    // As a project closed and opened again (or the Standalone restarted): each bar shows what the
    // one before showed.
    const struct { const char* preset; bool change; const char* shown; } cases[] = {
        { "Factory/Bass/Knock Acid", true, "Factory/Bass/Knock Acid *" },
        { "Factory/Bass/Knock Acid", false, "Factory/Bass/Knock Acid" },
        { nullptr, true, "Init *" },
        { nullptr, false, "Init" },
    };
    for (const auto& c : cases)
    {
        // Both processors are new in each round, so no edit or name from an earlier case can carry
        // over.
        BrelvanixProcessor before;
        if (c.preset != nullptr)
        {
            // The preset is loaded before the parameter moves. The other way round, loading would
            // overwrite the change and no edited mark would be due.
            ASSERT_TRUE (before.presetManager.loadPreset (c.preset));
        }
        if (c.change)
            before.apvts.getParameter ("cutoff")->setValueNotifyingHost (0.9f);
        PresetBar shownBefore { before.presetManager };
        shownBefore.refresh();
        // The state passes through the same two calls a host uses to save and reopen a project, so
        // the name and its mark have to travel inside that block or be worked out from it.
        juce::MemoryBlock state;
        before.getStateInformation (state);

        BrelvanixProcessor reopened;
        reopened.setStateInformation (state.getData(), (int) state.getSize());
        PresetBar shownAfter { reopened.presetManager };
        shownAfter.setLookAndFeel (&lnf);
        shownAfter.setBounds (0, 0, 420, 26);
        shownAfter.refresh();
        auto* name = findOneByTooltip<juce::TextButton> (shownAfter, "Choose a preset");
        ASSERT_NE (name, nullptr);
        EXPECT_EQ (findOneByTooltip<juce::TextButton> (shownBefore, "Choose a preset")->getButtonText(), c.shown);
        EXPECT_EQ (name->getButtonText(), c.shown);
        shownAfter.setLookAndFeel (nullptr);
    }
}

TEST_F (PresetBarTest, MenuGroupsRunsOfOneCategoryIntoFlatSubMenus)
{
    // "k/z/q" sorts between "k/x" and "k/zz" ('/' before 'Z'), so category "k" forms two runs.
    for (auto* name : { "My Bass", "k/x", "k/z/q", "k/zz" })
        manager().savePreset (name);
    // Names the current preset for the tick check further down; the grouping does not depend on
    // it.
    manager().setCurrentPresetName ("k/zz");

    const auto entries = entriesOf (bar.createPresetMenu());
    // The category is everything before the last slash, and a new sub-menu begins whenever it
    // changes. The sorted names k/x, k/z/q, k/zz therefore give "k", "k/z" and "k" again, each
    // with one item. The empty text is the separator.
    const std::vector<std::pair<juce::String, int>> expected {
        { "Factory/Bass", 14 }, { "Factory/FX", 6 }, { "Factory/Leads", 5 }, { "k", 1 },
        { "k/z", 1 },           { "k", 1 },          { "My Bass", -1 },     { "", -1 },
        { PresetBar::restoreItemText, -1 },
    };

    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (entries[i].text, expected[i].first);
        EXPECT_EQ (entries[i].subItems, expected[i].second) << expected[i].first;
    }

    // Items show the part after the last "/", and only the current preset is ticked.
    auto menu = bar.createPresetMenu();
    juce::StringArray ticked;
    // The second argument makes the iterator go into sub-menus as well, where the presets
    // themselves sit.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Rows that open a sub-menu are left out, so the list holds ticked presets and not their
        // category.
        if (item.subMenu == nullptr && item.isTicked)
            ticked.add (item.text);
    }
    EXPECT_EQ (ticked, juce::StringArray ("zz"));
}

TEST_F (PresetBarTest, ChoosingAMenuItemLoadsThatPreset)
{
    // Saving makes "My Bass" current, and the reset takes that back, so the name seen at the end
    // can come from the chosen item alone.
    manager().savePreset ("My Bass");
    manager().resetToInit();
    bar.refresh();

    auto menu = bar.createPresetMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.text == "Knock Acid")
        {
            // A menu item must be enabled and have an id other than 0 to be chosen, as 0 means
            // that nothing was picked. Both are checked because action() is called directly below,
            // which would work without them.
            ASSERT_TRUE (item.isEnabled);
            ASSERT_NE (item.itemID, 0);
            item.action();
        }
    }

    EXPECT_EQ (manager().getCurrentPresetName(), "Factory/Bass/Knock Acid");
    // No refresh() is called after the action: the item has to bring the button up to date itself.
    EXPECT_EQ (nameButton().getButtonText(), "Factory/Bass/Knock Acid");
}

TEST_F (PresetBarTest, MenuWithoutPresetsSaysSo)
{
    // Takes the factory presets away as well, which leaves the list truly empty.
    manager().getPresetFolder().deleteRecursively();

    const auto entries = entriesOf (bar.createPresetMenu());
    // Entry 1 is the separator, which is why the checks below read 0 and 2.
    ASSERT_EQ (entries.size(), 3u) << "the placeholder, then the factory restore below a separator";
    EXPECT_EQ (entries[0].text, "(no saved presets yet)");
    EXPECT_EQ (entries[2].text, PresetBar::restoreItemText);

    // The iterator refers to the menu, so the menu must outlive it.
    const auto menu = bar.createPresetMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_FALSE (it.getItem().isEnabled);
}

TEST_F (PresetBarTest, SaveDialogStartsFromTheCurrentName)
{
    manager().savePreset ("Live/Set 0"); // adds the category "Live"
    // The user's folders: the factory folder belongs to the instrument.
    const juce::StringArray folders { "(none)", "Live" };

    struct Case
    {
        const char* current;
        const char* folder;
        const char* name;
    };
    // The name splits at its last slash, so "Leads/Night/Acid 1" gives "Leads/Night" and "Acid 1".
    // For a factory preset the leading "Factory" is taken off first, and "Init" proposes an empty
    // name because it is no saved preset.
    const Case cases[] = {
        // A factory preset is proposed under the same name among the user's own folders.
        { "Factory/Bass/Knock Acid", "Bass", "Knock Acid" },
        { "Factory/FX/Crushed Acid", "FX", "Crushed Acid" },
        { "My Bass", "(none)", "My Bass" },
        { "Init", "(none)", "" },
        { "Leads/Night/Acid 1", "Leads/Night", "Acid 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        manager().setCurrentPresetName (c.current);
        const auto defaults = bar.getSaveDialogDefaults();
        EXPECT_EQ (defaults.folder, c.folder);
        EXPECT_EQ (defaults.name, c.name);
        // The list is the same in every case: it comes from saved presets, and setting a current
        // name saves nothing. A proposed folder such as "Bass" therefore need not be in it.
        EXPECT_EQ (defaults.folders, folders);
    }
}

TEST_F (PresetBarTest, SavingTrimsTheNameAndTreatsNoneAsNoFolder)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* saved; // empty: nothing is saved
    };
    // Folder and name are trimmed separately and then joined by a slash. A folder may hold slashes
    // of its own, "(none)" is recognised after trimming, and a name of spaces trims to nothing and
    // saves nothing.
    const Case cases[] = {
        { "(none)", "  Wobble 2  ", "Wobble 2" },
        { "  (none) ", "Top", "Top" },
        { "Live", "Set 1", "Live/Set 1" },
        { " Leads/Night ", "Acid 1", "Leads/Night/Acid 1" },
        { "Live", "   ", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        // Back to "Init" before each save, so that in the blank-name case an unchanged name proves
        // that nothing was saved.
        manager().resetToInit();
        bar.refresh();
        bar.saveWith (c.folder, c.name);

        if (juce::String (c.saved).isEmpty())
        {
            EXPECT_EQ (manager().getCurrentPresetName(), "Init");
            continue;
        }

        EXPECT_TRUE (presetFile (c.saved).existsAsFile());
        EXPECT_EQ (manager().getCurrentPresetName(), c.saved);
        EXPECT_EQ (nameButton().getButtonText(), c.saved);
    }
}

TEST_F (PresetBarTest, DelDoesNothingOnInit)
{
    manager().resetToInit();
    EXPECT_EQ (bar.createDeleteDialog(), nullptr);

    const auto before = manager().getAllPresets();
    // Calling onClick directly goes past the button's enabled state, so the handler itself has to
    // do nothing on Init.
    button ("Del").onClick();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (manager().getAllPresets(), before);
    EXPECT_EQ (nameButton().getButtonText(), "Init");
}

TEST_F (PresetBarTest, DelIsOffForFactoryPresetsAndOnForTheUsersOwn)
{
    manager().savePreset ("Bass/Mine");
    struct Case
    {
        const char* current;
        bool deletable;
    };
    // What decides is the leading factory folder, not the rest of the name: "Bass/Knock Acid" may
    // be deleted although a factory preset shares its last part.
    const Case cases[] = {
        { "Factory/Bass/Knock Acid", false }, { "Factory/FX/Crushed Acid", false }, { "Factory/Leads/Screamer", false },
        { "Bass/Mine", true },                { "Bass/Knock Acid", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        // "Bass/Knock Acid" has no file, so loading it fails and just its name is set. That is
        // enough, since the button's state follows the name.
        if (! manager().loadPreset (c.current))
            manager().setCurrentPresetName (c.current);
        bar.refresh();
        EXPECT_EQ (button ("Del").isEnabled(), c.deletable);
        if (! c.deletable) // (a dialog that opens is a top-level window, which needs a display)
        {
            EXPECT_EQ (bar.createDeleteDialog(), nullptr);
        }
        // The help text must be there whether the button is on or off.
        EXPECT_NE (button ("Del").getProperties()[PresetBar::tooltipProperty].toString(), "");
    }

    // Even asked directly, the bar leaves a factory file alone.
    bar.deleteAndReset ("Factory/Bass/Knock Acid");
    EXPECT_TRUE (presetFile ("Factory/Bass/Knock Acid").existsAsFile());
}

TEST_F (PresetBarTest, DeletingRemovesTheFileAndKeepsTheSound)
{
    ASSERT_TRUE (manager().loadPreset ("Factory/FX/Crushed Acid"));
    manager().savePreset ("FX/Crushed Mine");
    bar.refresh();
    // The whole parameter state as text, so a change to any value during the deletion shows up.
    // The preset's name is not expected to be part of it.
    const auto sound = processor.apvts.copyState().createXml()->toString();

    bar.deleteAndReset ("FX/Crushed Mine");
    EXPECT_FALSE (presetFile ("FX/Crushed Mine").exists());
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), sound);
    // The bar never claims a name the sound does not have: it is Init's name, edited.
    EXPECT_EQ (nameButton().getButtonText(), "Init *");

    // The name goes back to "Init" even when there was no file to delete.
    manager().setCurrentPresetName ("Gone/Already");
    bar.deleteAndReset ("Gone/Already");
    EXPECT_EQ (nameButton().getButtonText(), "Init *");

    // A deleted preset that sounded like Init leaves plain "Init".
    manager().resetToInit();
    manager().savePreset ("Plain");
    bar.refresh();
    EXPECT_EQ (nameButton().getButtonText(), "Plain");
    bar.deleteAndReset ("Plain");
    EXPECT_EQ (nameButton().getButtonText(), "Init");
}

TEST_F (PresetBarTest, ArrowsWrapAroundTheSortedList)
{
    const auto all = manager().getAllPresets();
    // With fewer than two presets the first and the last would be the same and wrapping could not
    // be told from standing still.
    ASSERT_GE (all.size(), 2);

    manager().resetToInit();
    bar.refresh();
    // "Init" is not in the list, so there is no position to step back from, and the arrow starts
    // at the end.
    button ("<").onClick();
    EXPECT_EQ (nameButton().getButtonText(), all[all.size() - 1]) << "'<' from Init loads the last";

    button (">").onClick();
    EXPECT_EQ (nameButton().getButtonText(), all[0]) << "'>' on the last loads the first";

    button ("Init").onClick();
    EXPECT_EQ (nameButton().getButtonText(), "Init");
}

//==============================================================================
// The dialogs are top-level windows: these run with a display (Xvfb) and skip without one.
class PresetBarDialogTest : public PresetBarTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all, so no test of this class tries
        // to open a window without a display.
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        juce::Desktop::getInstance().getDisplays();
        ignoreXErrors();
    }

    // May return nullptr when no dialog came up, so each caller checks the pointer before using
    // it.
    static juce::AlertWindow* openDialog() { return awaitDialog(); }

    // The answer reaches the bar from a message the dialog posts as it closes; the checks after it
    // see everything that answer did.
    static void close (juce::AlertWindow& window, int result)
    {
        // The SafePointer turns to null when the window is deleted, which is what the wait looks
        // for. After close() the caller's own pointer is dangling, so texts needed later must be
        // copied first.
        juce::Component::SafePointer<juce::AlertWindow> closing (&window);
        window.exitModalState (result);
        ASSERT_TRUE (pumpUntil ([&closing] { return closing == nullptr; })) << "the dialog was never let go";
        ASSERT_TRUE (deliverPending());
    }
};

TEST_F (PresetBarDialogTest, SaveDialogSavesTheTypedNameInTheChosenFolder)
{
    manager().setCurrentPresetName ("Factory/Bass/Knock Acid");
    button ("Save").onClick();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getNumButtons(), 2);
    EXPECT_NE (findButtonByText<juce::TextButton> (*dialog, "Save"), nullptr);
    EXPECT_NE (findButtonByText<juce::TextButton> (*dialog, "Cancel"), nullptr);
    auto* folder = dialog->getComboBoxComponent ("folder");
    ASSERT_NE (folder, nullptr);
    EXPECT_TRUE (folder->isTextEditable());
    // The same proposal getSaveDialogDefaults() makes: "Factory/Bass/Knock Acid" arrives in the
    // dialog as "Bass" and "Knock Acid".
    EXPECT_EQ (folder->getText(), "Bass") << "a factory preset is saved as the user's own";
    EXPECT_EQ (folder->getItemText (0), "(none)");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Knock Acid");
    EXPECT_EQ (&dialog->getLookAndFeel(), &lnf) << "the dialog draws in the editor's style";

    // No change message is needed: the box and the name field are read when the dialog is
    // answered. The spaces around "Set 1" check that the trimming also applies on this path.
    folder->setText ("Live", juce::dontSendNotification);
    dialog->getTextEditor ("name")->setText ("  Set 1  ");
    close (*dialog, 1);

    EXPECT_TRUE (presetFile ("Live/Set 1").existsAsFile());
    EXPECT_EQ (nameButton().getButtonText(), "Live/Set 1");

    // Cancel saves nothing.
    button ("Save").onClick();
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Never");
    close (*dialog, 0);
    // The second dialog starts from "Live/Set 1", so "Live" is the folder where a wrongly saved
    // "Never" would land.
    EXPECT_FALSE (presetFile ("Live/Never").exists());
    EXPECT_EQ (nameButton().getButtonText(), "Live/Set 1");
}

TEST_F (PresetBarDialogTest, DeleteDialogAsksThenDeletesTheShownPreset)
{
    // Factory presets cannot be deleted, so the sound is first saved as the user's own copy.
    ASSERT_TRUE (manager().loadPreset ("Factory/FX/Crushed Acid"));
    manager().savePreset ("FX/Crushed Mine");
    bar.refresh();

    button ("Del").onClick();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Preset");
    EXPECT_NE (findButtonByText<juce::TextButton> (*dialog, "Delete"), nullptr);
    EXPECT_NE (findButtonByText<juce::TextButton> (*dialog, "Cancel"), nullptr);

    // Cancelling leaves the preset current as well as on disc, so Del can be pressed again
    // straight away.
    close (*dialog, 0);
    EXPECT_TRUE (presetFile ("FX/Crushed Mine").existsAsFile()) << "Cancel keeps the file";

    button ("Del").onClick();
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    close (*dialog, 1);
    EXPECT_FALSE (presetFile ("FX/Crushed Mine").exists());
    // The sound of the deleted preset stays and differs from Init, hence the mark.
    EXPECT_EQ (nameButton().getButtonText(), "Init *");
}

TEST_F (PresetBarDialogTest, ADialogStillOpenWhenTheBarGoesAwayClosesHarmlessly)
{
    // A bar of its own on the heap, as the fixture's bar cannot be destroyed in the middle of a
    // test.
    auto lonelyBar = std::make_unique<PresetBar> (library);
    lonelyBar->setLookAndFeel (&lnf);
    // Gives the dialog a name it could save under. With an empty one, the missing file at the end
    // would prove nothing.
    manager().setCurrentPresetName ("My Bass");
    lonelyBar->showSaveDialog();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Taken while the dialog is surely alive; the plain pointer cannot tell later whether the
    // window still exists.
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);

    lonelyBar->setLookAndFeel (nullptr);
    lonelyBar.reset();
    EXPECT_TRUE (pumpUntil ([&watch] { return watch == nullptr; })) << "the dialog closed with its bar";
    // The dialog's answer may arrive after the bar is gone. Delivering it here makes the test
    // cover that moment too.
    ASSERT_TRUE (deliverPending());

    EXPECT_FALSE (presetFile ("My Bass").exists()) << "closing counts as Cancel";
}

TEST_F (PresetBarDialogTest, SavingUnderAFactoryPresetsNameIsRefusedWithANote)
{
    // The file's text is kept so that any overwrite can be seen, and the cutoff is moved so that
    // the sound to be saved differs from it.
    const auto shipped = presetFile ("Factory/Bass/Down Slider").loadFileAsString();
    ASSERT_TRUE (manager().loadPreset ("Factory/Bass/Down Slider"));
    auto& cutoff = *processor.apvts.getParameter ("cutoff");
    // setValueNotifyingHost() takes a value from 0 to 1, so 2000 is converted from the parameter's
    // own range first.
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (2000.0f));

    bar.saveWith ("Factory/Bass", "Down Slider");
    auto* note = openDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getName(), "Factory Preset");
    close (*note, 0);
    EXPECT_EQ (presetFile ("Factory/Bass/Down Slider").loadFileAsString(), shipped);
    EXPECT_EQ (manager().getCurrentPresetName(), "Factory/Bass/Down Slider");

    // What the dialog proposes saves the user's own copy beside it, without a question.
    const auto defaults = bar.getSaveDialogDefaults();
    // The proposal is "Bass" and "Down Slider". No such file exists yet, so the save has nothing
    // to ask about.
    bar.saveWith (defaults.folder, defaults.name);
    EXPECT_EQ (dialogAfterPending(), nullptr);
    EXPECT_TRUE (presetFile ("Bass/Down Slider").existsAsFile());
    EXPECT_EQ (manager().getCurrentPresetName(), "Bass/Down Slider");
    EXPECT_EQ (presetFile ("Factory/Bass/Down Slider").loadFileAsString(), shipped);
}

TEST_F (PresetBarDialogTest, RestoreAsksThenBringsBackTheShippedFilesOnly)
{
    const auto shipped = presetFile ("Factory/Bass/Down Slider").loadFileAsString();
    const auto shippedCrushed = presetFile ("Factory/FX/Crushed Acid").loadFileAsString();

    // A changed factory file (kept by the install, as it carries the bank's version), a deleted
    // one, and the user's own files, one of them inside the factory folder.
    presetFile ("Factory/Bass/Down Slider").replaceWithText (shipped.replace ("value=\"450", "value=\"451"));
    // Makes sure the text to be replaced was really in the file; without a change the restore
    // would have nothing to put right.
    ASSERT_NE (presetFile ("Factory/Bass/Down Slider").loadFileAsString(), shipped);
    ASSERT_TRUE (presetFile ("Factory/FX/Crushed Acid").deleteFile());
    // Written through the manager, which puts a file in the factory folder on request; it must
    // survive the restore because the bank has no preset of that name.
    manager().savePreset ("Factory/Bass/Mine");
    manager().savePreset ("Bass/Down Slider");
    const auto mine = presetFile ("Factory/Bass/Mine").loadFileAsString();
    // Read after the deletion, so "Factory/FX/Crushed Acid" is missing from it and is added to the
    // expected list at the end.
    const auto before = manager().getAllPresets();

    bar.showRestoreDialog();
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Restore Factory Presets");
    close (*question, 0);
    EXPECT_FALSE (presetFile ("Factory/FX/Crushed Acid").exists()) << "Cancel restores nothing";

    // Through the preset menu's own item.
    auto menu = bar.createPresetMenu();
    bool found = false;
    // The restore item sits at the top level of the menu, so sub-menus are not searched.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == PresetBar::restoreItemText && it.getItem().action != nullptr)
        {
            found = true;
            it.getItem().action();
        }
    ASSERT_TRUE (found);
    question = openDialog();
    ASSERT_NE (question, nullptr);
    // Result 1 accepts. The files are then written and a second window opens, the note waited for
    // below.
    close (*question, 1);

    // And it says so afterwards.
    auto* note = openDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getName(), PresetBar::restoredTitle);
    EXPECT_EQ (note->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    close (*note, 0);

    EXPECT_EQ (presetFile ("Factory/Bass/Down Slider").loadFileAsString(), shipped);
    EXPECT_EQ (presetFile ("Factory/FX/Crushed Acid").loadFileAsString(), shippedCrushed);
    EXPECT_EQ (presetFile ("Factory/Bass/Mine").loadFileAsString(), mine) << "the user's files stay";
    EXPECT_TRUE (presetFile ("Bass/Down Slider").existsAsFile());
    auto after = before;
    after.add ("Factory/FX/Crushed Acid");
    // The added name went to the end of the list, so both lists are sorted by the same rule before
    // they are compared.
    after.sort (true);
    auto listed = manager().getAllPresets();
    listed.sort (true);
    EXPECT_EQ (listed, after) << "nothing but the shipped files came back";
}

TEST_F (PresetBarDialogTest, ASaveThatWritesNothingTellsTheUserWhy)
{
    // A name that names no file in the preset folder, on every system: nothing is written, the name
    // stays, and the user learns that the name was the trouble.
    manager().setCurrentPresetName ("Kept");
    bar.refresh();
    const auto before = manager().getAllPresets();
    // ".." and "Outside" would together name a file beside the preset folder, which is the place
    // checked below.
    bar.saveWith ("..", "Outside");
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Preset Not Saved");
    EXPECT_EQ (dialog->getNumButtons(), 1);
    EXPECT_NE (findButtonByText<juce::TextButton> (*dialog, "OK"), nullptr);
    EXPECT_EQ (&dialog->getLookAndFeel(), &lnf) << "the message draws in the editor's style";
    close (*dialog, 0);
    // Comparing the whole list, and not one file, shows that nothing appeared under another name
    // either.
    EXPECT_EQ (manager().getAllPresets(), before);
    EXPECT_EQ (nameButton().getButtonText(), "Kept");
    EXPECT_FALSE (manager().getPresetFolder().getSiblingFile ("Outside.bxpreset").exists());

    // A write that fails (a folder stands where the file would go): the user is told as well, and the
    // bar keeps the name it had, since no preset of the new name holds the sound.
    ASSERT_TRUE (presetFile ("Blocked").createDirectory());
    bar.saveWith ("(none)", "Blocked");
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Preset Not Saved");
    close (*dialog, 0);
    EXPECT_TRUE (presetFile ("Blocked").isDirectory());
    // The failed write must not rename: "Kept" stays, although "Blocked" was a name that could be
    // used.
    EXPECT_EQ (manager().getCurrentPresetName(), "Kept");

    // Names Windows refuses are refused on every system, with the reason, and a slash in the name
    // makes no folders: presets move between machines as they are.
    for (const char* name : { "a:b", "CON", "nul.txt", "Pipe|Name", "Folder/Inside", "Back\\slash" })
    {
        bar.saveWith ("(none)", name);
        dialog = openDialog();
        ASSERT_NE (dialog, nullptr) << name;
        EXPECT_EQ (dialog->getName(), "Preset Not Saved") << name;
        // Copied before close(), as the window no longer exists afterwards.
        const auto message = dialog->getDescription();
        close (*dialog, 0);
        EXPECT_TRUE (message.contains ("CON") || message.contains ("folder box")) << name << ": " << message;
        // The list still equals the one read at the start, which also shows that the directory
        // called "Blocked.bxpreset" is not taken for a preset.
        EXPECT_EQ (manager().getAllPresets(), before) << name << ": nothing was written";
        EXPECT_EQ (manager().getCurrentPresetName(), "Kept") << name;
    }
    EXPECT_FALSE (manager().getPresetFolder().getChildFile ("Folder").exists()) << "no folder made by a slash";

    // A save that works shows nothing.
    bar.saveWith ("(none)", "Fine");
    EXPECT_EQ (dialogAfterPending(), nullptr);
    EXPECT_TRUE (presetFile ("Fine").existsAsFile());
}

TEST_F (PresetBarDialogTest, ARestoreThatCannotWriteSaysSoAndWritesWhatItCan)
{
    // A regular file where a folder of the bank must go stops those writes for every user, root
    // included (a chmod would not stop root, and the tests may run as root).
    const auto& bank = getFactoryPresets();
    const auto total = (int) bank.size();
    // Names in the bank come without the factory folder in front, so "Bass/" is the prefix to
    // count.
    const auto inBass = (int) std::count_if (bank.begin(), bank.end(), [] (const FactoryPreset& p) { return p.name.startsWith ("Bass/"); });
    // Some presets must be inside the blocked folder and some outside, or the first case would not
    // be a partial failure. With the 14 bass presets out of 25 seen in the menu test, 11 are still
    // written there and none in the second case.
    ASSERT_GT (inBass, 0);
    ASSERT_LT (inBass, total);
    const auto factory = manager().getPresetFolder().getChildFile (PresetManager::factoryFolder);

    const struct
    {
        const char* blocked; // made a regular file, inside the factory folder or as it
        int unwritten;
        const char* says;
    } cases[] = {
        { "Bass", inBass, " factory presets could not be written to " },
        { "", total, "None of the " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blocked);
        // Each case starts with no factory folder, so every factory file counted below was written
        // by this restore.
        ASSERT_TRUE (factory.deleteRecursively());
        // An empty string puts the blocking file in place of the factory folder itself. The parent
        // must exist before the file can be written, and differs between the two cases.
        const auto blocker = juce::String (c.blocked).isEmpty() ? factory : factory.getChildFile (c.blocked);
        ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
        ASSERT_TRUE (blocker.replaceWithText ("in the way"));

        // Called directly, which goes past the question and leads straight to the note with the
        // result.
        bar.restoreFactoryPresets();
        auto* note = openDialog();
        ASSERT_NE (note, nullptr);
        EXPECT_EQ (note->getName(), PresetBar::restoreFailedTitle);
        const auto message = note->getDescription();
        close (*note, 0);

        EXPECT_EQ (message, PresetBar::restoreFailureMessage (c.unwritten, total, manager().getPresetFolder()));
        EXPECT_TRUE (message.contains (c.says)) << message;
        EXPECT_TRUE (message.contains (factory.getFullPathName())) << message;
        int written = 0;
        for (const auto& entry : bank)
            written += presetFile (juce::String (PresetManager::factoryFolder) + "/" + entry.name).existsAsFile() ? 1 : 0;
        EXPECT_EQ (written, total - c.unwritten) << "what could be written was";
        // The restore must work around the blocking file, not remove it.
        EXPECT_EQ (blocker.loadFileAsString(), "in the way");
    }

    // Nothing in the way: the note says they are back, and no failure.
    ASSERT_TRUE (factory.deleteFile());
    bar.restoreFactoryPresets();
    auto* done = openDialog();
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (done->getName(), PresetBar::restoredTitle);
    EXPECT_TRUE (done->getDescription().contains (juce::String (total) + " factory presets are back")) << done->getDescription();
    close (*done, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (presetFile ("Factory/Bass/Down Slider").existsAsFile());
}

TEST_F (PresetBarDialogTest, ArrowsPassOverPresetsThatCannotBeLoadedAndSaySoOnce)
{
    // Sorted first: two damaged files, then one that loads, then the factory bank.
    ASSERT_TRUE (presetFile ("Bass/Broken A").create() && presetFile ("Bass/Broken A").replaceWithText ("damaged"));
    // Well-formed XML with a foreign root, while "Broken A" is not XML at all: the two ways a file
    // can be unreadable as a preset.
    ASSERT_TRUE (presetFile ("Bass/Broken B").replaceWithText ("<NotOurs/>"));
    manager().resetToInit();
    manager().savePreset ("Bass/Good");
    const auto all = manager().getAllPresets();
    // Fixes the order the steps below rely on: the two damaged files at 0 and 1, the good one at
    // 2.
    ASSERT_EQ (all.indexOf ("Bass/Good"), 2);
    manager().resetToInit();
    bar.refresh();

    // From Init the arrow starts at index 0, fails there and at 1, and lands on 2. One note names
    // both, with true because another preset loaded.
    button (">").onClick();
    EXPECT_EQ (nameButton().getButtonText(), "Bass/Good");
    auto* note = openDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getName(), PresetBar::notLoadedTitle);
    EXPECT_EQ (note->getNumButtons(), 1);
    EXPECT_EQ (&note->getLookAndFeel(), &lnf);
    EXPECT_EQ (note->getDescription(), PresetBar::passedOverMessage ({ "Bass/Broken A", "Bass/Broken B" }, true));

    // Pressing on while the note is open opens no second one.
    button ("<").onClick();
    // Going back from index 2 passes both files and wraps to the last preset; going forward wraps
    // to 0 and passes them again. Each press meets damaged files while the first note is still
    // open.
    button (">").onClick();
    ASSERT_TRUE (deliverPending());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    close (*note, 0);
    EXPECT_EQ (nameButton().getButtonText(), "Bass/Good");

    // Passing them again says nothing: the user knows.
    for (const auto* arrow : { "<", ">", ">", "<" })
    {
        button (arrow).onClick();
        ASSERT_TRUE (deliverPending());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << arrow;
    }
    EXPECT_EQ (nameButton().getButtonText(), "Bass/Good");
    button ("<").onClick();
    EXPECT_EQ (nameButton().getButtonText(), all[all.size() - 1]) << "'<' passes both and wraps to the last";

    // Picking one from the menu says so every time: the user asked for that one.
    for (int pick = 0; pick < 2; ++pick)
    {
        auto menu = bar.createPresetMenu();
        bool found = false;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == "Broken B" && it.getItem().action != nullptr)
            {
                found = true;
                it.getItem().action();
            }
        ASSERT_TRUE (found);
        note = openDialog();
        ASSERT_NE (note, nullptr);
        EXPECT_EQ (note->getName(), PresetBar::notLoadedTitle);
        EXPECT_EQ (note->getDescription(), PresetBar::notLoadedMessage ("Bass/Broken B"));
        close (*note, 0);
        // The last preset was current before the pick, and a failed load must leave it so.
        EXPECT_EQ (nameButton().getButtonText(), all[all.size() - 1]) << "the sound and its name stay";
    }
}

TEST_F (PresetBarDialogTest, ArrowsOverAFolderWhereNothingLoadsSayItOnceAndKeepTheSound)
{
    // Leaves one damaged file as the whole list, so the arrow has nowhere to land and its search
    // has to end by itself.
    ASSERT_TRUE (manager().getPresetFolder().getChildFile (PresetManager::factoryFolder).deleteRecursively());
    ASSERT_TRUE (presetFile ("Broken").replaceWithText ("damaged"));
    // A name that is not in the list, so any change to it would be the arrow's doing.
    manager().setCurrentPresetName ("Mine");
    bar.refresh();

    button (">").onClick();
    auto* note = openDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getDescription(), PresetBar::passedOverMessage ({ "Broken" }, false));
    close (*note, 0);
    // The same file fails again, but the user has been told about it, so the second press stays
    // silent.
    button (">").onClick();
    ASSERT_TRUE (deliverPending());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (manager().getCurrentPresetName(), "Mine");
}

TEST (PresetBarMessages, ThePassedOverNoteNamesThePresetsAndWhetherAnotherLoaded)
{
    const struct
    {
        juce::StringArray passed;
        bool anotherLoaded;
        std::vector<const char*> says;
        std::vector<const char*> saysNot;
    } cases[] = {
        { { "Bass/Broken" }, true, { "\"Bass/Broken\" could not be loaded and was passed over" }, { "No other preset" } },
        { { "A", "B" }, true, { "\"A\", \"B\" could not be loaded and were passed over" }, { "No other preset" } },
        { { "1", "2", "3", "4", "5", "6", "7" }, false, { "\"5\" and 2 more", "No other preset could be loaded" }, { "\"6\"" } },
    };
    for (const auto& c : cases)
    {
        const auto message = PresetBar::passedOverMessage (c.passed, c.anotherLoaded);
        for (const auto* text : c.says)
            EXPECT_TRUE (message.contains (text)) << message;
        for (const auto* text : c.saysNot)
            EXPECT_FALSE (message.contains (text)) << message;
    }
    EXPECT_TRUE (PresetBar::notLoadedMessage ("Bass/Broken").startsWith ("\"Bass/Broken\" could not be loaded"));
}

TEST (PresetBarMessages, TheSaveFailureNamesThePresetAndTheReason)
{
    // The flag tells the two reasons apart: false means the name was refused, true means the name
    // was usable but the file could not be written.
    const auto refused = PresetBar::saveFailureMessage ("../Outside", false);
    const auto unwritten = PresetBar::saveFailureMessage ("Bass/Deep", true);
    EXPECT_TRUE (refused.startsWith ("\"../Outside\" was not saved. ")) << refused;
    EXPECT_TRUE (unwritten.startsWith ("\"Bass/Deep\" was not saved. ")) << unwritten;
    EXPECT_TRUE (unwritten.contains ("could not be written")) << unwritten;
    // The preset's own name holds ".." without quotes directly around it, so this finds the rule
    // in the message and not the name repeated.
    EXPECT_TRUE (refused.contains ("\"..\"")) << refused;
    EXPECT_TRUE (refused.contains ("CON")) << "the same rule on every system: " << refused;
}
