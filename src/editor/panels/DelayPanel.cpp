/*
 * Lays out the delay's controls and keeps their dimming and the shown time in step with sync and
 * the host's tempo. The constructor hands the fixed layout to SectionPanel; refresh() then reads
 * the current state anew and keeps nothing between calls.
 */
#include "editor/panels/DelayPanel.h"

#include "editor/Palette.h"
#include "fx/StereoDelay.h"
#include "params/ParameterIDs.h"
#include "params/ValueText.h"

namespace brelvanix::ui
{

DelayPanel::DelayPanel (ControlHost& controlHost)
    : SectionPanel (controlHost, { "DELAY", Palette::voice, "" },
                    {
                        toggle (ParamIDs::delaySync, "SYNC", { 14, 40, 66, 24 }, Palette::voice,
                                "Lock the delay time to the host tempo"),
                        toggle (ParamIDs::delayPingPong, "PING-PONG", { 84, 40, 86, 24 }, Palette::voice,
                                "Repeats bounce left and right"),
                        combo (ParamIDs::delayDivision, "TIME (SYNC)", 14, 76, 156, "Delay time as a note length"),
                        knob (ParamIDs::delayTime, "TIME", 186, "Delay time in ms (when Sync is off)"),
                        knob (ParamIDs::delayFeedback, "FEEDBACK", 278, "How many repeats"),
                        knob (ParamIDs::delayTone, "TONE", 370, "Repeats get darker each time round"),
                        knob (ParamIDs::delayMix, "MIX", 462, "0% = off, 50% = dry and echoes both full, 100% = echoes only"),
                    })
{
}

void DelayPanel::refresh()
{
    const auto synced = isOn (ParamIDs::delaySync);
    // Exactly one of the two time controls is dimmed, whichever way sync stands.
    setDimmed (ParamIDs::delayTime, synced);
    setDimmed (ParamIDs::delayDivision, ! synced);

    // Synced, the greyed TIME shows the time the echo has at the tempo now, as the delay works it
    // out (held to its longest time).
    juce::String syncedTime;
    if (synced)
    {
        const auto tempo = host.currentTempoBpm();
        // A tempo of zero or less would make the division below meaningless, so the text stays
        // empty.
        if (tempo > 0.0)
        {
            // Beats times the length of a beat: one beat at 120 bpm is 1 * 60 / 120 * 1000 = 500
            // ms.
            const auto ms = StereoDelay::beatsFor (choiceOf (ParamIDs::delayDivision)) * 60.0 / tempo * 1000.0;
            syncedTime = ValueText::milliseconds ((float) std::min (ms, StereoDelay::longestSeconds * 1000.0));
        }
    }
    // Called on every refresh, with empty text too, so that a synced time does not linger after
    // sync goes off or the tempo is lost.
    showTextInstead (ParamIDs::delayTime, syncedTime);
}

} // namespace brelvanix::ui
