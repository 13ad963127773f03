/*
 * Describes the tilt section's two knobs, 78 pixels apart, to SectionPanel, which receives
 * everything through the constructor; the panel itself holds no state or logic.
 */
#include "editor/panels/TiltPanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

TiltPanel::TiltPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "TILT EQ", Palette::tilt, "" },
                    {
                        knob (ParamIDs::tilt, "TILT", 14, "Right: brighter (highs up, lows down). Left: darker"),
                        knob (ParamIDs::tiltFreq, "PIVOT", 92, "The frequency the tilt pivots around"),
                    })
{
}

} // namespace brelvanix::ui
