#pragma once

#include "editor/ParameterControls.h"
#include "presets/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::ui
{
// The editor's knobs, choice boxes and switches tied to their parameters, each gesture of the
// user's one step of the undo history (EditHistory::UserGesture). The framework's own attachments
// would leave the recording to the value-tree state, which records every change, the host's and
// the controllers' as well; these record only what the user's gesture does to its parameter.

// A knob: a drag, a wheel turn, a typed value or a double-click is one gesture. JUCE's slider
// attachment does the rest (the range, the text, following the parameter).
class SliderAttachment
{
public:
    SliderAttachment (juce::AudioProcessorValueTreeState&, const juce::String& paramID, ParameterKnob&);
    ~SliderAttachment();

private:
    ParameterKnob& knob;
    EditHistory::UserGesture gesture;
    juce::SliderParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (SliderAttachment)
};

// A choice box: every choice picked is one gesture.
class ComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    ComboBoxAttachment (juce::AudioProcessorValueTreeState&, const juce::String& paramID, juce::ComboBox&);
    ~ComboBoxAttachment() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void parameterChanged (float plainValue);

    juce::RangedAudioParameter& parameter;
    juce::ComboBox& box;
    EditHistory::UserGesture gesture;
    juce::ParameterAttachment attachment;
    bool following = false;

    JUCE_DECLARE_NON_COPYABLE (ComboBoxAttachment)
};

// A switch: every click is one gesture; it is lit while the parameter is on.
class ButtonAttachment : private juce::Button::Listener
{
public:
    ButtonAttachment (juce::AudioProcessorValueTreeState&, const juce::String& paramID, juce::Button&);
    ~ButtonAttachment() override;

private:
    void buttonClicked (juce::Button*) override;
    void parameterChanged (float plainValue);

    juce::Button& button;
    EditHistory::UserGesture gesture;
    juce::ParameterAttachment attachment;
    bool following = false;

    JUCE_DECLARE_NON_COPYABLE (ButtonAttachment)
};
} // namespace brelvanix::ui
