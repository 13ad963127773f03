/*
 * Builds the filter section as one list of control descriptions, each tying a parameter ID to a
 * caption, a place and a tooltip, and hands it to SectionPanel. The panel keeps no state and
 * overrides nothing, so no control here fades with another's value.
 */
#include "editor/panels/FilterPanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

// The selector is placed by a negative x: -312 plus its width of 300 ends at -12, the same end as
// VOICE's legato toggle (-122 + 110). To widen it and keep that end, lower x by the same amount.
FilterPanel::FilterPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "FILTER", Palette::accent, "" },
                    {
                        selector (ParamIDs::filterMode, "", { -312, 6, 300, 22 }, Palette::accent,
                                  "LP 24: fat ladder low-pass.  LP 18: the thinner, rubbery acid-box slope.  LP 12: "
                                  "soft state-variable low-pass.  BP: band-pass, nasal and vocal.  HP: high-pass"),
                        knob (ParamIDs::cutoff, "CUTOFF", 14, "Filter cutoff - the main squelch knob"),
                        knob (ParamIDs::resonance, "RESO", 98,
                              "Resonance. Up high it screams; at the top the filter whistles on its own"),
                        knob (ParamIDs::envAmount, "ENV AMT", 182,
                              "How far the filter envelope sweeps the cutoff. Bipolar: below the middle it sweeps down"),
                        knob (ParamIDs::accent, "ACCENT", 266,
                              "Notes played hard (velocity ~96+) get a deeper filter sweep and a louder hit"),
                        knob (ParamIDs::keyTrack, "KEY", 350, "Key follow: higher notes open the filter more"),
                        knob (ParamIDs::wheelCutoff, "WHEEL", 434, "How far the mod wheel opens the cutoff (up to 4 octaves)"),
                    })
{
}

} // namespace brelvanix::ui
