#pragma once

#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

namespace brelvanix::test
{
// The alert window in front, while one is open.
inline juce::AlertWindow* frontAlertWindow()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

// Ends every open dialog and menu, as Cancel would, and lets them go.
inline void closeEverythingModal()
{
    while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        modal->exitModalState (0);
    juce::PopupMenu::dismissAllActiveMenus();
    deliverPending();
}

// The instrument's editor in a window of its own on the display (skipped without one), titled so
// that tools outside the program can find it.
class OnScreenEditorTest : public ::testing::Test
{
protected:
    static constexpr const char* windowTitle = "Brelvanix on-screen test";

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        juce::Desktop::getInstance().getDisplays();
        ignoreXErrors();

        editor = std::make_unique<BrelvanixEditor> (processor);
        editor->setName (windowTitle);
        editor->setTopLeftPosition (200, 120);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }))
            << "the editor's window never showed; has a peer: " << (editor->getPeer() != nullptr);
    }

    void TearDown() override
    {
        closeEverythingModal();
        editor.reset();
        deliverPending();
    }

    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor;
};
} // namespace brelvanix::test
