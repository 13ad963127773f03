/*
 * Lays out the filter and amp envelopes as two separate panels, each a fixed row of knobs handed
 * to SectionPanel at construction. Neither adds a refresh of its own, since no knob here depends
 * on another's value.
 */
#include "editor/panels/EnvelopePanels.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

// Four knobs placed 70 apart, from 12 to 222.
FilterEnvelopePanel::FilterEnvelopePanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "FILTER ENV", Palette::filterEnv, "ADSR > cutoff" },
                    {
                        knob (ParamIDs::fAttack, "ATTACK", 12, "Filter envelope attack"),
                        knob (ParamIDs::fDecay, "DECAY", 82, "Filter envelope decay - short for plucky, long for slow squelch"),
                        knob (ParamIDs::fSustain, "SUSTAIN", 152, "Filter envelope sustain level"),
                        knob (ParamIDs::fRelease, "RELEASE", 222, "Filter envelope release"),
                    })
{
}

// Five knobs placed 72 apart, from 12 to 300: velocity sits after the four stages because it
// scales the level and is no stage itself.
AmpEnvelopePanel::AmpEnvelopePanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "AMP ENV", Palette::ampEnv, "ADSR > level" },
                    {
                        knob (ParamIDs::aAttack, "ATTACK", 12, "Amp envelope attack"),
                        knob (ParamIDs::aDecay, "DECAY", 84, "Amp envelope decay"),
                        knob (ParamIDs::aSustain, "SUSTAIN", 156, "Amp envelope sustain level"),
                        knob (ParamIDs::aRelease, "RELEASE", 228, "Amp envelope release"),
                        knob (ParamIDs::ampVel, "VELOCITY", 300, "How much velocity changes the level"),
                    })
{
}

} // namespace brelvanix::ui
