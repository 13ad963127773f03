/*
 * Tests the menu that resets a value or types one in, and the dialog behind the typing. Most tests
 * hand a value made of callbacks to a menu object, run an item or press a dialog button, then read
 * what the callbacks recorded. Dialogs and menus open and close through JUCE's modal manager,
 * whose completions arrive on the message loop, so a test pumps that loop before it checks a
 * result. The last test takes the same path through a real editor window and its sequencer page.
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/ParameterMenu.h"
#include "editor/SequencerPage.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
using brelvanix::ui::EditableValue;
using brelvanix::ui::ValueMenu;

namespace
{
// Index 0 is the frontmost modal component. The result is null when nothing is modal and also when
// the front one is a popup menu, so callers can wait for a non-null result.
juce::AlertWindow* frontDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

int openModals() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

// Runs the item's action directly, without showing the menu or waiting for a click. Text that
// matches no item does nothing, so the caller has to check the effect. Submenus are not searched.
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action != nullptr)
            it.getItem().action();
}

// A value that is no parameter, which records what the menu and the dialog did with it.
struct RecordedValue
{
    juce::String shown = "7 steps";
    int resets = 0;
    juce::StringArray typed;

    // The callbacks capture this object, so it must outlive every menu and dialog made from the
    // value.
    EditableValue value (const juce::String& name)
    {
        return { name, [this] { return shown; }, [this] { ++resets; }, [this] (const juce::String& t) { typed.add (t); } };
    }
};

class ValueMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves out the test body, but GoogleTest still calls TearDown, which then finds
        // nothing to close.
        if (! readyDesktop())
            GTEST_SKIP() << "no display";
    }

    void TearDown() override
    {
        // Ending a modal state takes the component out of the active ones at once, so the loop
        // moves on to the next until none is left. A test that stopped at a failed ASSERT thus
        // leaves no dialog open for the next one.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        // The modal callbacks are still queued here. They have to run while the look and feel and
        // the recorded value of the fixture exist.
        deliverPending();
    }

    AcidLookAndFeel lnf;
    RecordedValue recorded;
};

TEST_F (ValueMenuTest, TheMenuFollowsTheItemsBeforeWithResetAndTypeInTheWindowsLook)
{
    ValueMenu menus (lnf);
    juce::PopupMenu before;
    before.addItem ("Host item", [] {});
    before.addSeparator();
    bool typeAsked = false;
    // The typing callback takes the place of the dialog, which lets the test tell the two ways of
    // typing apart.
    auto menu = menus.create (recorded.value ("Length"), [&typeAsked] { typeAsked = true; }, before);

    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.push_back (it.getItem().text);
    EXPECT_EQ (texts, (std::vector<juce::String> { "Host item", "Reset to default", "Type a value..." }));

    // On screen it is drawn in the look it was given.
    menu.showMenuAsync (juce::PopupMenu::Options());
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 1; })) << "the menu never opened";
    EXPECT_EQ (&juce::ModalComponentManager::getInstance()->getModalComponent (0)->getLookAndFeel(), &lnf);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; }));

    // The item is chosen from the menu object itself, since the one on screen has been dismissed
    // and is no longer needed.
    choose (menu, "Reset to default");
    EXPECT_EQ (recorded.resets, 1);
    EXPECT_FALSE (typeAsked);
    choose (menu, "Type a value...");
    EXPECT_TRUE (typeAsked);
    EXPECT_EQ (openModals(), 0) << "typing is what typeValue does, no dialog of the menu's own";
}

TEST_F (ValueMenuTest, TheDialogShowsTheValueAndOkHandsOverTheTextWhileCancelChangesNothing)
{
    ValueMenu menus (lnf);
    struct Case
    {
        int button;
        juce::String text;
        juce::StringArray typedAfter;
    };
    // The cases share one recorder, so the lists build up: OK with "12" adds it, cancel with "13"
    // leaves the list as it was, and OK with "fast" adds that too. The dialog passes text on as
    // typed; whether it makes sense is for the value's callback to decide.
    for (const auto& c : { Case { 1, "12", { "12" } }, Case { 0, "13", { "12" } }, Case { 1, "fast", { "12", "fast" } } })
    {
        menus.showTypeValueDialog (recorded.value ("Length"));
        auto* dialog = frontDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_EQ (menus.getOpenDialog(), dialog);
        EXPECT_EQ (dialog->getName(), "Length");
        EXPECT_EQ (dialog->getTextEditorContents ("value"), "7 steps");
        EXPECT_EQ (&dialog->getLookAndFeel(), &lnf);

        dialog->getTextEditor ("value")->setText (c.text);
        dialog->exitModalState (c.button);
        ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; }));
        // The dialog has left the modal list by now, but its callback may still be queued; without
        // this the list could be compared too early.
        deliverPending();
        EXPECT_EQ (recorded.typed, c.typedAfter) << c.text;
    }
    EXPECT_EQ (recorded.resets, 0);
}

TEST_F (ValueMenuTest, OneDialogAtATimeAndTheOpenOneClosesWithTheMenuAsCancelled)
{
    RecordedValue other;
    {
        ValueMenu menus (lnf);
        menus.showTypeValueDialog (recorded.value ("Length"));
        auto* first = frontDialog();
        ASSERT_NE (first, nullptr);
        first->getTextEditor ("value")->setText ("3");

        menus.showTypeValueDialog (other.value ("Swing"));
        // Waiting for the count alone could succeed on the first dialog, so the name must match as
        // well.
        ASSERT_TRUE (pumpUntil ([] { return openModals() == 1 && frontDialog() != nullptr && frontDialog()->getName() == "Swing"; }));
        EXPECT_TRUE (recorded.typed.isEmpty()) << "the first closed as if cancelled";
        // This text is left unconfirmed when the scope ends and destroys the menu object with its
        // dialog open.
        frontDialog()->getTextEditor ("value")->setText ("60 %");
    }
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; })) << "the dialog outlived its menu";
    deliverPending();
    EXPECT_TRUE (other.typed.isEmpty());
}

// The sequencer page's choices are typed in the window's own dialog, which closes with the window.
TEST_F (ValueMenuTest, TheSequencerPagesDialogIsTheWindowsAndClosesWithIt)
{
    BrelvanixProcessor processor;
    auto editor = std::make_unique<BrelvanixEditor> (processor);
    editor->showSequencerPage (true);
    auto* page = editor->getSequencerPage();
    ASSERT_NE (page, nullptr);

    int chosen = -1;
    // The current choice is index 2, which is why the dialog opens with "1/16T".
    const auto menu = page->createChoiceMenu ("Rate", { "1/8", "1/16", "1/16T", "1/32" }, 1, [] { return 2; },
                                              [&chosen] (int i) { chosen = i; });
    choose (menu, "Type a value...");
    ASSERT_TRUE (pumpUntil ([] { return frontDialog() != nullptr; }));
    EXPECT_EQ (frontDialog()->getName(), "Rate");
    EXPECT_EQ (frontDialog()->getTextEditorContents ("value"), "1/16T");
    EXPECT_EQ (&frontDialog()->getLookAndFeel(), &editor->getLookAndFeel());

    frontDialog()->getTextEditor ("value")->setText ("1/32");
    editor.reset();
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; })) << "the dialog outlived the window";
    deliverPending();
    // Accepting "1/32" would have reported index 3; -1 is no index of the list, so it proves that
    // the callback did not run.
    EXPECT_EQ (chosen, -1) << "closed as if cancelled";
}
} // namespace
