/*
 * Draws a toggle as a horizontal arrow whose direction, colour and weight are read from the toggle
 * state on each paint.
 */
#include "editor/ArrowButton.h"

#include "editor/Palette.h"

#include <algorithm>

namespace brelvanix::ui
{

ArrowButton::ArrowButton()
    : juce::Button ("arrow")
{
    // Without this a click would leave the state that paintButton reads unchanged.
    setClickingTogglesState (true);
}

void ArrowButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // One pixel stays free on each side; the clamp keeps tiny bounds from going negative.
    const auto w = (float) std::max (getWidth() - 2, 0);
    const auto h = (float) std::max (getHeight() - 2, 0);
    const auto inverted = getToggleState();
    const auto colour = inverted ? Palette::hot : Palette::lfo;

    if (isHighlighted || isDown)
    {
        g.setColour (colour.withAlpha (isDown ? 0.3f : 0.15f));
        g.fillRoundedRectangle (1.0f, 1.0f, w, h, 3.0f);
    }

    const auto y = h / 2.0f + 1.0f;
    // The head sits at the line's end, so swapping the ends flips it; at width 40 it spans 4 to
    // 36.
    const auto line = inverted ? juce::Line<float> (w - 2.0f, y, 4.0f, y)
                               : juce::Line<float> (4.0f, y, w - 2.0f, y);
    const auto alpha = inverted || isHighlighted ? 1.0f : 0.75f;
    const auto thickness = inverted ? 1.8f : 1.4f;

    juce::Path arrow;
    arrow.addArrow (line, thickness, 8.0f, 8.0f);
    g.setColour (colour.withAlpha (alpha));
    g.fillPath (arrow);
}

} // namespace brelvanix::ui
