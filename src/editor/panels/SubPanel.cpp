/*
 * Describes the sub-oscillator section to SectionPanel: shape and octave in a left column, three
 * knobs to the right. There is no refresh() here, so LEVEL at zero fades nothing, in keeping with
 * FM that works without it.
 */
#include "editor/panels/SubPanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

// FM ENV alone passes a colour of its own, that of the filter envelope it follows.
// BandLimitedOscillators::mix scales the FM depth by amount * envelope + (1 - amount): with amount
// 0.5 and the envelope at 0.2, that leaves 0.6 of the depth.
SubPanel::SubPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "SUB", Palette::osc, "follows the oscillator" },
                    {
                        combo (ParamIDs::subWave, "SHAPE", 12, 34, 140,
                               "The sub-oscillator's shape. Sine: pure, deep, clean. Triangle: a little more edge. "
                               "Square: the classic hollow sub. Saw: buzzy and fat. Pulse 25%: thinner and more nasal"),
                        selector (ParamIDs::subOctave, "OCTAVE", { 12, 100, 140, 26 }, Palette::osc,
                                  "How far below the oscillator the sub plays: one or two octaves. It follows the "
                                  "oscillator's pitch, glide and bend, and starts locked to its phase"),
                        knob (ParamIDs::subLevel, "LEVEL", 156,
                              "Sub level. At full it is about as loud as the oscillator, whichever shape is chosen. "
                              "It goes through the filter with the oscillator"),
                        knob (ParamIDs::subFm, "FM", 230,
                              "The sub frequency-modulates the oscillator: growl and knock in the mid-range. Works "
                              "with Level at zero too"),
                        knob (ParamIDs::subFmEnv, "FM ENV", 304,
                              "0%: the FM depth stays constant. 100%: it follows the filter envelope, so every note "
                              "starts with a burst of knock that dies away",
                              Palette::filterEnv),
                    })
{
}

} // namespace brelvanix::ui
