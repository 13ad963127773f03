// The About panel (version, the preset folder, the keyboard shortcuts, the licences of what is
// compiled in) and the preset bar's shortcuts it lists.

#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/PresetShortcuts.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
// Drives the editor without putting it on the desktop itself: keys go straight to keyPressed(),
// which answers at once, while triggerClick() only posts its click, so deliverPending() has to run
// before the result is read.
class AboutPanelTest : public ::testing::Test
{
protected:
    AboutPanelTest()
    {
        if (haveDisplay())
            ignoreXErrors();
    }

    ~AboutPanelTest() override
    {
        // The save dialog may still be open when a test ends. A component told to exit stops
        // counting as modal at once, which ends the loop, but its callbacks arrive as messages, so
        // they are delivered while the editor and processor still exist.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        deliverPending();
    }

    juce::TextButton* headerButton (const juce::String& text)
    {
        for (auto* button : findAll<juce::TextButton> (editor))
            if (button->getButtonText() == text)
                return button;
        return nullptr;
    }

    BrelvanixProcessor processor;
    // Declared after the processor it refers to, so it is destroyed first.
    BrelvanixEditor editor { processor };
};
} // namespace

TEST_F (AboutPanelTest, TheQuestionMarkOpensItWithVersionFolderShortcutsAndLicences)
{
    auto* about = headerButton ("?");
    ASSERT_NE (about, nullptr);
    EXPECT_TRUE (about->getTooltip().startsWith ("About Brelvanix"));
    // Compared in design coordinates, so the whole button has to lie within the header strip
    // whatever scale the editor is drawn at.
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, BrelvanixEditor::editorWidth, brelvanix::ui::HeaderPanel::height)
                     .contains (boundsInDesign (editor, *about)));

    about->triggerClick();
    deliverPending();
    auto* panel = editor.getAboutPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), BrelvanixEditor::aboutPanelPlace);

    const auto text = panel->getText();
    EXPECT_TRUE (brelvanix::ui::AboutPanel::versionLine().contains (JucePlugin_VersionString));
    EXPECT_TRUE (text.contains (processor.presetManager.getPresetFolder().getFullPathName()));
    // "JUCE 7." ends at the dot, so a newer 7.x still passes and another major version does not.
    for (auto* compiledIn : { "JUCE 7.", "GNU GPL v3", "DejaVu Sans", "Bitstream Vera licence", "pugixml", "MIT licence",
                              "xsimd", "BSD 3-clause" })
        EXPECT_TRUE (text.contains (compiledIn)) << compiledIn;
    // Both texts come from the shortcut table itself, so a shortcut added there is checked here
    // without a change to the test.
    for (const auto& shortcut : brelvanix::ui::presetShortcuts())
    {
        EXPECT_TRUE (text.contains (shortcut.what)) << shortcut.what;
        EXPECT_TRUE (text.contains (shortcut.describe())) << shortcut.what;
    }

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.getAboutPanel(), nullptr) << "Esc closes it";

    // The first click opens the panel again after Esc. The second has to find it open, or it would
    // open it and not close it.
    about->triggerClick();
    deliverPending();
    ASSERT_NE (editor.getAboutPanel(), nullptr);
    about->triggerClick();
    deliverPending();
    EXPECT_EQ (editor.getAboutPanel(), nullptr) << "a second click closes it";
}

TEST_F (AboutPanelTest, ThePresetShortcutsStepSaveAndBrowse)
{
    // Starting at index 1 leaves a neighbour on both sides, which is why three presets are needed:
    // right goes from 1 to 2, then two lefts go from 2 by way of 1 to 0.
    const auto all = processor.presetManager.getAllPresets();
    ASSERT_GT (all.size(), 2);
    ASSERT_TRUE (processor.presetManager.loadPreset (all[1]));
    // JUCE maps this to Command on macOS and to Ctrl elsewhere.
    const auto ctrl = juce::ModifierKeys::commandModifier;

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0)));
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), all[2]);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0)));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0)));
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), all[0]);

    // Without Ctrl, or with Shift or Alt besides, the arrows are no shortcut.
    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (ctrl | juce::ModifierKeys::shiftModifier),
                             juce::ModifierKeys (ctrl | juce::ModifierKeys::altModifier) })
        EXPECT_EQ (brelvanix::ui::findPresetShortcut (juce::KeyPress (juce::KeyPress::rightKey, mods, 0)), nullptr);
    EXPECT_NE (brelvanix::ui::findPresetShortcut (juce::KeyPress ('S', ctrl, 0)), nullptr) << "either case";

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('f', ctrl, 0)));
    EXPECT_NE (editor.getPresetBrowser(), nullptr) << "Ctrl+F opens the browser";
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);

    // Skipping leaves the test here, so the stepping and browsing checks above still run without a
    // display.
    if (! haveDisplay())
        GTEST_SKIP() << "the save dialog needs a display";
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('s', ctrl, 0)));
    auto* dialog = awaitDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
}
