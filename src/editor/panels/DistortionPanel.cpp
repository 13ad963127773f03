/*
 * Lays out the distortion's controls and dims the three knobs by the chosen mode. The layout is
 * fixed at construction; refresh() derives the dimming from the mode alone.
 */
#include "editor/panels/DistortionPanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

DistortionPanel::DistortionPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "DISTORTION", Palette::hot, "2x oversampled" },
                    {
                        combo (ParamIDs::distMode, "MODE", 14, 50, 150,
                               "Overdrive: smooth.  Tube: warm, asymmetric.  Fuzz: buzzy.  Hard Clip: brutal.  "
                               "Foldback: metallic wavefolding.  Rectify: octave-up growl.  Crush: bits and sample rate"),
                        knob (ParamIDs::distDrive, "DRIVE", 190,
                              "How hard it's pushed. The level is compensated, so this changes the character, not the "
                              "volume"),
                        knob (ParamIDs::distTone, "TONE", 274, "Darkens the distorted signal"),
                        knob (ParamIDs::distMix, "MIX", 358, "Blend of clean and distorted"),
                    })
{
}

void DistortionPanel::refresh()
{
    // Rests on Off being the first choice of the mode parameter: index 0 dims the knobs, 1 and
    // above bring them back. Reordering the choices would break this.
    const auto off = choiceOf (ParamIDs::distMode) == 0;
    // Set both ways each time, so the knobs recover as soon as a mode is picked.
    for (const auto* id : { ParamIDs::distDrive, ParamIDs::distTone, ParamIDs::distMix })
        setDimmed (id, off);
}

} // namespace brelvanix::ui
