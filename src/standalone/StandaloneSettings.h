#pragma once

#include <juce_core/juce_core.h>

// The Standalone app's settings file (the audio setup, the instrument's state, the window's place),
// which JUCE's own reader would parse with JUCE's XML parser, for ever on some damaged files. The
// app vets it before JUCE sees it: it is kept only when the instrument's safe XML reader reads it
// and it is exactly what JUCE writes (line ends and trailing whitespace aside), so JUCE's parser
// only ever meets text its own writer produced; the audio setup, XML inside the XML, is held to the
// same rule. Anything else is set aside beside itself as "<name>.damaged" (an older one there is
// replaced) and the app starts with its defaults.
namespace standalone_settings
{
enum class Vetting
{
    absent,   // no file: the app starts with its defaults
    kept,     // JUCE may read it
    setAside, // damaged: renamed (or, where that fails, removed)
};

Vetting vetSettingsFile (const juce::File& file);

// Where a damaged file is set aside.
juce::File damagedCopyOf (const juce::File& file);
} // namespace standalone_settings
