#include "editor/FigureText.h"

#include <cstring>

namespace brelvanix::ui::FigureText
{
namespace
{
// The texts whose trailing zeros the parameters drop, and the decimals they show at most.
struct DroppedZeros
{
    const char* unit;
    int decimals;
};
constexpr DroppedZeros droppingTexts[] = { { " kHz", 2 } };
} // namespace

juce::String aligned (const juce::String& hostText)
{
    for (const auto& kind : droppingTexts)
    {
        if (! hostText.endsWith (kind.unit))
            continue;
        const auto number = hostText.dropLastCharacters ((int) std::strlen (kind.unit));
        if (number.isEmpty() || ! number.containsOnly ("-0123456789."))
            return hostText;
        const int point = number.indexOfChar ('.');
        const int shown = point < 0 ? 0 : number.length() - point - 1;
        // After the unit: the text's figures start where a text of every figure would start
        // theirs, and "4 kHz" still reads as one word and its unit.
        juce::String padded (hostText);
        if (point < 0)
            padded += juce::String::charToString (punctuationSpace);
        for (int i = shown; i < kind.decimals; ++i)
            padded += juce::String::charToString (figureSpace);
        return padded;
    }
    return hostText;
}

juce::String withoutAlignment (const juce::String& text)
{
    return text.removeCharacters (juce::String::charToString (figureSpace) + juce::String::charToString (punctuationSpace));
}

} // namespace brelvanix::ui::FigureText
