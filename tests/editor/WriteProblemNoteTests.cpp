/*
 * Makes writes to the user's files fail and checks the note that tells the user about it. Failures
 * wait in the processor until an open editor shows them in a modal alert, so each test blocks a
 * file, triggers a write and pumps messages until the note appears. What the user chose still
 * takes effect in memory when saving it fails.
 */
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/WriteProblemNote.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/WriteProblemFixtures.h"
#include "presets/ControllerState.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
class WriteProblemNoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        juce::Desktop::getInstance().getDisplays();
        ignoreXErrors();
    }

    void TearDown() override
    {
        // Ending a modal state takes that component off the active list, so index 0 yields the
        // next one until none is left. This also runs after a skipped SetUp, when editor is still
        // null.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        editor.reset();
        ASSERT_TRUE (deliverPending());
    }

    void openEditor()
    {
        editor = std::make_unique<BrelvanixEditor> (processor);
        editor->setTopLeftPosition (200, 120);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    }

    static int openModals() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    static void close (juce::AlertWindow& note)
    {
        // JUCE delivers the end of a modal state through the message queue, hence the pumping.
        // Callers do not use the note after this.
        note.exitModalState (0);
        ASSERT_TRUE (deliverPending());
    }

    // Declared before the editor that refers to it, so it is destroyed after it.
    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor;
};
} // namespace

TEST_F (WriteProblemNoteTest, AFailureWithNoEditorOpenIsToldWhenOneOpensAndLaterOnesOneNoteAtATime)
{
    // Both blocks last to the end of the test, so the pickup and tempo writes further down fail
    // too.
    BlockedWrite bindings (ControllerState::userFileBeside (processor.presetManager.getPresetFolder()));
    BlockedWrite settings (processor.getUserSettingsFile());
    processor.getControllers().setMapByUser (oneBinding (21));
    ASSERT_TRUE (processor.writeProblems.hasPending());

    openEditor();
    auto* note = awaitDialog();
    ASSERT_NE (note, nullptr) << "the failure before the editor opened was never told";
    EXPECT_EQ (note->getName(), brelvanix::ui::WriteProblemNote::title);
    EXPECT_EQ (note->getNumButtons(), 1);
    EXPECT_TRUE (note->getDescription().startsWith ("The MIDI controller assignments could not be saved")) << note->getDescription();
    EXPECT_EQ (&note->getLookAndFeel(), &editor->getLookAndFeel());

    // While it is open, more fail: no second note on top of it ...
    processor.setControllerPickup (true);
    processor.setOwnTempo (133.0, true);
    ASSERT_TRUE (pumpTimerRounds (3, BrelvanixEditor::timerIntervalMs));
    EXPECT_EQ (openModals(), 1);
    close (*note);

    // ... but one note for both once it is closed.
    note = awaitDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_TRUE (note->getDescription().contains ("controller pickup")) << note->getDescription();
    EXPECT_TRUE (note->getDescription().contains ("own tempo")) << note->getDescription();
    close (*note);

    // Told once: nothing comes back after it.
    ASSERT_TRUE (pumpTimerRounds (3, BrelvanixEditor::timerIntervalMs));
    EXPECT_EQ (openModals(), 0);
}

TEST_F (WriteProblemNoteTest, AZoomTheSettingsCannotKeepIsToldAndStillApplies)
{
    openEditor();
    BlockedWrite settings (processor.getUserSettingsFile());
    auto menu = editor->createZoomMenu();
    bool chosen = false;
    // Fires only the first enabled step that is not the current one. With 100% ticked and 75%
    // enabled that is 75%, and the flag keeps 125% from firing as well.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! chosen && it.getItem().isEnabled && ! it.getItem().isTicked && it.getItem().action != nullptr)
        {
            chosen = true;
            it.getItem().action();
        }
    ASSERT_TRUE (chosen);
    const auto zoom = processor.editorZoomPercent.load();
    EXPECT_NE (zoom, EditorZoom::none) << "the project keeps the zoom";

    auto* note = awaitDialog();
    ASSERT_NE (note, nullptr);
    EXPECT_TRUE (note->getDescription().startsWith ("The choice of the editor's zoom could not be saved")) << note->getDescription();
    EXPECT_TRUE (note->getDescription().contains (processor.getUserSettingsFile().getFullPathName()));
    close (*note);
}
