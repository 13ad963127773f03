#include "editor/KeyboardDialog.h"

namespace brelvanix::ui
{
namespace
{
// How often the window asks for the focus while it opens, and for how long at most: long enough for
// a window manager on a busy machine, short enough never to pull the focus back from another
// program the user went to meanwhile.
constexpr int retryIntervalMs = 15;
constexpr juce::uint32 giveUpAfterMs = 4000;
} // namespace

KeyboardDialog::KeyboardDialog (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                juce::Component* associatedWith)
    : juce::AlertWindow (title, message, icon, associatedWith)
{
    addMouseListener (&clickWatcher, true);
}

KeyboardDialog::~KeyboardDialog()
{
    removeMouseListener (&clickWatcher);
}

void KeyboardDialog::setFieldForTyping (const juce::String& textEditorName)
{
    fieldName = textEditorName;
}

juce::Component& KeyboardDialog::focusTarget()
{
    if (auto* field = getTextEditor (fieldName))
        return *field;

    return *this;
}

void KeyboardDialog::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();

    if (isShowing() && ! taken && ! trying)
    {
        trying = true;
        tryingSince = juce::Time::getMillisecondCounter();
        takeTheKeyboard();

        if (trying)
            startTimer (retryIntervalMs);
    }
    else if (! isShowing())
    {
        stopTrying();
    }
}

void KeyboardDialog::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - tryingSince > giveUpAfterMs)
        stopTrying();
    else
        takeTheKeyboard();
}

void KeyboardDialog::takeTheKeyboard()
{
    auto* peer = getPeer();

    if (peer == nullptr)
        return;

    // Goes to the window system only once the window is on screen; until then it does nothing.
    if (! peer->isFocused())
        peer->grabFocus();

    auto& target = focusTarget();

    if (! target.hasKeyboardFocus (false))
        target.grabKeyboardFocus();

    // The framework gives a component the focus only while its window has the system's focus.
    if (! peer->isFocused() || ! (&target == this ? hasKeyboardFocus (true) : target.hasKeyboardFocus (false)))
        return;

    if (auto* field = dynamic_cast<juce::TextEditor*> (&target))
        field->selectAll();

    taken = true;
    stopTrying();
}

void KeyboardDialog::stopTrying()
{
    trying = false;
    stopTimer();
}

} // namespace brelvanix::ui
