// The dialogs take the keyboard the moment they open. The keys here are real ones: xdotool
// synthesises them in the X server (XTEST), which hands them to whichever window holds the input
// focus, exactly as for a keyboard. The editor's buttons are clicked the same way, and nothing
// clicks into a dialog before typing. The suite runs on the shared display without a window
// manager, and once more under Openbox (dialogs-under-openbox.sh), where a new window gets the
// focus only through the window manager.

#include "editor/OnScreenEditor.h"
#include "editor/PresetBar.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetFavourites.h"

#include <gtest/gtest.h>

#include <optional>

using namespace brelvanix::test;

namespace
{
// Runs xdotool with the arguments while the message loop keeps running (the window must answer the
// events it makes); true when xdotool finished, and well, within the far bound.
bool xdotool (const juce::StringArray& arguments, juce::String* output = nullptr)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
        return false;

    const auto finished = pumpUntil ([&process] { return ! process.isRunning(); });
    if (! finished)
        process.kill();
    else if (output != nullptr)
        *output = process.readAllProcessOutput();
    return finished && process.getExitCode() == 0;
}

// A dialog field that has the keyboard: the framework routes keys to it, and its window holds the
// X input focus, so that the server hands it the keys in the first place.
bool hasTheKeyboard (juce::Component* field)
{
    auto* peer = field != nullptr ? field->getPeer() : nullptr;
    return peer != nullptr && field->hasKeyboardFocus (false) && peer->isFocused();
}

class DialogKeyboardTest : public OnScreenEditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (xdotool ({ "version" })) << "xdotool (Debian's package xdotool) makes the key events";
        // The pointer goes back where it was: the display is shared with the tests that come next.
        juce::String location;
        ASSERT_TRUE (xdotool ({ "getmouselocation" }, &location));
        pointerWas = { location.fromFirstOccurrenceOf ("x:", false, false).getIntValue(),
                       location.fromFirstOccurrenceOf ("y:", false, false).getIntValue() };
        OnScreenEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Until the server shows the window (mapped, and framed where a window manager runs).
        ASSERT_TRUE (xdotool ({ "search", "--sync", "--onlyvisible", "--name", juce::String ("^") + windowTitle + "$" }));
    }

    void TearDown() override
    {
        OnScreenEditorTest::TearDown();
        if (pointerWas)
            xdotool ({ "mousemove", juce::String (pointerWas->x), juce::String (pointerWas->y) });
    }

    std::optional<juce::Point<int>> pointerWas;

    // A click with the given mouse button on the middle of a control of the editor; true once the
    // control has had the press. Once, under Openbox on two loaded cores, a right-click opened no
    // menu and nothing told whether the press had arrived at all: a press that never reaches the
    // control (lost between xdotool, the server and the window manager) is now sent again, at most
    // twice, and a press that arrives and does nothing is the editor's fault, which the test's
    // next check fails on.
    bool clickOn (juce::Component& control, int mouseButton, std::optional<juce::Point<int>> pointInControl = {})
    {
        struct PressCounter final : juce::MouseListener
        {
            void mouseDown (const juce::MouseEvent&) override { ++presses; }
            int presses = 0;
        } counter;
        control.addMouseListener (&counter, true);
        const juce::Component::SafePointer<juce::Component> alive (&control);

        const auto at = editor->getLocalPoint (&control, pointInControl.value_or (control.getLocalBounds().getCentre()));
        const auto window = (juce::uint64) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        bool pressed = false;
        for (int attempt = 0; attempt < 3 && ! pressed; ++attempt)
        {
            if (! xdotool ({ "mousemove", "--window", juce::String (window), juce::String (at.x), juce::String (at.y),
                             "click", juce::String (mouseButton) }))
                break;
            pressed = pumpUntil ([&counter] { return counter.presses > 0; }, pressArrivalMs);
        }
        // A press may close what it pressed (a dialog's button): the listener goes with it then.
        if (alive != nullptr)
            alive->removeMouseListener (&counter);
        return pressed;
    }

    // How long a press may take to reach the window before it is taken as lost and sent again:
    // far beyond the milliseconds it takes, short beside the far bound of the checks that follow.
    static constexpr int pressArrivalMs = 10000;

    // Types into whatever has the keyboard once the field has it, or once the far bound has passed
    // (then the keys show whether it really had it).
    void typeInto (juce::Component* field, const juce::String& text)
    {
        pumpUntil ([field] { return hasTheKeyboard (field); });
        EXPECT_TRUE (hasTheKeyboard (field)) << "the field has the keyboard without a click";
        // "type" takes every argument after it as text: the Return key goes in a call of its own.
        ASSERT_TRUE (xdotool ({ "type", "--delay", "30", text }));
        ASSERT_TRUE (xdotool ({ "key", "Return" }));
    }
};
} // namespace

TEST_F (DialogKeyboardTest, TheSaveDialogsNameFieldTakesTypingAtOnce)
{
    // The user folder outlives a test within one run (the suite runs twice over under Openbox):
    // the name is a new one each time.
    const auto file = processor.presetManager.getFileForName ("Typed Name");
    ASSERT_TRUE (! file.exists() || file.deleteFile());

    auto* save = findButtonByText<juce::TextButton> (*editor, "Save");
    ASSERT_NE (save, nullptr);
    ASSERT_TRUE (clickOn (*save, 1)) << "the press reached the Save button";
    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << "Save opens its dialog";
    auto* dialog = frontAlertWindow();
    ASSERT_EQ (dialog->getName(), "Save Preset");

    typeInto (dialog->getTextEditor ("name"), "Typed Name");

    ASSERT_TRUE (pumpUntil ([file] { return file.existsAsFile(); })) << "the typed name, then Return, saved the preset";
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Typed Name");

    // Saving again under that name asks first; Return answers the question without a click too.
    auto& cutoff = *processor.apvts.getParameter ("cutoff");
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1234.0f));
    const auto before = file.loadFileAsString();
    ASSERT_TRUE (clickOn (*save, 1)) << "the press reached the Save button";
    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << "Save opens its dialog again";
    typeInto (frontAlertWindow()->getTextEditor ("name"), "Typed Name");

    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr && frontAlertWindow()->getName() == "Replace Preset"; }))
        << "no question before replacing; in front: " << (frontAlertWindow() != nullptr ? frontAlertWindow()->getName() : "nothing");
    auto* question = frontAlertWindow();
    const auto questionHasTheKeyboard = [question]
    {
        return question->getPeer() != nullptr && question->getPeer()->isFocused() && question->hasKeyboardFocus (true);
    };
    EXPECT_TRUE (pumpUntil (questionHasTheKeyboard)) << "the question has the keyboard without a click";
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    EXPECT_TRUE (pumpUntil ([file, before] { return file.loadFileAsString() != before; })) << "Return replaced it";
}

TEST_F (DialogKeyboardTest, TheTypeAValueDialogTakesTypingAtOnce)
{
    auto* shape = findOneByTooltip<juce::ComboBox> (*editor, "LFO shape");
    ASSERT_NE (shape, nullptr);
    // The editor's window holds the focus first, as it does once the user has clicked into it: the
    // framework closes a menu within 10 ms while no window of the program is the active one. Under
    // Openbox on loaded cores the press arrived and no menu was ever seen in about one run of
    // fifteen, which that rule explains if the new window did not have the focus yet.
    const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
    ASSERT_TRUE (xdotool ({ "windowfocus", "--sync", window }));
    ASSERT_TRUE (pumpUntil ([this] { return editor->getPeer()->isFocused(); })) << "the editor's window has the focus";
    ASSERT_TRUE (clickOn (*shape, 3)) << "the right-button press reached the control";

    // The menu's item found as a screen reader finds it, then clicked where it is on screen.
    juce::Component* item = nullptr;
    const auto findItem = [&item]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            for (auto* c : findAll<juce::Component> (*juce::Desktop::getInstance().getComponent (i)))
                if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == "Type a value...")
                    return (item = c) != nullptr && c->isShowing();
        return false;
    };
    ASSERT_TRUE (pumpUntil (findItem)) << "the right-click opens the control's menu";
    // A menu takes no click in the first quarter second after it opens (so the release of the
    // click that opened it cannot pick an item): a person's click comes later than that anyway.
    // That guard is the menu's own clock, so this wait stays on the clock too; it ends on the lit
    // item, however late that comes.
    const auto acceptsClicks = juce::Time::getMillisecondCounter() + 300;
    const auto at = item->getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y) }));
    // The menu acts on the item it has lit: the click only once the pointer lit it.
    ASSERT_TRUE (pumpUntil ([item, acceptsClicks]
                            {
                                return item->getAccessibilityHandler()->getCurrentState().isSelected()
                                       && juce::Time::getMillisecondCounter() > acceptsClicks;
                            }))
        << "the pointer never lit the item";
    ASSERT_TRUE (xdotool ({ "click", "1" }));

    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << "the item opens the dialog";
    auto* dialog = frontAlertWindow();
    ASSERT_EQ (dialog->getName(), "LFO Wave");

    typeInto (dialog->getTextEditor ("value"), "Square");

    const auto applied = [this] { return processor.apvts.getRawParameterValue ("lfoWave")->load() == 4.0f; };
    EXPECT_TRUE (pumpUntil (applied)) << "the typed value, then Return, set the LFO shape";
}

//==============================================================================
namespace
{
class PresetBrowserDialogTest : public DialogKeyboardTest
{
protected:
    juce::TextButton& presetName()
    {
        for (auto* button : findAll<juce::TextButton> (*editor))
            if (button->getTooltip() == "Choose a preset")
                return *button;
        ADD_FAILURE() << "no preset name in the bar";
        return *findAll<juce::TextButton> (*editor).front();
    }

    // Opens the browser with a click on the name, as a musician would; null when it did not open.
    brelvanix::ui::PresetBrowser* openBrowser()
    {
        if (! clickOn (presetName(), 1))
            return nullptr;
        pumpUntil ([this] { return editor->getPresetBrowser() != nullptr; });
        return editor->getPresetBrowser();
    }

    // The user's presets and stars made here go, so that the tests after these find the factory's alone.
    void TearDown() override
    {
        DialogKeyboardTest::TearDown();
        const auto folder = processor.presetManager.getPresetFolder();
        for (const auto& made : { "Live", "Gigs" })
            folder.getChildFile (made).deleteRecursively();
        brelvanix::ui::PresetFavourites (processor.presetManager).set ("Factory/Bass/Knock Acid", false);
    }

    bool key (const juce::String& name) { return xdotool ({ "key", name }); }
    juce::String current() const { return processor.presetManager.getCurrentPresetName(); }
};
} // namespace

TEST_F (PresetBrowserDialogTest, SearchAndReturnLoadTheTypedPreset)
{
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr) << "a click on the preset's name opens the browser";
    auto& field = browser->getSearchField();
    EXPECT_TRUE (pumpUntil ([&field] { return hasTheKeyboard (&field); })) << "the search has the keyboard without a click";

    ASSERT_TRUE (xdotool ({ "type", "--delay", "30", "knock" }));
    const auto onlyKnock = [browser]
    {
        return browser->getShownEntries().size() == 1 && browser->getShownEntries()[0].name == "Factory/Bass/Knock Acid";
    };
    ASSERT_TRUE (pumpUntil (onlyKnock)) << "typing filtered the list; shown: " << browser->getShownEntries().size();
    EXPECT_NE (current(), "Factory/Bass/Knock Acid") << "typing loads nothing";

    ASSERT_TRUE (key ("Return"));
    EXPECT_TRUE (pumpUntil ([this] { return current() == "Factory/Bass/Knock Acid" && editor->getPresetBrowser() == nullptr; }))
        << "Return loaded the match and closed the browser; current: " << current();
}

TEST_F (PresetBrowserDialogTest, ArrowsAuditionAndEscapeCloses)
{
    ASSERT_TRUE (processor.presetManager.loadPreset ("Factory/Bass/Knock Acid"));
    const auto all = processor.presetManager.getAllPresets();
    const auto at = all.indexOf ("Factory/Bass/Knock Acid");
    ASSERT_TRUE (at > 0 && at + 1 < all.size());

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedName(), "Factory/Bass/Knock Acid") << "the current preset is selected on opening";
    ASSERT_TRUE (pumpUntil ([browser] { return hasTheKeyboard (&browser->getSearchField()); }));

    ASSERT_TRUE (key ("Down"));
    EXPECT_TRUE (pumpUntil ([this, &all, at] { return current() == all[at + 1]; })) << "Down auditions the next; current: " << current();
    ASSERT_TRUE (key ("Up"));
    ASSERT_TRUE (key ("Up"));
    EXPECT_TRUE (pumpUntil ([this, &all, at] { return current() == all[at - 1]; })) << "Up twice; current: " << current();
    EXPECT_NE (editor->getPresetBrowser(), nullptr) << "auditioning keeps it open";

    ASSERT_TRUE (key ("Escape"));
    EXPECT_TRUE (pumpUntil ([this] { return editor->getPresetBrowser() == nullptr; })) << "Esc closes it";
    EXPECT_EQ (current(), all[at - 1]) << "Esc keeps what was auditioned";
}

TEST_F (PresetBrowserDialogTest, AClickOnTheStarKeepsItForTheUser)
{
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    browser->setSearchText ("knock");
    ASSERT_EQ (browser->getShownEntries().size(), (size_t) 1);
    EXPECT_FALSE (browser->getShownEntries()[0].favourite);

    const auto row = browser->getList().getRowPosition (0, true);
    ASSERT_FALSE (row.isEmpty());
    ASSERT_TRUE (clickOn (browser->getList(), 1,
                          juce::Point<int> (row.getX() + brelvanix::ui::PresetBrowser::starColumnWidth / 2, row.getCentreY())));

    const brelvanix::ui::PresetFavourites stars (processor.presetManager);
    EXPECT_TRUE (pumpUntil ([&stars] { return stars.contains ("Factory/Bass/Knock Acid"); })) << "the star is kept";
    EXPECT_TRUE (browser->getShownEntries()[0].favourite);
    EXPECT_NE (current(), "Factory/Bass/Knock Acid") << "a click on the star loads nothing";
    EXPECT_TRUE (hasTheKeyboard (&browser->getSearchField())) << "the search keeps the keyboard";
}

TEST_F (PresetBrowserDialogTest, RenameTakesTheTypedName)
{
    ASSERT_TRUE (processor.presetManager.savePreset ("Live/Set 1"));
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->getSelectedName(), "Live/Set 1");

    auto* rename = findButtonByText<juce::TextButton> (*browser, "Rename...");
    ASSERT_NE (rename, nullptr);
    ASSERT_TRUE (clickOn (*rename, 1));
    ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << "Rename... opens its dialog";
    auto* dialog = frontAlertWindow();
    ASSERT_EQ (dialog->getName(), "Rename Preset");

    typeInto (dialog->getTextEditor ("name"), "Gigs/Opener");

    const auto file = processor.presetManager.getFileForName ("Gigs/Opener");
    ASSERT_TRUE (pumpUntil ([file] { return file.existsAsFile(); })) << "the typed name, then Return, renamed it";
    EXPECT_FALSE (processor.presetManager.getFileForName ("Live/Set 1").exists());
    EXPECT_EQ (current(), "Gigs/Opener");
    EXPECT_TRUE (pumpUntil ([browser] { return browser->getSelectedName() == "Gigs/Opener"; }));
    EXPECT_TRUE (pumpUntil ([browser] { return hasTheKeyboard (&browser->getSearchField()); }))
        << "the search has the keyboard again once the dialog is gone";
}

TEST_F (DialogKeyboardTest, ExportMidiTakesTheTypedName)
{
    editor->showSequencerPage (true);
    ASSERT_NE (editor->getSequencerPage(), nullptr);
    auto* exportButton = findButtonByText<juce::TextButton> (*editor->getSequencerPage(), "Export MIDI");
    ASSERT_NE (exportButton, nullptr);
    ASSERT_TRUE (clickOn (*exportButton, 1)) << "the press reached Export MIDI";

    juce::TextEditor* field = nullptr;
    ASSERT_TRUE (pumpUntil ([&field]
                            {
                                auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
                                if (modal == nullptr)
                                    return false;
                                for (auto* chooser : findAll<juce::FileBrowserComponent> (*modal))
                                    for (auto* child : chooser->getChildren())
                                        if (auto* f = dynamic_cast<juce::TextEditor*> (child))
                                            field = f;
                                return field != nullptr && field->isShowing();
                            }))
        << "Export MIDI opens its chooser";
    EXPECT_EQ (field->getText(), "Brelvanix pattern.mid");
    typeInto (field, "My line");

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("My line.mid");
    ASSERT_TRUE (pumpUntil ([file] { return file.getSize() > 0; })) << "Return wrote the typed name, with .mid added";
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Brelvanix pattern.mid").exists());
    file.deleteFile();
}
