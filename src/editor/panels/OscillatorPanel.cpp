/*
 * Describes the oscillator section's two selectors and two knobs to SectionPanel, and adds no
 * behaviour of its own.
 */
#include "editor/panels/OscillatorPanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

// The selectors share x 12 and width 140, ending at 152, just short of TUNE's 156, so widening
// them means moving the knobs.
OscillatorPanel::OscillatorPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "OSCILLATOR", Palette::osc, "" },
                    {
                        selector (ParamIDs::wave, "WAVE", { 12, 50, 140, 26 }, Palette::osc,
                                  "Saw is the classic squelch; Square is hollower and reedier"),
                        selector (ParamIDs::octave, "OCTAVE", { 12, 100, 140, 26 }, Palette::osc, "Octave shift"),
                        knob (ParamIDs::tune, "TUNE", 156, "Transpose in semitones"),
                        knob (ParamIDs::fine, "FINE", 224, "Fine tune in cents"),
                    })
{
}

} // namespace brelvanix::ui
