/*
 * Ties a knob, a choice box or a switch to its parameter in both directions. What the user does
 * runs through an undo gesture to the parameter; a parameter changed elsewhere comes back through
 * the attachment and moves the control. In the box and the switch a flag marks that second path,
 * so that the control's own notification is not recorded as a gesture.
 */
#include "editor/ControlAttachments.h"

namespace brelvanix::ui
{
namespace
{
// The id must name a parameter of the state: the assertion checks it in debug builds only.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const juce::String& paramID)
{
    auto* parameter = state.getParameter (paramID);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

// The framework's attachment gets no undo history: the knob notes the value just before the drag
// reaches the attachment, and records the step once the drag's last value is set.
SliderAttachment::SliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                                    ParameterKnob& k)
    : knob (k), gesture (state, parameterOf (state, paramID)), attachment (parameterOf (state, paramID), knob, nullptr)
{
    knob.onGestureStarting = [this] { gesture.begin(); };
    knob.onGestureEnding = [this] { gesture.end(); };
}

SliderAttachment::~SliderAttachment()
{
    // Both callbacks capture this object, while the knob is only referenced and may live on.
    knob.onGestureStarting = nullptr;
    knob.onGestureEnding = nullptr;
}

ComboBoxAttachment::ComboBoxAttachment (juce::AudioProcessorValueTreeState& s, const juce::String& paramID,
                                        juce::ComboBox& b)
    : parameter (parameterOf (s, paramID)),
      box (b),
      gesture (s, parameter),
      attachment (parameter, [this] (float value) { parameterChanged (value); }, nullptr)
{
    // The box must be filled by now, as its item count turns the value into an index. Listening
    // starts afterwards, so this first selection is not taken for a choice.
    attachment.sendInitialUpdate();
    box.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment()
{
    box.removeListener (this);
}

void ComboBoxAttachment::parameterChanged (float plainValue)
{
    // The items are spread evenly over the normalised range: with 4 items, 0.667 times 3 rounds to
    // index 2.
    const auto index = juce::roundToInt (parameter.convertTo0to1 (plainValue) * (float) (box.getNumItems() - 1));
    if (index == box.getSelectedItemIndex())
        return;

    // The synchronous notification reaches comboBoxChanged before the flag drops again.
    const juce::ScopedValueSetter<bool> quiet (following, true);
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (following)
        return;

    const auto items = box.getNumItems();
    // The way back: index 2 of 4 items gives 2/3. A single item would divide by zero, hence the 0.
    const auto proportion = items > 1 ? (float) box.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    gesture.record ([this, proportion] { attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (proportion)); });
}

ButtonAttachment::ButtonAttachment (juce::AudioProcessorValueTreeState& s, const juce::String& paramID,
                                    juce::Button& b)
    : button (b),
      gesture (s, parameterOf (s, paramID)),
      attachment (parameterOf (s, paramID), [this] (float value) { parameterChanged (value); }, nullptr)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    button.removeListener (this);
}

void ButtonAttachment::parameterChanged (float plainValue)
{
    // Setting the state with a notification also calls buttonClicked, which must not write the
    // value back.
    const juce::ScopedValueSetter<bool> quiet (following, true);
    button.setToggleState (plainValue >= 0.5f, juce::sendNotificationSync);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    if (following)
        return;

    gesture.record ([this] { attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f); });
}
} // namespace brelvanix::ui
