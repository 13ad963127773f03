#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brelvanix::ui
{

// A control whose right-click (the platform's pop-up menu click) opens the parameter's menu instead
// of acting on the control: a toggle does not flip, a combo box does not open its list.
template <typename Control>
class WithContextMenu : public Control
{
public:
    using Control::Control;

    std::function<void()> onContextMenu;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (opensMenu (e))
            onContextMenu();
        else
            Control::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! opensMenu (e))
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! opensMenu (e))
            Control::mouseUp (e);
    }

protected:
    bool opensMenu (const juce::MouseEvent& e) const { return e.mods.isPopupMenu() && onContextMenu != nullptr; }
};

// Turns wheel movement into whole steps: a notch of a mouse wheel (about 0.2 on every platform) is
// one step, and a trackpad's small movements add up to steps. Up and right count as +1.
class WheelSteps
{
public:
    int take (const juce::MouseWheelDetails& wheel);

    // The same movement in choices, one direction for every kind of choice control: down moves on
    // to the next choice, as down a combo box's list, and up goes back.
    int takeChoices (const juce::MouseWheelDetails& wheel) { return -take (wheel); }

private:
    float travel = 0.0f;
};

// A combo box whose wheel moves one choice per notch (down goes down the list).
class ParameterComboBox : public WithContextMenu<juce::ComboBox>
{
public:
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    WheelSteps wheelSteps;
};

// The knob. A drag moves it from where it is by the distance the mouse travels (right and up
// increase), a full turn per 250 pixels; with Shift held ten times more slowly, and pressing or
// releasing Shift mid-drag never makes it jump. Shift with the wheel gives a tenth of the step.
// Drawn as a bar (LinearBar) it behaves the same: a press leaves the value where it is, and its
// text is typed only when typeValue opens it.
class ParameterKnob : public WithContextMenu<juce::Slider>
{
public:
    static constexpr double pixelsForFullTurn = 250.0;
    static constexpr double fineFactor = 0.1;

    // No speed-sensitive mode on Ctrl: there a slow drag does nothing, which reads as broken.
    ParameterKnob() { setVelocityModeParameters (1.0, 1, 0.0, false); }

    // Opens the value box for typing; Return applies what valueFromTextFunction reads.
    void typeValue();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // A fixed step per wheel notch, in the value's own units (1 BPM, 1 %), in place of the share of
    // the range a notch moves otherwise; Shift moves a tenth of it. Movements smaller than the
    // value's interval add up until they make one, so Shift is finer than a notch on every bar,
    // whole-number ones included. 0 goes back to the share of the range.
    void setWheelStep (double valuePerNotch) { wheelStep = valuePerNotch; pendingWheel = 0.0; }

    // Called as a gesture of the knob begins (a drag, a wheel turn, a typed value, a double-click),
    // before the knob's listeners hear of it, and as it ends, once its last value is set.
    std::function<void()> onGestureStarting, onGestureEnding;

private:
    void startedDragging() override;
    void stoppedDragging() override;

    bool isBar() const { return getSliderStyle() == juce::Slider::LinearBar; }

    // The wheel's movement in the value's units, with a fixed step: what has not yet made a whole
    // interval.
    double wheelStep = 0.0, pendingWheel = 0.0;
    juce::Time lastWheelTime;

    bool typing = false;
    juce::Point<float> lastDragPosition;
    double dragProportion = 0.0;
};

} // namespace brelvanix::ui
