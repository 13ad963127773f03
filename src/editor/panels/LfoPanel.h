#pragma once

#include "editor/SectionPanel.h"

class BrelvanixProcessor;

namespace brelvanix::ui
{

// LFO: wave, sync, retrigger, rate as Hz or as a note value, depth, and the three destinations,
// each with its invert arrow. What has no effect fades: everything while no destination is on, the
// rate that sync leaves unused, an arrow whose destination is off. A lamp at the top right breathes
// with the LFO.
class LfoPanel : public SectionPanel
{
public:
    LfoPanel (ControlHost&, BrelvanixProcessor&);

    void refresh() override;

private:
    void paintOver (juce::Graphics&) override;
    juce::Rectangle<int> getLampArea() const;

    BrelvanixProcessor& processor;
    float lfoValue = 0.0f; // what the lamp shows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPanel)
};

} // namespace brelvanix::ui
