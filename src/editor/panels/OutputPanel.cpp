/*
 * Shows the output level control beside live readings taken from the processor. Each refresh()
 * pulls the peak and the voice count; meter and scope are child components that paint themselves,
 * while the LEDs are drawn by paintOver() from the stored count.
 */
#include "editor/panels/OutputPanel.h"

#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

namespace
{
// Equals the voice limit that the voice mode's tooltip gives.
constexpr int ledCount = 8;
}

OutputPanel::OutputPanel (ControlHost& controlHost, BrelvanixProcessor& p)
    : SectionPanel (controlHost, { "OUTPUT", Palette::text, "" },
                    {
                        knob (ParamIDs::output, "LEVEL", 10,
                              "Output level. A limiter and soft clip stop anything going over 0 dB"),
                    }),
      processor (p),
      scope (p)
{
    addAndMakeVisible (meter);
    addAndMakeVisible (scope);
}

void OutputPanel::resized()
{
    // The override replaces the base's version, so its layout has to be called explicitly.
    SectionPanel::resized();

    const auto s = getSectionArea();
    meter.setBounds (s.getX() + 86, s.getY() + 38, 12, s.getHeight() - 54);
    scope.setBounds (s.getX() + 110, s.getY() + 34, s.getWidth() - 124, s.getHeight() - 52);
}

void OutputPanel::refresh()
{
    // The exchange reads the peak and resets it in one step, so each peak is counted once. A
    // second reader would take peaks away from this meter.
    meter.level = Meter::nextLevel (meter.level, processor.meterPeak.exchange (0.0f));
    meter.repaint();

    scope.repaint();

    const auto voices = processor.activeVoiceCount.load();
    if (voices != shownVoices)
    {
        shownVoices = voices;
        repaint (getLedArea());
    }
}

juce::Rectangle<int> OutputPanel::getLedArea() const
{
    const auto s = getSectionArea();
    // Has to cover every LED with its halo: they reach from x 10 to 83, within this area's 8 to
    // 98.
    return { s.getX() + 8, s.getBottom() - 18, 90, 14 };
}

void OutputPanel::paintOver (juce::Graphics& g)
{
    const auto s = getSectionArea();

    for (int i = 0; i < ledCount; ++i)
    {
        const auto x = (float) (s.getX() + 12 + 9 * i);
        const auto y = (float) (s.getBottom() - 13);

        // Three voices light LEDs 0, 1 and 2. The initial -1 lights none, and a count above 8
        // lights all.
        if (i < shownVoices)
        {
            g.setColour (Palette::accent.withAlpha (0.25f));
            g.fillEllipse (x - 2.0f, y - 2.0f, 10.0f, 10.0f);
            g.setColour (Palette::accent);
        }
        else
        {
            g.setColour (Palette::panel);
        }

        g.fillEllipse (x, y, 6.0f, 6.0f);
    }
}

} // namespace brelvanix::ui
