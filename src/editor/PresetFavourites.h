#pragma once

#include <juce_core/juce_core.h>

class PresetManager;

namespace brelvanix::ui
{
// The presets a user has starred in the preset browser, kept among the user's settings
// (Brelvanix.settings beside the preset folder), so that every project and every instance shows the
// same stars. The presets themselves stay as they are on disk: a star is only a name.
//
// The names are kept as one list split over a few entries ("presetFavourites", then
// "presetFavourites2" ...), "|" between names: Windows refuses that character in file names, so no
// portable preset name holds it. A name that names no preset now (a folder that is away, a file
// renamed outside the instrument) keeps its star; only starring or unstarring it changes it.
class PresetFavourites
{
public:
    explicit PresetFavourites (const PresetManager& presets);
    explicit PresetFavourites (juce::File settingsFile);

    // The starred names, in the order they were starred; empty without a file or with a damaged one.
    juce::StringArray load() const;
    bool contains (const juce::String& name) const { return load().contains (name); }

    // Stars or unstars one name, keeping the others as they were read. False (and nothing written)
    // when the name cannot be kept (it holds "|" or a control character, or the list would not fit
    // the settings' limits) or the file could not be written.
    bool set (const juce::String& name, bool favourite) const;
    // A starred preset renamed in the browser keeps its star under the new name.
    bool rename (const juce::String& from, const juce::String& to) const;

    static constexpr const char* key = "presetFavourites";
    // How many entries the list may spread over: some hundreds of names.
    static constexpr int maxEntries = 16;

private:
    bool store (const juce::StringArray& names) const;

    juce::File file;
};
} // namespace brelvanix::ui
