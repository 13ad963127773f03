/*
 * Draws a pattern as a grid, one column per step and one row per lane, and turns presses, drags
 * and wheel turns into changes to its own copy of that pattern. The layout is worked out in
 * laneBounds; cellBounds, painting and hit testing build on it, so a lane is hit where it is
 * drawn. The mouse handlers change steps only through edit, which stores the new pattern, repaints
 * and then calls onEdit. dragStep and gestureEdited carry a gesture from mouseDown through the
 * later mouseDrag calls. The setters bring in outside state and repaint only when it differs.
 */
#include "editor/StepLanes.h"

#include "editor/NoteSpelling.h"
#include "editor/Palette.h"

#include <array>

namespace brelvanix::ui
{
namespace
{
// The order here is the order on screen, top to bottom: laneBounds turns an entry's index into its
// y position. A further lane also needs a case in laneName, mouseDown and paint, and an entry in
// the lists that laneAt and paint loop over.
const std::array<StepLanes::Lane, 4> smallLanes { StepLanes::Lane::octave, StepLanes::Lane::gate, StepLanes::Lane::accent,
                                                 StepLanes::Lane::slide };

const char* laneName (StepLanes::Lane lane)
{
    switch (lane)
    {
        case StepLanes::Lane::note: return "NOTE";
        case StepLanes::Lane::octave: return "OCT";
        case StepLanes::Lane::gate: return "GATE";
        case StepLanes::Lane::accent: return "ACC";
        case StepLanes::Lane::slide: return "SLIDE";
        case StepLanes::Lane::none: break;
    }
    return "";
}
} // namespace

StepLanes::StepLanes()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setTooltip ("Click or drag a note bar to set its pitch (the wheel steps it); click OCT for an octave up (+1), down "
                "(-1) or none, GATE to make a rest a note, a note a tie (holds the note before) and a tie a rest, ACC "
                "for accent and SLIDE to glide into the next note");
}

void StepLanes::setFlatSpelling (bool flats)
{
    if (flats == flatSpelling)
        return;
    flatSpelling = flats;
    repaint();
}

// Does not call onEdit, so an owner may hand a reported pattern straight back: it compares equal
// and nothing more happens.
void StepLanes::setPattern (const Pattern& p)
{
    if (p == pattern)
        return;
    pattern = p;
    repaint();
}

// A value that matches no column, such as -1, lights nothing.
void StepLanes::setPlayingStep (int step)
{
    if (step == playingStep)
        return;
    playingStep = step;
    repaint();
}

// The small lanes have a fixed height and the note lane takes what remains after the header and a
// 4 pixel gap. Lane::none gives an empty rectangle, which contains no point.
juce::Rectangle<int> StepLanes::laneBounds (Lane lane) const noexcept
{
    const int smallTotal = smallLaneHeight * static_cast<int> (smallLanes.size());
    // The floor of 20 keeps the note lane usable in a very low component; the small lanes then run
    // past the bottom edge instead of the height turning negative.
    const int noteHeight = std::max (getHeight() - headerHeight - smallTotal - 4, 20);
    const int x = laneLabelWidth;
    const int width = std::max (getWidth() - laneLabelWidth, 0);
    if (lane == Lane::note)
        return { x, headerHeight, width, noteHeight };
    for (size_t i = 0; i < smallLanes.size(); ++i)
        if (smallLanes[i] == lane)
            return { x, headerHeight + noteHeight + 4 + static_cast<int> (i) * smallLaneHeight, width, smallLaneHeight };
    return {};
}

juce::Rectangle<int> StepLanes::cellBounds (int step, Lane lane) const noexcept
{
    const auto lanes = laneBounds (lane);
    // Multiplying before dividing spreads the leftover pixels over the columns. One step's right
    // edge is computed exactly as the next one's left edge, so columns neither overlap nor leave
    // gaps.
    const int x0 = lanes.getX() + lanes.getWidth() * step / Pattern::maxSteps;
    const int x1 = lanes.getX() + lanes.getWidth() * (step + 1) / Pattern::maxSteps;
    return { x0, lanes.getY(), x1 - x0, lanes.getHeight() };
}

// Gives -1 over the lane names, outside the component sideways, or when no width is left, which
// also keeps the division below from dividing by zero.
int StepLanes::stepAt (juce::Point<int> p) const noexcept
{
    const int width = getWidth() - laneLabelWidth;
    if (width <= 0 || p.x < laneLabelWidth || p.x >= getWidth())
        return -1;
    return juce::jlimit (0, Pattern::maxSteps - 1, (p.x - laneLabelWidth) * Pattern::maxSteps / width);
}

// The header, the gap under the note lane and the lane names belong to no lane, so a press there
// gives none.
StepLanes::Lane StepLanes::laneAt (juce::Point<int> p) const noexcept
{
    for (auto lane : { Lane::note, Lane::octave, Lane::gate, Lane::accent, Lane::slide })
        if (laneBounds (lane).contains (p))
            return lane;
    return Lane::none;
}

// Splits the lane into 13 equal bands, semitone 0 at the bottom, matching the bar heights in
// paint. In a lane 130 high, a y 45 below its top gives a proportion of about 0.654, then 8.5 -
// 0.5 = 8, and the bar for 8 reaches from 40 down. A y above or below the lane is clamped, so a
// drag may leave it vertically.
int StepLanes::semitoneAtY (int y) const noexcept
{
    const auto lane = laneBounds (Lane::note);
    const float proportion = 1.0f - static_cast<float> (y - lane.getY()) / static_cast<float> (std::max (lane.getHeight(), 1));
    return juce::jlimit (0, PatternStep::maxSemitone, juce::roundToInt (proportion * 13.0f - 0.5f));
}

// Applies the change to a copy, so a change with no effect, such as a drag within one semitone
// band, causes neither a repaint nor a callback. A step out of range, including the -1 from
// stepAt, is ignored.
void StepLanes::edit (const std::function<void (PatternStep&)>& change, int step)
{
    if (step < 0 || step >= Pattern::maxSteps)
        return;
    Pattern edited = pattern;
    change (edited.steps[static_cast<size_t> (step)]);
    if (edited == pattern)
        return;
    // Stored before the callback, so code called from onEdit already finds the new pattern here.
    pattern = edited;
    repaint();
    if (onEdit)
        onEdit (pattern, step, gestureEdited);
    // onEdit's last argument tells whether this gesture has already reported an edit. It turns
    // true only after the first real change of a note lane drag; clicks in the other lanes leave
    // dragStep at -1, so each of them reports false.
    gestureEdited = dragStep >= 0;
}

void StepLanes::mouseDown (const juce::MouseEvent& e)
{
    const int step = stepAt (e.getPosition());
    // Both are reset on every press because nothing clears them on release; otherwise a new press
    // would pass for the rest of the previous drag.
    dragStep = -1;
    gestureEdited = false;
    switch (laneAt (e.getPosition()))
    {
        case Lane::note:
        {
            dragStep = step;
            const int semitone = semitoneAtY (e.y);
            edit ([semitone] (PatternStep& s) { s.semitone = semitone; s.gate = StepGate::note; }, step);
            break;
        }
        // Cycles from 0 to +1, then -1, then back to 0.
        case Lane::octave: edit ([] (PatternStep& s) { s.octave = s.octave >= 1 ? -1 : s.octave + 1; }, step); break;
        case Lane::gate:
            // A click on a rest gives a note first, the step most often wanted.
            edit ([] (PatternStep& s) {
                s.gate = s.gate == StepGate::rest ? StepGate::note : s.gate == StepGate::note ? StepGate::tie : StepGate::rest;
            }, step);
            break;
        case Lane::accent: edit ([] (PatternStep& s) { s.accent = ! s.accent; }, step); break;
        case Lane::slide: edit ([] (PatternStep& s) { s.slide = ! s.slide; }, step); break;
        case Lane::none: break;
    }
}

void StepLanes::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStep < 0)
        return;
    // A drag sweeps across columns, so a line can be drawn in one stroke.
    const int step = stepAt (e.getPosition());
    const int semitone = semitoneAtY (e.y);
    // Past the left or right edge the edit falls back to the column where the drag began. Like the
    // press, a drag turns the rests and ties it crosses into notes.
    edit ([semitone] (PatternStep& s) { s.semitone = semitone; s.gate = StepGate::note; }, step >= 0 ? step : dragStep);
}

// Moves the pitch only; unlike a click, it leaves a rest or a tie as it is.
void StepLanes::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (laneAt (e.getPosition()) != Lane::note)
        return;
    wheelAccumulator += wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // Small deltas from smooth scrolling add up until they reach 0.1, which is one semitone. A
    // total of 0.25 gives 2 steps and leaves 0.05 for the next event; the cast truncates towards
    // zero, so both directions behave alike.
    const int steps = static_cast<int> (wheelAccumulator / 0.1f);
    if (steps == 0)
        return;
    wheelAccumulator -= static_cast<float> (steps) * 0.1f;
    // A dragStep left from an earlier drag would make edit mark this gesture as already reported.
    dragStep = -1;
    gestureEdited = false; // every notch a step of its own
    edit ([steps] (PatternStep& s) { s.semitone = juce::jlimit (0, PatternStep::maxSemitone, s.semitone + steps); },
          stepAt (e.getPosition()));
}

// Root plus semitone, without the octave switch: root 36 and semitone 3 name pitch 39 whether OCT
// is on or not.
juce::String StepLanes::noteText (int step) const
{
    const auto& s = pattern.steps[static_cast<size_t> (juce::jlimit (0, Pattern::maxSteps - 1, step))];
    return NoteSpelling::pitchName (pattern.rootNote + s.semitone, flatSpelling);
}

juce::String StepLanes::octaveText (int step) const
{
    const auto& s = pattern.steps[static_cast<size_t> (juce::jlimit (0, Pattern::maxSteps - 1, step))];
    return s.octave > 0 ? "+1" : s.octave < 0 ? "-1" : "";
}

juce::String StepLanes::gateText (int step) const
{
    const auto& s = pattern.steps[static_cast<size_t> (juce::jlimit (0, Pattern::maxSteps - 1, step))];
    return s.gate == StepGate::note ? "ON" : s.gate == StepGate::tie ? "TIE" : "REST";
}

void StepLanes::paint (juce::Graphics& g)
{
    const juce::Font small (10.0f, juce::Font::bold);
    g.setFont (small);

    // Lane names.
    for (auto lane : { Lane::note, Lane::octave, Lane::gate, Lane::accent, Lane::slide })
    {
        g.setColour (Palette::textDim);
        g.drawText (laneName (lane), laneBounds (lane).withX (0).withWidth (laneLabelWidth - 6), juce::Justification::centredRight);
    }

    for (int step = 0; step < Pattern::maxSteps; ++step)
    {
        const auto& s = pattern.steps[static_cast<size_t> (step)];
        // Steps past the pattern's length are dimmed but still drawn, and they can still be
        // edited.
        const bool inPattern = step < pattern.length;
        const float alpha = inPattern ? 1.0f : 0.3f;
        const auto column = cellBounds (step, Lane::note).withTop (0).withBottom (getHeight());

        // The playing step: its column lit and outlined in the accent green, its number on green.
        const bool playing = step == playingStep;
        if (playing)
        {
            g.setColour (Palette::accent.withAlpha (0.3f));
            g.fillRect (column.reduced (1, 0));
            g.setColour (Palette::accent);
            g.drawRect (column.reduced (1, 0), 2);
            g.fillRect (column.withHeight (headerHeight).reduced (1, 0));
        }

        // Step numbers, every beat's first step brighter.
        g.setColour (playing ? Palette::popup : (step % 4 == 0 ? Palette::text : Palette::textDim).withAlpha (alpha));
        g.drawText (juce::String (step + 1), column.withHeight (headerHeight), juce::Justification::centred);

        // Note lane: a bar as high as the semitone, the note name above it; a tie continues the bar
        // before it, a rest leaves the lane empty.
        const auto noteCell = cellBounds (step, Lane::note).reduced (2, 0).toFloat();
        g.setColour (Palette::panel.withAlpha (alpha));
        g.fillRoundedRectangle (noteCell, 2.0f);
        if (s.gate == StepGate::note)
        {
            // The added 1 keeps semitone 0 visible, at a thirteenth of the lane; semitone 12 fills
            // it.
            const float h = noteCell.getHeight() * static_cast<float> (s.semitone + 1) / 13.0f;
            const auto bar = noteCell.withTop (noteCell.getBottom() - h);
            const auto colour = (s.accent ? Palette::hot : Palette::osc).withAlpha (0.85f * alpha);
            g.setColour (colour);
            g.fillRoundedRectangle (bar, 2.0f);
            // The name sits inside a bar tall enough for it, above a short one.
            const bool inside = bar.getHeight() >= 16.0f;
            g.setColour ((inside ? Palette::popup : Palette::text).withAlpha (alpha));
            g.drawText (noteText (step),
                        (inside ? bar.withHeight (14.0f) : bar.withY (bar.getY() - 14.0f).withHeight (14.0f)).toNearestInt(),
                        juce::Justification::centred);
        }
        else if (s.gate == StepGate::tie)
        {
            g.setColour (Palette::osc.withAlpha (0.35f * alpha));
            // Widening by 2 undoes the cell's side margin, so the strips of neighbouring ties join
            // into one line.
            g.fillRect (noteCell.withTop (noteCell.getBottom() - 6.0f).expanded (2.0f, 0.0f));
        }

        // The four switch lanes.
        for (auto lane : smallLanes)
        {
            const auto cell = cellBounds (step, lane).reduced (2, 2).toFloat();
            juce::String text;
            juce::Colour colour = Palette::textDim;
            bool lit = false;
            // A tie holds the note before rather than playing one: drawn as an outline in the
            // gate's green, so that it never reads as ON's filled green.
            bool outlined = false;
            switch (lane)
            {
                case Lane::octave:
                    text = octaveText (step);
                    lit = s.octave != 0;
                    colour = Palette::osc;
                    break;
                case Lane::gate:
                    text = gateText (step);
                    lit = s.gate == StepGate::note;
                    outlined = s.gate == StepGate::tie;
                    colour = Palette::accent;
                    break;
                case Lane::accent:
                    text = s.accent ? "ACC" : "";
                    lit = s.accent;
                    colour = Palette::hot;
                    break;
                case Lane::slide:
                    text = s.slide ? "SL" : "";
                    lit = s.slide;
                    colour = Palette::voice;
                    break;
                case Lane::note:
                case Lane::none: break;
            }
            // withAlpha sets the opacity and withMultipliedAlpha then scales it, so a lit cell
            // past the end has 0.75 * 0.3 = 0.225.
            g.setColour ((lit ? colour.withAlpha (0.75f) : Palette::panel).withMultipliedAlpha (alpha));
            g.fillRoundedRectangle (cell, 2.0f);
            if (outlined)
            {
                g.setColour (colour.withMultipliedAlpha (alpha));
                // The inset is half the line's thickness, which keeps the whole stroke inside the
                // cell.
                g.drawRoundedRectangle (cell.reduced (0.75f), 2.0f, 1.5f);
            }
            g.setColour ((lit ? Palette::popup : outlined ? colour : Palette::textDim).withMultipliedAlpha (alpha));
            g.drawText (text, cell.toNearestInt(), juce::Justification::centred);
        }
    }

    // The end of the pattern.
    if (pattern.length < Pattern::maxSteps)
    {
        // The left edge of the first step outside the pattern; the 2 pixel line straddles it. At
        // full length there is no such column, hence the condition above.
        const int x = cellBounds (pattern.length, Lane::note).getX();
        g.setColour (Palette::accent.withAlpha (0.6f));
        g.fillRect (x - 1, 0, 2, getHeight());
    }
}

} // namespace brelvanix::ui
