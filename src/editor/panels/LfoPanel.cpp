/*
 * Builds the LFO section and keeps its look in step with the parameters and the running LFO. The
 * constructor describes the controls, with each destination's switch and arrow placed from a
 * shared row number. Each refresh() reads the switches, fades what has no effect, then samples the
 * processor's display value. When that value has moved enough, the lamp's area is repainted and
 * paintOver() draws the stored value.
 */
#include "editor/panels/LfoPanel.h"

#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"

#include <cmath>

namespace brelvanix::ui
{

namespace
{
const char* const invertTooltip = "Click to flip the direction.  ->  the LFO moves it the normal way.  <-  inverted: "
                                  "it moves the opposite way (down when the LFO goes up)";

// The destinations stand in three rows 36 pixels apart, each switch with its arrow on its left.
juce::Rectangle<int> destinationSwitch (int row)
{
    // Rows 0 to 2 start at y 38, 74 and 110.
    return { 470, 38 + 36 * row, 150, 30 };
}

juce::Rectangle<int> destinationArrow (int row)
{
    // Starts 2 lower and is 4 shorter than the switch, so both share a centre line (y 53 in row
    // 0). It ends at 468, 2 pixels before the switch.
    return { 438, 40 + 36 * row, 30, 26 };
}
} // namespace

// RATE and RATE (SYNC) are separate parameters and both stay in place; refresh() shows which one
// counts.
LfoPanel::LfoPanel (ControlHost& controlHost, BrelvanixProcessor& p)
    : SectionPanel (controlHost, { "LFO", Palette::lfo, "sends to" },
                    {
                        combo (ParamIDs::lfoWave, "WAVE", 14, 34, 130, "LFO shape"),
                        toggle (ParamIDs::lfoSync, "SYNC", { 14, 88, 62, 24 }, Palette::lfo,
                                "Lock the LFO to the host tempo (lined up with the bar while the host plays)"),
                        toggle (ParamIDs::lfoRetrig, "RETRIG", { 82, 88, 62, 24 }, Palette::lfo,
                                "Restart the LFO cycle on every note"),
                        knob (ParamIDs::lfoRate, "RATE", 156, "LFO speed in Hz (when Sync is off)"),
                        combo (ParamIDs::lfoDivision, "RATE (SYNC)", 240, 34, 110, "LFO cycle length as a note value"),
                        knob (ParamIDs::lfoDepth, "DEPTH", 364,
                              "How far the LFO moves what it's sent to. At 100%: cutoff +-3 octaves, resonance "
                              "+-45%, drive +-50%"),
                        toggle (ParamIDs::lfoToCutoff, "CUTOFF", destinationSwitch (0), Palette::lfo,
                                "LFO sweeps the filter cutoff"),
                        toggle (ParamIDs::lfoToReso, "RESONANCE", destinationSwitch (1), Palette::lfo,
                                "LFO moves the resonance"),
                        toggle (ParamIDs::lfoToDrive, "DRIVE", destinationSwitch (2), Palette::lfo,
                                "LFO moves the distortion drive (needs a distortion mode on)"),
                        invertArrow (ParamIDs::lfoInvCutoff, destinationArrow (0), invertTooltip),
                        invertArrow (ParamIDs::lfoInvReso, destinationArrow (1), invertTooltip),
                        invertArrow (ParamIDs::lfoInvDrive, destinationArrow (2), invertTooltip),
                    }),
      processor (p)
{
}

void LfoPanel::refresh()
{
    const auto toCutoff = isOn (ParamIDs::lfoToCutoff);
    const auto toReso = isOn (ParamIDs::lfoToReso);
    const auto toDrive = isOn (ParamIDs::lfoToDrive);
    const auto used = toCutoff || toReso || toDrive;
    const auto synced = isOn (ParamIDs::lfoSync);

    // At most one of the two rates is unfaded. With a destination on and sync on, the rate in Hz
    // fades and the note value stays clear; with no destination on, both fade.
    setDimmed (ParamIDs::lfoRate, ! used || synced);
    setDimmed (ParamIDs::lfoDivision, ! used || ! synced);
    setDimmed (ParamIDs::lfoWave, ! used);
    setDimmed (ParamIDs::lfoDepth, ! used);

    // An arrow depends on its own destination alone, so one can be clear while the other two are
    // faded.
    setDimmed (ParamIDs::lfoInvCutoff, ! toCutoff);
    setDimmed (ParamIDs::lfoInvReso, ! toReso);
    setDimmed (ParamIDs::lfoInvDrive, ! toDrive);

    // The lamp is followed whether or not any destination is on.
    const auto now = processor.lfoDisplayValue.load();
    // Compared with the value last shown, not the last one read, so slow movement adds up: steps
    // of 0.004 repaint on the third refresh, at 0.012.
    if (std::abs (now - lfoValue) > 0.01f)
    {
        lfoValue = now;
        repaint (getLampArea());
    }
}

juce::Rectangle<int> LfoPanel::getLampArea() const
{
    const auto s = getSectionArea();
    // Must enclose the halo drawn in paintOver(), which spans 33 to 15 pixels from the right edge
    // and 6 to 24 from the top. Move both together.
    return { s.getRight() - 40, s.getY() + 4, 32, 24 };
}

void LfoPanel::paintOver (juce::Graphics& g)
{
    // The lamp's halo and core both brighten towards +1.
    const auto b = lfoValue * 0.5f + 0.5f;
    const auto s = getSectionArea();
    const auto lampX = (float) s.getRight();
    const auto lampY = (float) s.getY();
    // For an LFO value from -1 to +1, b runs from 0 to 1 and the halo's alpha from 0.15 to 0.40.
    g.setColour (Palette::lfo.withAlpha (0.15f + 0.25f * b));
    g.fillEllipse (lampX - 33.0f, lampY + 6.0f, 18.0f, 18.0f);
    // At b = 0 the core has the plain panel colour, so it looks unlit.
    g.setColour (Palette::panel.interpolatedWith (Palette::lfo, b));
    g.fillEllipse (lampX - 30.0f, lampY + 9.0f, 12.0f, 12.0f);
}

} // namespace brelvanix::ui
