#pragma once

#include <juce_core/juce_core.h>

namespace brelvanix::ui
{

// The editor draws a value in the text hosts show for it, but in a fixed width: the figures of the
// embedded typeface all have one width, and where the text drops trailing zeros ("1.2 kHz" for
// 1.20 kHz) the dropped figures are kept as figure spaces (a figure's width) and a dropped point
// as a punctuation space (a point's width), after the unit, so that a centred readout starts its
// figures where it always does. Dragging from 1.17 kHz through 1.2 kHz to 1.22 kHz thus
// keeps every figure where it was, and 1.2 kHz beside 1.17 kHz lines up.
namespace FigureText
{
    constexpr juce::juce_wchar figureSpace = 0x2007;
    constexpr juce::juce_wchar punctuationSpace = 0x2008;

    // The host's text with its dropped figures kept as spaces of their width.
    juce::String aligned (const juce::String& hostText);
    // The text as typed or shown, without those spaces, for the parameter's own reading.
    juce::String withoutAlignment (const juce::String& text);
} // namespace FigureText

} // namespace brelvanix::ui
