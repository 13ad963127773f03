#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brelvanix::ui
{

// The right-click menu of a control: the host's own menu for the parameter where the host offers
// one, then the instrument's items, "Reset to default" and "Type a value...". typeValue is what the
// second item does (a knob opens its value box).
juce::PopupMenu createParameterMenu (const juce::AudioProcessorEditor& editor,
                                     juce::RangedAudioParameter& parameter,
                                     juce::AudioProcessorValueTreeState& state,
                                     std::function<void()> typeValue);

// The instrument's own items, for a control with or without a parameter: "Reset to default" and
// "Type a value...".
void addValueItems (juce::PopupMenu& menu, std::function<void()> reset, std::function<void()> typeValue);

// Sets the parameter to a plain value as one gesture and one undo step.
void setAsOneStep (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state, float plain);

// A small window asking for a value of the parameter, with its current text; OK applies what the
// parameter reads from the typed text, and a text that is no value changes nothing.
std::unique_ptr<juce::AlertWindow> createTypeValueDialog (juce::RangedAudioParameter& parameter);
// The same window for any value: its title and the value's text now. OK is button 1.
std::unique_ptr<juce::AlertWindow> createTypeValueDialog (const juce::String& title, const juce::String& currentText);

// What OK in that window does with the text.
void applyTypedText (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
                     const juce::String& text);

} // namespace brelvanix::ui
