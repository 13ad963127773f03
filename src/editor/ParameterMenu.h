#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brelvanix::ui
{

// A value a control edits, as its right-click menu and the typed-value dialog see it: one of the
// instrument's parameters (editableParameter), or a setting that is no parameter, such as the
// sequencer's, through these four.
struct EditableValue
{
    juce::String name;                                // the dialog's title
    std::function<juce::String()> currentText;        // what the dialog's field holds to begin with
    std::function<void()> reset;                      // "Reset to default"
    std::function<void (const juce::String&)> typed;  // OK in the dialog; a text that is no value changes nothing
};

// A parameter as such a value: reset and a typed value are each one gesture and one undo step.
EditableValue editableParameter (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state);

// The window's one right-click menu and one typed-value dialog, for every control of the window:
// both in the window's look, one dialog open at a time, which closes with the window as if cancelled.
class ValueMenu
{
public:
    explicit ValueMenu (juce::LookAndFeel& look) : lookAndFeel (look) {}
    ~ValueMenu();

    // itemsBefore (the host's items for a parameter), then "Reset to default" and "Type a
    // value..."; typeValue is what the second item does (a knob opens its value box).
    juce::PopupMenu create (const EditableValue& value, std::function<void()> typeValue, juce::PopupMenu itemsBefore = {});

    // The small window asking for the value (see createTypeValueDialog); its field takes the
    // keyboard at once, the text selected. One still open closes first, as if cancelled.
    void showTypeValueDialog (const EditableValue& value);

    juce::AlertWindow* getOpenDialog() const noexcept { return dialog.getComponent(); }

private:
    juce::LookAndFeel& lookAndFeel;
    juce::Component::SafePointer<juce::AlertWindow> dialog;

    JUCE_DECLARE_NON_COPYABLE (ValueMenu)
};

// The host's own menu for the parameter where the host offers one, with a separator after it.
juce::PopupMenu hostItemsFor (const juce::AudioProcessorEditor& editor, juce::RangedAudioParameter& parameter);

// The instrument's own items, for a control with or without a parameter: "Reset to default" and
// "Type a value...".
void addValueItems (juce::PopupMenu& menu, std::function<void()> reset, std::function<void()> typeValue);

// Sets the parameter to a plain value as one gesture and one undo step.
void setAsOneStep (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state, float plain);

// A small window asking for a value of the parameter, with its current text; OK applies what the
// parameter reads from the typed text, and a text that is no value changes nothing. Its field takes
// the keyboard as soon as the window is on screen, the text selected.
std::unique_ptr<juce::AlertWindow> createTypeValueDialog (juce::RangedAudioParameter& parameter);
// The same window for any value: its title and the value's text now. OK is button 1.
std::unique_ptr<juce::AlertWindow> createTypeValueDialog (const juce::String& title, const juce::String& currentText);

// What OK in that window does with the text.
void applyTypedText (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
                     const juce::String& text);

} // namespace brelvanix::ui
