/*
 * Describes the voice section's controls to SectionPanel and, on each refresh(), fades those that
 * the chosen modes leave without effect. Fading is worked out afresh from the current choices, so
 * no state is kept here.
 */
#include "editor/panels/VoicePanel.h"

#include "editor/Palette.h"
#include "params/ParameterIDs.h"

namespace brelvanix::ui
{

VoicePanel::VoicePanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "VOICE", Palette::voice, "" },
                    {
                        selector (ParamIDs::voiceMode, "MODE", { 12, 50, 150, 26 }, Palette::voice,
                                  "Mono: one voice, last note wins, notes can slide.  Poly: up to 8 voices"),
                        selector (ParamIDs::glideMode, "GLIDE", { 12, 100, 150, 26 }, Palette::voice,
                                  "Glide between notes: off, always, only when going up, or only when going down"),
                        toggle (ParamIDs::legato, "LEGATO SLIDE", { -122, 6, 110, 22 }, Palette::voice,
                                "Mono: overlapping notes slide without retriggering, and only they glide (the classic "
                                "tie/slide). Off: every note retriggers and glides"),
                        knob (ParamIDs::glideTime, "GLIDE TIME", 166, "How long a glide takes"),
                        knob (ParamIDs::bendRange, "BEND", 236, "Pitch bend range in semitones"),
                    })
{
}

void VoicePanel::refresh()
{
    // Choice 0 is off, the first in the list, and every other glide mode leaves the time unfaded.
    // The line for legato likewise takes segment 0 as mono. Reordering either list of choices
    // would make the wrong control fade.
    setDimmed (ParamIDs::glideTime, choiceOf (ParamIDs::glideMode) == 0);
    // The lit segment rather than the parameter: the fade follows the click at once.
    setDimmed (ParamIDs::legato, getSelector (ParamIDs::voiceMode).selected != 0);
}

} // namespace brelvanix::ui
