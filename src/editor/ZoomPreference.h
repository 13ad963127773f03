#pragma once

#include <juce_core/juce_core.h>

class PresetManager;

namespace brelvanix::ui
{
// The zoom the user picked last, kept among the user's settings (Brelvanix.settings beside the preset
// folder) and given to every new editor that opens on a project without a zoom of its own.
class ZoomPreference
{
public:
    // The settings file beside the library's preset folder; an empty file when there is no
    // application-data folder (then nothing is remembered).
    explicit ZoomPreference (const PresetManager& presets);
    explicit ZoomPreference (juce::File settingsFile);

    // The remembered zoom in percent, or EditorZoom::none when there is none: no file yet, a
    // damaged or foreign file, or a value that is not one of the zoom steps.
    int load() const;

    // Remembers a zoom step for this user; false (and nothing written) for anything else or when the
    // file cannot be written.
    bool save (int percent) const;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
} // namespace brelvanix::ui
