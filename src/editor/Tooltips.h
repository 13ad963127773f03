#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{

// The editor's tooltip window. Beyond a component's own tooltip it shows the one a component
// carries in PresetBar::tooltipProperty (the preset bar's buttons), and over a segment of a
// selector the selector's tooltip: the segments keep none of their own.
class Tooltips : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component&) override;

    // The tip a component has, by the rules above, whether or not one could show right now.
    static juce::String tipOf (juce::Component&);

private:
    static juce::String ownTipOf (juce::Component&);
};

} // namespace brelvanix::ui
