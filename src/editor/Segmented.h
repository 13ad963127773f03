#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brelvanix::ui
{

// A choice parameter as a row of adjoining buttons, one per choice, with the current choice lit.
// The segments never toggle themselves: a click asks the parameter for the new choice, and the
// light follows the parameter, whoever changed it (a click, the host or a preset).
class Segmented : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& choices, juce::Colour colour);

    void resized() override;

    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;
    int selected = 0;

private:
    void parameterChanged (float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

} // namespace brelvanix::ui
