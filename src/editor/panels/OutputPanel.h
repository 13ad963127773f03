#pragma once

#include "editor/Meter.h"
#include "editor/Scope.h"
#include "editor/SectionPanel.h"

class BrelvanixProcessor;

namespace brelvanix::ui
{

// OUTPUT: the level, the peak meter, the oscilloscope and, at the foot, one LED per sounding voice.
class OutputPanel : public SectionPanel
{
public:
    OutputPanel (ControlHost&, BrelvanixProcessor&);

    // The meter's fall-off, the scope's new trace and the voice LEDs, once per editor tick.
    void refresh() override;
    void resized() override;

private:
    void paintOver (juce::Graphics&) override;
    juce::Rectangle<int> getLedArea() const;

    BrelvanixProcessor& processor;
    Meter meter;
    Scope scope;
    int shownVoices = -1; // the voice count the LEDs show; -1 until the first tick

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPanel)
};

} // namespace brelvanix::ui
