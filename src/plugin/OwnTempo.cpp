/*
 * Holds one tempo in an atomic that any thread can read, and mirrors it as text in the user's
 * settings. Construction loads it through the same strict parser that guards the range; set
 * clamps, publishes, then optionally saves.
 */
#include "plugin/OwnTempo.h"

#include <charconv>
#include <cmath>

OwnTempo::OwnTempo (juce::File settingsFile) : settings (std::move (settingsFile))
{
    if (const auto text = settings.get (settingsKey))
        if (const auto remembered = fromSettingsText (*text))
            bpm.store (*remembered);
}

bool OwnTempo::set (double newBpm, bool remember)
{
    // Tested before the clamp, because a NaN passes through comparisons and would be stored.
    if (! std::isfinite (newBpm))
        return false;
    const auto clamped = juce::jlimit (minBpm, maxBpm, newBpm);
    bpm.store (clamped, std::memory_order_relaxed);
    // The new tempo stays in use even when this write fails.
    return ! remember || settings.set (settingsKey, juce::String (clamped, 2, false));
}

std::optional<double> OwnTempo::fromSettingsText (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty() || utf8.size() > 16)
        return std::nullopt;

    double value = 0.0;
    const auto* end = utf8.data() + utf8.size();
    const auto [stop, error] = std::from_chars (utf8.data(), end, value, std::chars_format::fixed);
    // Requiring stop == end refuses trailing text such as "120 bpm"; the negated range test also
    // refuses NaN.
    if (error != std::errc() || stop != end || ! (value >= minBpm && value <= maxBpm))
        return std::nullopt;
    return value;
}
