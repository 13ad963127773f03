/*
 * Draws the processor's recent output as a glowing line over a grid. Each paint copies the atomic
 * ring into the member snapshot, which also yields the peak. buildTrace then finds the trigger,
 * turns the peak into a gain and fills the member path, which is stroked inside a clip. The static
 * helpers work only on their arguments.
 */
#include "editor/Scope.h"

#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"

#include <algorithm>
#include <cmath>

namespace brelvanix::ui
{

Scope::Scope (BrelvanixProcessor& p)
    : processor (p)
{
    // Each point takes three floats in a juce::Path (marker, x, y), and clear() keeps the storage,
    // so repaints need not allocate.
    trace.preallocateSpace (3 * tracePoints + 8);
}

float Scope::copyRing (const std::array<std::atomic<float>, ringSize>& ring, int writePos, Snapshot& out)
{
    // % keeps the sign in C++: a writePos of -1 gives -1, then 1023.
    const auto start = ((writePos % ringSize) + ringSize) % ringSize;
    float peak = 0.0f;

    for (int i = 0; i < ringSize; ++i)
    {
        out[(size_t) i] = ring[(size_t) ((start + i) % ringSize)].load (std::memory_order_relaxed);
        peak = std::max (peak, std::abs (out[(size_t) i]));
    }

    return peak;
}

int Scope::findTrigger (const Snapshot& s)
{
    // Stopping below tracePoints keeps start + j at 1022 or less in buildTrace, inside the
    // snapshot.
    for (int i = 1; i < tracePoints; ++i)
        if (s[(size_t) i - 1] <= 0.0f && s[(size_t) i] > 0.0f)
            return i;

    return 0;
}

float Scope::traceGain (float peak, float height)
{
    // At height 100, a peak of 0.5 gives 84 pixels per unit, so it lands 42 pixels from the
    // centre.
    return 0.42f * height / std::max (peak, 0.08f);
}

void Scope::buildTrace (juce::Path& path, const Snapshot& s, float peak, float width, float height)
{
    const auto start = findTrigger (s);
    const auto k = traceGain (peak, height);

    path.clear();

    for (int j = 0; j < tracePoints; ++j)
    {
        const auto x = (width - 8.0f) * (float) j / (float) (tracePoints - 1) + 4.0f;
        const auto y = height / 2.0f - k * s[(size_t) (start + j)];

        if (j == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}

void Scope::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (juce::Colour (0xe0060904u));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 5.0f);

    g.setColour (juce::Colour (0xff1f2817u));
    for (int i = 1; i <= 7; ++i)
        g.drawVerticalLine (juce::roundToInt ((float) i * width / 8.0f), 3.0f, height - 3.0f);
    g.drawHorizontalLine (juce::roundToInt (height / 2.0f), 3.0f, width - 3.0f);

    // One consistent snapshot for the trigger search and the drawing.
    const auto peak = copyRing (processor.scopeBuffer, processor.scopeWritePos.load (std::memory_order_relaxed), snapshot);
    buildTrace (trace, snapshot, peak, width, height);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (2, 2, std::max (getWidth() - 4, 0), std::max (getHeight() - 4, 0));
        strokeGlow (g, trace, Palette::accent, 1.4f);
    }

    g.setColour (Palette::accent.withAlpha (0.6f));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), 5.0f, 1.0f);
}

} // namespace brelvanix::ui
