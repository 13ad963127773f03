#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{

// An alert window that takes the keyboard as soon as it is on screen, its text field (when it names
// one) ready for typing with the text selected, so that what one types replaces it.
//
// Asking for the focus while the window opens is not enough under a window manager: the window is
// not mapped yet, so the request goes nowhere, and when the window manager hands the window the
// focus later, the framework gives it to the first button. So the window keeps asking, a few times
// a second, until its field has the keyboard or the user clicks into it; it never takes the focus
// back once it had it.
class KeyboardDialog : public juce::AlertWindow, private juce::Timer
{
public:
    KeyboardDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                    juce::Component* associatedWith = nullptr);
    ~KeyboardDialog() override;

    // The text editor (added with addTextEditor under that name) that takes the keyboard on opening.
    void setFieldForTyping (const juce::String& textEditorName);

    void visibilityChanged() override;

private:
    void timerCallback() override;
    void takeTheKeyboard();
    void stopTrying();
    juce::Component& focusTarget();

    // A press anywhere in the window is the user's own choice of focus: no more asking after it.
    struct ClickWatcher : juce::MouseListener
    {
        explicit ClickWatcher (KeyboardDialog& d) : dialog (d) {}
        void mouseDown (const juce::MouseEvent&) override { dialog.stopTrying(); }
        KeyboardDialog& dialog;
    };

    ClickWatcher clickWatcher { *this };
    juce::String fieldName;
    juce::uint32 tryingSince = 0;
    bool trying = false;
    bool taken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardDialog)
};

} // namespace brelvanix::ui
