#pragma once

#include "plugin/ControllerLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brelvanix::ui
{

// The hardware controllers' bindings, one row each: the controller, its channel (any or one), the
// parameter it moves, the part of the parameter's travel it covers (min and max, shown in the
// parameter's own units), inversion, and "Forget". Below them the pickup switch, "Defaults" and
// "Forget all". Every edit is the user's: it is kept for them (see ControllerLink::setMapByUser);
// Forget, Forget all and Defaults are undo steps too.
// Learned bindings appear as they are learned.
class ControllerPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int preferredWidth = 640;
    static constexpr int preferredHeight = 380;

    ControllerPanel (ControllerLink& link, juce::AudioProcessorValueTreeState& state, std::function<void (bool)> setPickup);

    // What "Close" does (the panel's owner removes it).
    std::function<void()> onClose;
    ~ControllerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The rows shown, for tests: one per binding, in controller order.
    int numRows() const noexcept { return rows.size(); }
    juce::Component* rowFor (int parameter) const;

private:
    class Row;

    void timerCallback() override;
    void rebuild();
    void change (const std::function<void (ControllerMap&)>& edit, bool fromRow = false);
    // A change of the bindings that is one named undo step.
    void changeAsStep (const juce::String& stepName, const std::function<void (ControllerMap&)>& edit);

    ControllerLink& link;
    juce::AudioProcessorValueTreeState& state;
    std::function<void (bool)> setPickup;

    juce::Label title, emptyHint;
    juce::OwnedArray<juce::Label> headings;
    juce::Viewport viewport;
    juce::Component list;
    juce::OwnedArray<Row> rows;
    juce::ToggleButton pickupButton { "Pickup" };
    juce::TextButton defaultsButton { "Defaults" }, forgetAllButton { "Forget all" }, closeButton { "Close" };
    uint32_t shownChanges = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerPanel)
};

} // namespace brelvanix::ui
