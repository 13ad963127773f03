#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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

// Where the app keeps the file: ~/.config/<name>.settings on Linux; on Windows in the company's
// folder beside the presets, %APPDATA%\Ostrevane Works\<name>\<name>.settings, so that all of the
// instrument's files are found (and kept by the uninstaller) in one place.
juce::PropertiesFile::Options storageOptions (const juce::String& applicationName);

// Where earlier versions kept it: on Windows a folder of its own, %APPDATA%\<name>\<name>.settings;
// none elsewhere (the place there has not changed).
juce::File earlierSettingsFile (const juce::String& applicationName);

// Moves an earlier version's settings file to the current place, once: only a regular file, and
// only while the current place has none (a newer file is never replaced). The earlier folder goes
// when that leaves it empty. True when the file was moved.
bool moveEarlierSettingsFile (const juce::File& earlier, const juce::File& current);
} // namespace standalone_settings
