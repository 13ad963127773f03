#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{

// The LFO invert switch of one destination: an arrow pointing right while the LFO moves the
// destination the normal way, pointing left (thicker, in the hot colour) while it is inverted.
// Its state is the button's toggle state, bound to the switch parameter by the editor.
class ArrowButton : public juce::Button
{
public:
    ArrowButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton)
};

} // namespace brelvanix::ui
