#pragma once

#include "sequencer/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brelvanix::ui
{

// The pattern's steps as columns, one lane per property: the note as a bar whose height is its
// semitone, then octave, gate, accent and slide. Everything is set with the mouse alone: a click
// or a drag in the note lane sets the semitone at that height (and makes a rest a note), the wheel
// steps it; a click cycles the octave (none, up, down) and the gate (a rest becomes a note, a note
// a tie, a tie a rest), and toggles accent and slide. Steps past the pattern's length are drawn dim but stay editable, since they
// come back when the length grows. The playing step is lit.
class StepLanes : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    enum class Lane
    {
        note,
        octave,
        gate,
        accent,
        slide,
        none
    };

    StepLanes();

    void setPattern (const Pattern&);
    // Whether the notes are spelt with flats (see NoteSpelling): the line's key decides.
    void setFlatSpelling (bool flats);
    const Pattern& getPattern() const noexcept { return pattern; }
    void setPlayingStep (int step);
    int getPlayingStep() const noexcept { return playingStep; }

    // Called with the edited pattern after every change made with the mouse, with the step that
    // changed; continuesGesture for every change of a drag after its first.
    std::function<void (const Pattern&, int step, bool continuesGesture)> onEdit;

    // Where a point falls: the step (or -1) and the lane.
    int stepAt (juce::Point<int>) const noexcept;
    Lane laneAt (juce::Point<int>) const noexcept;
    juce::Rectangle<int> cellBounds (int step, Lane) const noexcept;

    // What a step's cells read: its note as it sounds (the pitch above the pattern's root, so the
    // root and its transposition show), its octave switch ("+1", "-1", blank for none) and its
    // gate ("ON", "TIE", "REST").
    juce::String noteText (int step) const;
    juce::String octaveText (int step) const;
    juce::String gateText (int step) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int laneLabelWidth = 46;
    static constexpr int headerHeight = 14;
    static constexpr int smallLaneHeight = 18;

private:
    juce::Rectangle<int> laneBounds (Lane) const noexcept;
    int semitoneAtY (int y) const noexcept;
    void edit (const std::function<void (PatternStep&)>& change, int step);

    bool flatSpelling = false;
    Pattern pattern;
    int playingStep = -1;
    int dragStep = -1;
    bool gestureEdited = false;
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepLanes)
};

} // namespace brelvanix::ui
