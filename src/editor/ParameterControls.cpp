#include "editor/ParameterControls.h"

namespace brelvanix::ui
{

void ParameterKnob::mouseDown (const juce::MouseEvent& e)
{
    lastDragPosition = e.position;
    dragProportion = valueToProportionOfLength (getValue());
    WithContextMenu<juce::Slider>::mouseDown (e);
}

void ParameterKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (opensMenu (e))
        return;

    if (! isEnabled() || getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag
        || getMaximum() <= getMinimum())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // Relative to the last position, not to where the drag began: the accumulated travel carries
    // on at the new speed when Shift changes, and a snapped value (whole semitones) still creeps
    // towards the next step.
    const auto travel = (double) (e.position.x - lastDragPosition.x) + (double) (lastDragPosition.y - e.position.y);
    lastDragPosition = e.position;

    const auto speed = e.mods.isShiftDown() ? fineFactor : 1.0;
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + travel * speed / pixelsForFullTurn);
    setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
}

void ParameterKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto step = wheel;

    if (e.mods.isShiftDown())
    {
        step.deltaX *= (float) fineFactor;
        step.deltaY *= (float) fineFactor;
    }

    juce::Slider::mouseWheelMove (e, step);
}

} // namespace brelvanix::ui
