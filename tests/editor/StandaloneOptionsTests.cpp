// The Standalone's own window, with its Options menu and audio settings, and the keys after them.
// The keys and clicks are real ones (xdotool through the X server), as in DialogKeyboardTests.cpp;
// the names hold "Dialog" so that the suite's run under Openbox takes them too.

#include "editor/BrelvanixEditor.h"
#include "editor/OnScreenEditor.h"
#include "standalone/StandaloneWindow.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
bool runXdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command))
        return false;
    const auto finished = pumpUntil ([&process] { return ! process.isRunning(); });
    if (! finished)
        process.kill();
    return finished && process.getExitCode() == 0;
}

bool keyboardIsWith (juce::Component* field)
{
    auto* peer = field != nullptr ? field->getPeer() : nullptr;
    return peer != nullptr && field->hasKeyboardFocus (false) && peer->isFocused();
}

class StandaloneOptionsDialogTest : public ::testing::Test
{
protected:
    static constexpr const char* title = "Brelvanix standalone on-screen test";

    void SetUp() override
    {
        if (! readyDesktop())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE (runXdotool ({ "version" })) << "xdotool makes the key events";

        window = std::make_unique<BrelvanixStandaloneWindow> (title, juce::Colours::black, nullptr, false);
        window->setTopLeftPosition (120, 60);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        ASSERT_TRUE (runXdotool ({ "search", "--sync", "--onlyvisible", "--name", juce::String ("^") + title + "$" }));
        editor = findAll<BrelvanixEditor> (*window).empty() ? nullptr : findAll<BrelvanixEditor> (*window).front();
        ASSERT_NE (editor, nullptr) << "the window shows the instrument's editor";
    }

    void TearDown() override
    {
        closeEverythingModal();
        window.reset();
        deliverPending();
    }

    // A click with a mouse button on the middle of a component of the window, through the server.
    bool clickOn (juce::Component& target, int button)
    {
        struct PressCounter final : juce::MouseListener
        {
            void mouseDown (const juce::MouseEvent&) override { ++presses; }
            int presses = 0;
        } counter;
        target.addMouseListener (&counter, true);
        const juce::Component::SafePointer<juce::Component> alive (&target);
        const auto at = target.getScreenBounds().getCentre();
        bool pressed = false;
        for (int attempt = 0; attempt < 3 && ! pressed; ++attempt)
        {
            if (! runXdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", juce::String (button) }))
                break;
            pressed = pumpUntil ([&counter] { return counter.presses > 0; }, 10000);
        }
        // A press may close what it pressed (a dialog's button): the listener goes with it then.
        if (alive != nullptr)
            alive->removeMouseListener (&counter);
        return pressed;
    }

    juce::TextButton* optionsButton()
    {
        for (auto* button : findAll<juce::TextButton> (*window))
            if (button->getButtonText() == "Options")
                return button;
        return nullptr;
    }

    // Whether a popup menu is on screen, as a screen reader finds one.
    static bool menuIsOpen()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->isShowing())
                if (auto* h = c->getAccessibilityHandler(); h != nullptr && h->getRole() == juce::AccessibilityRole::popupMenu)
                    return true;
        return false;
    }

    // Clicks the item of the open menu with that title, found as a screen reader finds it, once the
    // menu takes clicks (a quarter second after it opened, on its own clock) and the pointer lit it.
    bool pickMenuItem (const juce::String& itemTitle)
    {
        juce::Component* item = nullptr;
        const auto findItem = [&item, itemTitle]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                for (auto* c : findAll<juce::Component> (*juce::Desktop::getInstance().getComponent (i)))
                    if (auto* h = c->getAccessibilityHandler(); h != nullptr && h->getTitle() == itemTitle)
                        return (item = c) != nullptr && c->isShowing();
            return false;
        };
        if (! pumpUntil (findItem))
            return false;
        const auto acceptsClicks = juce::Time::getMillisecondCounter() + 300;
        const auto at = item->getScreenBounds().getCentre();
        return runXdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) })
               && pumpUntil ([item, acceptsClicks]
                             { return item->getAccessibilityHandler()->getCurrentState().isSelected()
                                      && juce::Time::getMillisecondCounter() > acceptsClicks; })
               && runXdotool ({ "click", "1" });
    }

    // Picks "Type a value..." in a control's right-click menu, as a musician does: a knob opens its
    // value box, a combo box a dialog. The field that opened, or null.
    juce::TextEditor* openTypeAValue (const juce::String& tooltip)
    {
        // The Standalone's editor holds the design and the audition keyboard: the controls are in the design.
        juce::Component* control = findOneByTooltip<juce::Slider> (*editor->getChildComponent (0), tooltip);
        if (control == nullptr || ! clickOn (*control, 3) || ! pickMenuItem ("Type a value..."))
            return nullptr;
        juce::TextEditor* field = nullptr;
        pumpUntil ([control, &field]
                   {
                       if (auto* dialog = frontAlertWindow())
                           field = dialog->getTextEditor ("value");
                       else if (auto found = findAll<juce::TextEditor> (*control); ! found.empty())
                           field = found.front();
                       return field != nullptr && field->isShowing();
                   });
        return field;
    }

    std::unique_ptr<BrelvanixStandaloneWindow> window;
    BrelvanixEditor* editor = nullptr;
};
} // namespace

// Each way a musician leaves the Standalone's own menu and windows, then types two values.
TEST_F (StandaloneOptionsDialogTest, AfterTheOptionsMenuAndAudioSettingsTypedValuesGoToTheField)
{
    auto* processor = dynamic_cast<BrelvanixProcessor*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    auto* options = optionsButton();
    ASSERT_NE (options, nullptr);

    struct WayOut
    {
        const char* name;
        std::function<bool()> leave; // from the open Options menu back to the editor
    };
    const auto settingsWindowOpen = []
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)); c != nullptr && c->isShowing())
                return true;
        return false;
    };
    const WayOut waysOut[] = {
        // A key that reaches the program before its menu is modal goes to the window instead (once
        // under AddressSanitizer on loaded cores): Esc is pressed again, at most twice, while the menu
        // stays open.
        { "Esc on the menu",
          []
          {
              for (int attempt = 0; attempt < 3; ++attempt)
                  if (! runXdotool ({ "key", "Escape" }) || pumpUntil ([] { return ! menuIsOpen(); }, 10000))
                      break;
              return true;
          } },
        { "the audio settings, closed with Esc",
          [this, settingsWindowOpen]
          {
              return pickMenuItem ("Audio/MIDI Settings...") && pumpUntil (settingsWindowOpen)
                     && runXdotool ({ "key", "Escape" }) && pumpUntil ([settingsWindowOpen] { return ! settingsWindowOpen(); });
          } },
    };

    for (const auto& way : waysOut)
    {
        ASSERT_TRUE (clickOn (*options, 1)) << way.name;
        ASSERT_TRUE (pumpUntil (menuIsOpen)) << "Options opens its menu";
        ASSERT_TRUE (way.leave()) << way.name;
        ASSERT_TRUE (pumpUntil ([] { return ! menuIsOpen(); })) << way.name;

        // Twice: the second value goes the same way as the first. Every digit here is a note key.
        for (const auto* typed : { "2.5", "7" })
        {
            auto* field = openTypeAValue ("Filter cutoff - the main squelch knob");
            ASSERT_NE (field, nullptr) << way.name << ": the control's menu opens its value box";
            EXPECT_TRUE (pumpUntil ([field] { return keyboardIsWith (field); })) << way.name << ": the field has the keyboard without a click";
            ASSERT_TRUE (runXdotool ({ "type", "--delay", "30", juce::String (typed) + "k" }));
            ASSERT_TRUE (pumpUntil ([field, typed] { return field->getText() == juce::String (typed) + "k"; }))
                << way.name << ": the digits went to the field; it holds \"" << field->getText() << "\"";
            ASSERT_TRUE (runXdotool ({ "key", "Return" }));
            const auto wanted = juce::String (typed).getFloatValue() * 1000.0f;
            EXPECT_TRUE (pumpUntil ([processor, wanted]
                                    { return std::abs (processor->apvts.getRawParameterValue ("cutoff")->load() - wanted) < 1.0f; }))
                << way.name << ": the typed value set the cutoff";
        }
    }
}

TEST_F (StandaloneOptionsDialogTest, SaveCurrentStateDialogProposesThePresetsNameAndTakesATypedOne)
{
    auto* processor = dynamic_cast<BrelvanixProcessor*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (processor->presetManager.loadPreset ("Factory/Bass/Knock Acid"));
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.createDirectory());
    EXPECT_EQ (window->proposedStateFile(), documents.getChildFile ("Knock Acid.bxstate"));

    auto* options = optionsButton();
    ASSERT_NE (options, nullptr);
    ASSERT_TRUE (clickOn (*options, 1));
    ASSERT_TRUE (pumpUntil (menuIsOpen));
    ASSERT_TRUE (pickMenuItem ("Save current state..."));
    ASSERT_TRUE (pumpUntil ([this] { return window->getStateChooser() != nullptr && window->getStateChooser()->getWindow()->isShowing(); }))
        << "the item opens the chooser";

    auto* field = window->getStateChooser()->getNameField();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Knock Acid.bxstate") << "the preset's name is proposed, not the folder's";
    EXPECT_TRUE (pumpUntil ([field] { return keyboardIsWith (field); })) << "the name field has the keyboard without a click";
    // Without a window manager the menu's window, going away as the chooser opens, hands the X focus
    // back to the main window once more after the chooser took it, and a key typed in that moment is
    // lost (the chooser takes the keyboard back at once). Desktops have a window manager, under which
    // this suite runs a second time (dialogs-under-openbox.sh): the typing is checked there.
    if (! runXdotool ({ "getactivewindow" }))
        GTEST_SKIP() << "no window manager (xdotool getactivewindow fails): the typed name is checked under Openbox";
    // Under Openbox too the focus can bounce once more while the chooser opens on slow cores (seen
    // under AddressSanitizer: "g 27", the first two keys lost): the name is typed again, into a field
    // that has the keyboard, at most twice; the keys that do arrive must all land in the field.
    for (int attempt = 0; attempt < 3 && field->getText() != "Gig 27"; ++attempt)
    {
        if (attempt > 0)
        {
            field->setText ({}, false);
            ASSERT_TRUE (pumpUntil ([field] { return keyboardIsWith (field); }));
        }
        ASSERT_TRUE (runXdotool ({ "type", "--delay", "30", "Gig 27" }));
        // The last key in the field: every key that arrives has arrived.
        ASSERT_TRUE (pumpUntil ([field] { return field->getText().endsWith ("27"); })) << "it holds \"" << field->getText() << "\"";
    }
    ASSERT_EQ (field->getText(), "Gig 27");
    ASSERT_TRUE (runXdotool ({ "key", "Return" }));

    const auto saved = documents.getChildFile ("Gig 27.bxstate");
    ASSERT_TRUE (pumpUntil ([saved] { return saved.getSize() > 0; })) << "Return saved under the typed name";
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    juce::MemoryBlock written;
    ASSERT_TRUE (saved.loadFileAsData (written));
    EXPECT_EQ (written, state);
    EXPECT_EQ (window->proposedStateFile(), documents.getChildFile ("Knock Acid.bxstate")) << "the next one goes beside it";
    saved.deleteFile();
}

// "Reset to default state..." asks before it does anything, and its lighter answer resets the sound
// alone, as one undo step, leaving the pattern and the sequencer's switches where they were.
TEST_F (StandaloneOptionsDialogTest, ResetAsksFirstAndResetSoundKeepsThePattern)
{
    auto* processor = dynamic_cast<BrelvanixProcessor*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    auto& cutoff = *processor->apvts.getParameter (ParamIDs::cutoff);
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1234.0f));
    auto sequencer = processor->getSequencerSettings();
    sequencer.enabled = true;
    sequencer.pattern.length = 7;
    processor->setSequencerSettings (sequencer);
    ASSERT_EQ (processor->getSequencerSettings(), sequencer);

    auto* options = optionsButton();
    ASSERT_NE (options, nullptr);
    ASSERT_TRUE (clickOn (*options, 1));
    ASSERT_TRUE (pumpUntil (menuIsOpen));
    ASSERT_TRUE (pickMenuItem ("Reset to default state..."));
    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << "the item asks first";
    auto* question = frontAlertWindow();
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 1234.0f, 0.5f) << "nothing changed while it asks";

    auto* resetSound = findButtonByText<juce::TextButton> (*question, "Reset Sound");
    ASSERT_NE (resetSound, nullptr);
    ASSERT_TRUE (clickOn (*resetSound, 1));
    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() == nullptr; })) << "the answer closes the question";

    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 420.0f, 0.5f) << "the sound is the default one";
    EXPECT_EQ (processor->getSequencerSettings(), sequencer) << "the pattern and the switches stay";
    ASSERT_TRUE (processor->getEditHistory().canUndo());
    processor->getEditHistory().undo();
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 1234.0f, 0.5f) << "one undo brings the sound back";
}
