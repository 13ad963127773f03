#include "editor/Meter.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace brelvanix::ui
{

float Meter::nextLevel (float level, float peakSinceLastTick)
{
    return std::max (level * 0.8f, peakSinceLastTick);
}

float Meter::decibels (float level)
{
    return level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) : -60.0f;
}

float Meter::fillFraction (float level)
{
    return juce::jlimit (0.0f, 1.0f, (decibels (level) + 60.0f) / 60.0f);
}

bool Meter::clipLit (float level)
{
    return decibels (level) > -1.0f;
}

void Meter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (juce::Colour (0xff060904u));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 3.0f);

    const auto f = fillFraction (level);
    const auto iw = std::max (width - 4.0f, 0.0f);
    const auto ih = std::max (height - 4.0f, 0.0f);
    const auto top = (1.0f - f) * ih + 2.0f;
    const auto barHeight = std::max (ih + 2.0f - top, 0.0f);

    // The gradient spans the whole inner height, so a colour stands for a level: quiet bars stay
    // green and only the top of a loud bar turns orange.
    g.setGradientFill (juce::ColourGradient (Palette::filterEnv, 0.0f, 2.0f, Palette::accent, 0.0f, ih + 2.0f, false));
    g.fillRoundedRectangle (2.0f, top, iw, barHeight, 2.0f);

    if (clipLit (level))
    {
        g.setColour (juce::Colour (0xffff3b3bu));
        g.fillRect (2.0f, 2.0f, iw, 3.0f);
    }
}

} // namespace brelvanix::ui
