/*
 * Turns parameter values into display text by one of two routes: `integer` after rounding, or
 * `fixed` with a set number of decimals. The unit is appended last, and where a plus sign is used
 * it appears only when the number shown is above zero. Values are formatted as given, with no
 * clamping to a range.
 */
#include "plugin/ValueText.h"

#include <cmath>
#include <cstdio>

namespace ValueText
{
namespace
{
    // Nearest integer, ties to even (the default floating-point rounding mode).
    long long roundedEven (double value) { return (long long) std::nearbyint (value); }

    juce::String fixed (double value, int decimals)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        juce::String s (text);
        // A value that rounds to zero from below would otherwise show as "-0.0".
        if (s.startsWithChar ('-') && s.substring (1).removeCharacters ("0.").isEmpty())
            s = s.substring (1);
        return s;
    }

    juce::String integer (long long value) { return juce::String (value); }
} // namespace

juce::String semitonesSigned (float value)
{
    // The sign follows the rounded number: 0.6 gives "+1 st", while 0.4 and -0.4 both give "0 st",
    // as an integer has no negative zero.
    const auto r = roundedEven (value);
    return (r >= 1 ? "+" : "") + integer (r) + " st";
}

juce::String semitones (float value) { return integer (roundedEven (value)) + " st"; }

juce::String cents (float value)
{
    // Above 0.05 one decimal rounds to at least 0.1, so 0.04 shows "0.0 ct" without a plus and
    // 0.06 shows "+0.1 ct".
    return (value > 0.05f ? "+" : "") + fixed (value, 1) + " ct";
}

juce::String percent (float value) { return integer (roundedEven (value * 100.0f)) + "%"; }

juce::String percentSigned (float value)
{
    const auto r = roundedEven (value * 100.0f);
    return (r > 0 ? "+" : "") + integer (r) + "%";
}

juce::String frequency (float value)
{
    if (value >= 1000.0f)
    {
        // Two decimals guarantee a point, where the trimming of zeros stops: 10000 goes from
        // "10.00" to "10." to "10", and 1250 keeps "1.25".
        auto s = fixed (value / 1000.0f, 2);
        while (s.endsWithChar ('0'))
            s = s.dropLastCharacters (1);
        if (s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);
        return s + " kHz";
    }
    return integer (roundedEven (value)) + " Hz";
}

juce::String seconds (float value)
{
    if (value >= 1.0f)
        return fixed (value, 2) + " s";
    return integer (roundedEven (value * 1000.0f)) + " ms";
}

juce::String milliseconds (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " s";
    return integer (roundedEven (value)) + " ms";
}

juce::String decibels (float value)
{
    return (value > 0.05f ? "+" : "") + fixed (value, 1) + " dB";
}

juce::String lfoRate (float value)
{
    return fixed (value, value < 1.0f ? 2 : 1) + " Hz";
}
} // namespace ValueText
