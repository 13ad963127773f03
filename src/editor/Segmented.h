#pragma once

#include "editor/ParameterControls.h"
#include "presets/EditHistory.h"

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
    // With the parameter's state, each click (or wheel step) becomes one step of its undo history.
    Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& choices, juce::Colour colour,
               juce::AudioProcessorValueTreeState* historyOf = nullptr);

    void resized() override;
    // The wheel steps to the neighbouring choice the way it steps a combo box: down for the next, up
    // for the one before.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // What a right-click on a segment does instead of selecting it.
    std::function<void()> onContextMenu;

    juce::OwnedArray<juce::TextButton> buttons;
    juce::ParameterAttachment attachment;
    int selected = 0;

private:
    void parameterChanged (float value);
    void select (int choice);

    std::unique_ptr<EditHistory::UserGesture> gesture; // with the parameter's state only

    WheelSteps wheelSteps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

} // namespace brelvanix::ui
