/*
 * Keeps one oscillator quality as a word in the settings file. load and save each open the
 * settings anew from the stored path, so this class holds no copy that could go stale. toText and
 * fromText fix the spelling both use.
 */
#include "plugin/QualityPreference.h"

#include "presets/PresetManager.h"
#include "settings/UserSettings.h"

namespace brelvanix
{
namespace
{
const juce::String qualityKey { "quality" };
}

QualityPreference::QualityPreference (const PresetManager& presets)
    : file (UserSettings::fileBeside (presets.getPresetFolder()))
{
}

QualityPreference::QualityPreference (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

OscillatorQuality QualityPreference::load() const
{
    const auto text = UserSettings (file).get (qualityKey);
    return text ? fromText (*text).value_or (OscillatorQuality::standard) : OscillatorQuality::standard;
}

bool QualityPreference::save (OscillatorQuality quality) const
{
    return UserSettings (file).set (qualityKey, toText (quality));
}

juce::String QualityPreference::toText (OscillatorQuality quality)
{
    return quality == OscillatorQuality::high ? "high" : "standard";
}

// Matches exactly, letter case included: "High" gives nothing, which load then turns into
// standard.
std::optional<OscillatorQuality> QualityPreference::fromText (const juce::String& text)
{
    if (text == "high")
        return OscillatorQuality::high;
    if (text == "standard")
        return OscillatorQuality::standard;
    return std::nullopt;
}
} // namespace brelvanix
