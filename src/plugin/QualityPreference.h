#pragma once

#include "engine/OscillatorQuality.h"

#include <juce_core/juce_core.h>

#include <optional>

class PresetManager;

namespace brelvanix
{
// The oscillator quality a new instance starts with, kept among the user's settings
// (Brelvanix.settings beside the preset folder) under "quality" as "standard" or "high". A project
// that is opened brings its own quality; this is only for instances that start fresh.
class QualityPreference
{
public:
    explicit QualityPreference (const PresetManager& presets);
    explicit QualityPreference (juce::File settingsFile);

    // The remembered quality; Standard when there is none or the file holds anything else.
    OscillatorQuality load() const;

    // False (and nothing written) when the file cannot be written.
    bool save (OscillatorQuality quality) const;

    // "standard" / "high", as the settings file and the render tool's --quality spell them.
    static juce::String toText (OscillatorQuality quality);
    static std::optional<OscillatorQuality> fromText (const juce::String& text);

private:
    juce::File file;
};
} // namespace brelvanix
