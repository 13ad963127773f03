// Learning and forgetting a hardware controller through a control's menu on screen, as a user
// meets it: the right-click, the menu item, the outline and the tooltip while it learns, the
// controller that arrives, and the ways to cancel.
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/Tooltips.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/ControllerState.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// Waits (with the far bound) for a condition the message loop brings about.
template <typename Condition>
bool waitFor (Condition&& condition)
{
    return pumpUntil (condition);
}

// The processor's controller link takes a learned controller, and sets parameters from controllers,
// on a timer of this interval.
constexpr int controllerLinkIntervalMs = 10;

juce::Component* openMenu()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
}

juce::Component* menuItem (juce::Component& menu, const juce::String& text)
{
    for (auto* c : findAll<juce::Component> (menu))
        if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return c;
    return nullptr;
}

std::vector<juce::String> menuTexts (juce::Component& menu)
{
    std::vector<juce::String> texts;
    for (auto* c : findAll<juce::Component> (menu))
        if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
            texts.push_back (handler->getTitle());
    return texts;
}

class LearningOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! readyDesktop())
            GTEST_SKIP() << "no display";
        userFile().deleteFile();

        processor = std::make_unique<BrelvanixProcessor>();
        processor->prepareToPlay (48000.0, 256);
        editor = std::make_unique<BrelvanixEditor> (*processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (waitFor ([this] { return editor->getPeer() != nullptr && editor->isShowing(); }));
        // A menu stays open only while the program is in front, as the window a user clicks is:
        // without a window manager nothing gives the window the focus, so it takes it itself.
        editor->getPeer()->grabFocus();
        ASSERT_TRUE (waitFor ([] { return juce::Process::isForegroundProcess(); }));

        for (auto* s : findAll<juce::Slider> (*editor))
            if (s->getProperties()["parameterId"].toString() == ParamIDs::tilt)
                knob = s;
        ASSERT_NE (knob, nullptr);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        waitFor ([] { return openMenu() == nullptr; });
        editor.reset();
        processor.reset();
        userFile().deleteFile();
    }

    static juce::File userFile()
    {
        BrelvanixProcessor probe;
        return ControllerState::userFileBeside (probe.presetManager.getPresetFolder());
    }

    // A right-click on the knob, then a click on the menu's item, both through the windows' peers.
    void chooseFromKnobsMenu (const juce::String& item)
    {
        auto* peer = editor->getPeer();
        const auto at = editor->getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, right, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        ASSERT_TRUE (waitFor ([&] { return openMenu() != nullptr && menuItem (*openMenu(), item) != nullptr; }))
            << "no item " << item << "; menu open: " << (openMenu() != nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        // The menu has dealt with the release (which picks nothing) before its item is chosen.
        ASSERT_TRUE (letMenusSeeTheMouse());
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << "the release of the right-click closed the menu";
        auto* entry = menuItem (*menu, item);
        ASSERT_NE (entry, nullptr) << item;
        // Chosen as a screen reader chooses it: the item's own press action, on the open menu.
        ASSERT_TRUE (entry->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press));
        ASSERT_TRUE (waitFor ([] { return openMenu() == nullptr; })) << "the menu stayed open after choosing " << item;
    }

    std::vector<juce::String> knobsMenu()
    {
        auto* peer = editor->getPeer();
        const auto at = editor->getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, right, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        waitFor ([] { return openMenu() != nullptr && ! findAll<juce::Component> (*openMenu()).empty(); });
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        auto texts = openMenu() != nullptr ? menuTexts (*openMenu()) : std::vector<juce::String>();
        juce::PopupMenu::dismissAllActiveMenus();
        waitFor ([] { return openMenu() == nullptr; });
        return texts;
    }

    void sendController (int controller, int value, int channel = 1)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 17);
        processor->processBlock (buffer, midi);
    }

    int tilt() const { return ParamIDs::indexOf (ParamIDs::tilt); }
    juce::String tip() const { return brelvanix::ui::Tooltips::tipOf (*knob); }

    std::unique_ptr<BrelvanixProcessor> processor;
    std::unique_ptr<BrelvanixEditor> editor;
    juce::Slider* knob = nullptr;
};
} // namespace

TEST_F (LearningOnScreen, LearnThenForgetThroughTheKnobsMenu)
{
    const auto ownTip = tip();
    ASSERT_TRUE (ownTip.isNotEmpty());
    EXPECT_FALSE (ownTip.contains ("MIDI CC"));

    chooseFromKnobsMenu ("MIDI Learn");
    // The menu calls its item once it has closed.
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().learningParameter() == tilt(); })) << "learning parameter " << processor->getControllers().learningParameter();

    // While it learns, the knob is outlined and its tooltip asks for a controller.
    auto& view = editor->getControllerLearnView();
    ASSERT_TRUE (waitFor ([&] { return ! view.outlinedArea().isEmpty(); })) << "the outline is " << view.outlinedArea().toString();
    const auto knobInDesign = view.getParentComponent()->getLocalArea (knob->getParentComponent(), knob->getBounds());
    EXPECT_TRUE (view.outlinedArea().contains (knobInDesign));
    EXPECT_EQ (tip(), "Move a controller...");
    if (const char* shot = std::getenv ("BRELVANIX_LEARN_SNAPSHOT"))
    {
        const juce::File file (shot);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out);
    }

    // The next controller is the knob's, on any channel.
    sendController (30, 64, 5);
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().getMap().find (tilt()) != nullptr; })) << "the binding of the knob never changed";
    EXPECT_EQ (processor->getControllers().getMap().find (tilt())->controller, 30);
    EXPECT_EQ (processor->getControllers().getMap().find (tilt())->channel, 0);
    EXPECT_EQ (processor->getControllers().learningParameter(), -1);
    ASSERT_TRUE (waitFor ([&] { return view.outlinedArea().isEmpty() && tip().contains ("MIDI CC 30"); })) << "the tooltip reads " << tip();
    EXPECT_EQ (tip(), ownTip + "\nMIDI CC 30");
    EXPECT_TRUE (userFile().existsAsFile());

    // It moves the knob.
    sendController (30, 127, 9);
    ASSERT_TRUE (waitFor ([&] { return processor->apvts.getParameter (ParamIDs::tilt)->getValue() == 1.0f; })) << "the parameter is at " << processor->apvts.getParameter (ParamIDs::tilt)->getValue();
    ASSERT_TRUE (waitFor ([&] { return knob->getValue() == knob->getMaximum(); })) << "the knob is at " << knob->getValue();

    const auto items = knobsMenu();
    EXPECT_NE (std::find (items.begin(), items.end(), "Forget MIDI CC 30"), items.end());
    chooseFromKnobsMenu ("Forget MIDI CC 30");
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().getMap().find (tilt()) == nullptr; })) << "the binding of the knob never changed";
    ASSERT_TRUE (waitFor ([&] { return tip() == ownTip; })) << "the tooltip reads " << tip();
    EXPECT_EQ (ControllerState::readUserFile (userFile()).find (tilt()), nullptr);
}

TEST_F (LearningOnScreen, EscapeOrASecondClickCancels)
{
    chooseFromKnobsMenu ("MIDI Learn");
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().learningParameter() == tilt(); })) << "learning parameter " << processor->getControllers().learningParameter();
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (processor->getControllers().learningParameter(), -1);
    ASSERT_TRUE (waitFor ([&] { return editor->getControllerLearnView().outlinedArea().isEmpty() && tip() != "Move a controller..."; })) << "the tooltip reads " << tip();

    chooseFromKnobsMenu ("MIDI Learn on One Channel");
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().learningParameter() == tilt(); })) << "learning parameter " << processor->getControllers().learningParameter();
    // A click on the window's title art, away from any control.
    clickAt (*editor, { 140, 80 });
    EXPECT_EQ (processor->getControllers().learningParameter(), -1);

    // Nothing was learned: a controller now binds nothing.
    sendController (31, 10);
    ASSERT_TRUE (pumpTimerRounds (3, controllerLinkIntervalMs));
    EXPECT_EQ (processor->getControllers().getMap().find (tilt()), nullptr);

    // Learning on one channel takes that channel.
    chooseFromKnobsMenu ("MIDI Learn on One Channel");
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().learningParameter() == tilt(); })) << "learning parameter " << processor->getControllers().learningParameter();
    sendController (31, 10, 6);
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().getMap().find (tilt()) != nullptr; })) << "the binding of the knob never changed";
    EXPECT_EQ (processor->getControllers().getMap().find (tilt())->channel, 6);
    ASSERT_TRUE (waitFor ([&] { return tip().endsWith ("MIDI CC 31 on channel 6"); })) << "the tooltip reads " << tip();

    // Its forget item names the channel too, and forgetting it is an undo step.
    const auto items = knobsMenu();
    EXPECT_NE (std::find (items.begin(), items.end(), "Forget MIDI CC 31 on channel 6"), items.end());
    chooseFromKnobsMenu ("Forget MIDI CC 31 on channel 6");
    ASSERT_TRUE (waitFor ([&] { return processor->getControllers().getMap().find (tilt()) == nullptr; }));
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Forget controller");
    ASSERT_TRUE (processor->undoManager.undo());
    ASSERT_NE (processor->getControllers().getMap().find (tilt()), nullptr);
    EXPECT_EQ (processor->getControllers().getMap().find (tilt())->channel, 6);
}

TEST_F (LearningOnScreen, TheMidiButtonOpensTheBindingsAndEscapeClosesThem)
{
    auto* button = findButtonByText<juce::TextButton> (*editor, "MIDI");
    ASSERT_NE (button, nullptr);
    clickAt (*editor, editor->getLocalPoint (button, button->getLocalBounds().getCentre()));
    ASSERT_TRUE (waitFor ([&] { return editor->getControllerPanel() != nullptr && editor->getControllerPanel()->isShowing(); })) << "the bindings never opened";
    EXPECT_EQ (editor->getControllerPanel()->numRows(), 6);

    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return editor->getControllerPanel() == nullptr; })) << "the bindings stayed open";

    // Opened again, a press beside it closes it too.
    clickAt (*editor, editor->getLocalPoint (button, button->getLocalBounds().getCentre()));
    ASSERT_TRUE (waitFor ([&] { return editor->getControllerPanel() != nullptr; })) << "the bindings never opened";
    clickAt (*editor, { 1100, 700 });
    ASSERT_TRUE (waitFor ([&] { return editor->getControllerPanel() == nullptr; })) << "the bindings stayed open";
}
