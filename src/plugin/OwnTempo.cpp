/*
 * Holds a tempo in an atomic that readers load without locking, and passes it to and from the
 * settings file as text.
 */
#include "plugin/OwnTempo.h"

#include "io/NumberText.h"

#include <cmath>

OwnTempo::OwnTempo (juce::File settingsFile) : settings (std::move (settingsFile))
{
    if (const auto text = settings.get (settingsKey))
        if (const auto remembered = fromSettingsText (*text))
            bpm.store (*remembered);
}

bool OwnTempo::set (double newBpm, bool remember)
{
    // Checked first because jlimit returns NaN unchanged: both of its comparisons are false.
    if (! std::isfinite (newBpm))
        return false;
    const auto clamped = juce::jlimit (minBpm, maxBpm, newBpm);
    // Stored before the file is written, so a failed write returns false with the new tempo in
    // force.
    bpm.store (clamped, std::memory_order_relaxed);
    return ! remember || settings.set (settingsKey, juce::String (NumberText::fixed (clamped, 2)));
}

std::optional<double> OwnTempo::fromSettingsText (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty() || utf8.size() > 16)
        return std::nullopt;

    const auto value = NumberText::toDouble (utf8, NumberText::Exponent::refused);
    if (! value || ! (*value >= minBpm && *value <= maxBpm))
        return std::nullopt;
    return value;
}
