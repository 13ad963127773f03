#include "editor/ParameterControls.h"

namespace brelvanix::ui
{

int WheelSteps::take (const juce::MouseWheelDetails& wheel)
{
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    const auto step = (wheel.isReversed ? -delta : delta) * 6.0f;

    // Turning back starts afresh, and a step uses up what led to it: every notch is one step,
    // whichever way and however long the wheel turned before.
    if (step * travel < 0.0f)
        travel = 0.0f;
    travel += step;

    const auto steps = (int) travel;
    if (steps != 0)
        travel = 0.0f;
    return steps;
}

void ParameterComboBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isPopupActive() || e.eventComponent != this)
    {
        WithContextMenu<juce::ComboBox>::mouseWheelMove (e, wheel);
        return;
    }

    const auto steps = wheelSteps.takeChoices (wheel);
    const auto index = juce::jlimit (0, juce::jmax (getNumItems() - 1, 0), getSelectedItemIndex() + steps);

    if (steps != 0 && index != getSelectedItemIndex())
        setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ParameterKnob::typeValue()
{
    if (! isBar())
    {
        showTextBox();
        return;
    }

    // A bar's text fills the bar: editable all the time, a click would type instead of leaving
    // room for the double-click that resets it.
    typing = true;
    setTextBoxIsEditable (true);
    showTextBox();
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            box->onEditorHide = [self = juce::Component::SafePointer<ParameterKnob> (this),
                                 label = juce::Component::SafePointer<juce::Label> (box)]
            {
                // Not from inside the label's own hiding.
                juce::MessageManager::callAsync ([self, label]
                {
                    if (self != nullptr && self->typing && (label == nullptr || ! label->isBeingEdited()))
                    {
                        self->typing = false;
                        self->setTextBoxIsEditable (false);
                    }
                });
            };
        }
    }
}

void ParameterKnob::mouseDown (const juce::MouseEvent& e)
{
    lastDragPosition = e.position;
    dragProportion = valueToProportionOfLength (getValue());

    if (isBar() && ! typing && ! opensMenu (e))
    {
        // JUCE's bar jumps to the pointer on a press unless its text is editable; for the press
        // it is, so that the value moves only by dragging, as a knob's does.
        setTextBoxIsEditable (true);
        WithContextMenu<juce::Slider>::mouseDown (e);
        setTextBoxIsEditable (false);
        return;
    }

    WithContextMenu<juce::Slider>::mouseDown (e);
}

void ParameterKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (opensMenu (e))
        return;

    if (! isEnabled() || (getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag && ! isBar())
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

void ParameterKnob::startedDragging()
{
    if (onGestureStarting != nullptr)
        onGestureStarting();
}

void ParameterKnob::stoppedDragging()
{
    if (onGestureEnding != nullptr)
        onGestureEnding();
}

void ParameterKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheelStep > 0.0 && isEnabled() && isScrollWheelEnabled() && getMaximum() > getMinimum()
        && ! e.mods.isAnyMouseButtonDown())
    {
        // Some systems deliver one movement twice; the slider's own wheel passes over those too.
        if (e.eventTime == lastWheelTime)
            return;
        lastWheelTime = e.eventTime;

        // As the slider reads the wheel: up and left increase.
        const auto raw = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
        // A mouse wheel's notch (about 0.2, a little less on some systems) counts whole; a
        // trackpad's small movements count for what they are.
        constexpr double notch = 0.2;
        const double notches = std::abs (raw) >= 0.5 * notch ? std::round (raw / notch) : raw / notch;
        const double amount = notches * wheelStep * (e.mods.isShiftDown() ? fineFactor : 1.0);
        if (amount * pendingWheel < 0.0)
            pendingWheel = 0.0; // turning back starts afresh
        pendingWheel += amount;

        const double interval = getInterval() > 0.0 ? getInterval() : std::abs (amount);
        if (interval <= 0.0)
            return;
        const double whole = std::floor (std::abs (pendingWheel) / interval + 1.0e-6) * interval;
        if (whole <= 0.0)
            return;
        const double moved = pendingWheel < 0.0 ? -whole : whole;
        pendingWheel -= moved;

        const double value = getValue();
        const double target = juce::jlimit (getMinimum(), getMaximum(), value + moved);
        if (target == value)
            return;

        // Through the slider's own wheel, so that the move is one gesture as a wheel turn always
        // is: it moves by the share of the range that lands on the target (a bar's range is linear).
        juce::MouseWheelDetails exact {};
        exact.deltaY = (float) ((valueToProportionOfLength (target) - valueToProportionOfLength (value)) / 0.15);
        juce::Slider::mouseWheelMove (e, exact);
        return;
    }

    auto step = wheel;

    if (e.mods.isShiftDown())
    {
        step.deltaX *= (float) fineFactor;
        step.deltaY *= (float) fineFactor;
    }

    juce::Slider::mouseWheelMove (e, step);
}

} // namespace brelvanix::ui
