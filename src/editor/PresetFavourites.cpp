/*
 * Keeps the starred names as one list spread over several settings entries. Each change reads the
 * whole list with load(), alters it and writes it back through store(); no names are held in
 * memory, so each call sees what the file holds then.
 */
#include "editor/PresetFavourites.h"

#include "presets/PresetManager.h"
#include "settings/UserSettings.h"

namespace brelvanix::ui
{
namespace
{
constexpr juce::juce_wchar separator = '|';

// Index 0 is the bare key and index 1 gives "presetFavourites2": there is no entry numbered 1.
juce::String entryKey (int index)
{
    return index == 0 ? juce::String (PresetFavourites::key) : PresetFavourites::key + juce::String (index + 1);
}
} // namespace

PresetFavourites::PresetFavourites (const PresetManager& presets)
    : file (UserSettings::fileBeside (presets.getPresetFolder()))
{
}

PresetFavourites::PresetFavourites (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

juce::StringArray PresetFavourites::load() const
{
    const UserSettings settings (file);
    juce::StringArray names;

    for (int i = 0; i < maxEntries; ++i)
    {
        // Reading ends at the first gap, so entries must be filled without holes from index 0.
        const auto value = settings.get (entryKey (i));
        if (! value)
            break;

        for (const auto& name : juce::StringArray::fromTokens (*value, juce::String::charToString (separator), {}))
            if (name.isNotEmpty())
                names.addIfNotAlreadyThere (name);
    }

    return names;
}

bool PresetFavourites::set (const juce::String& name, bool favourite) const
{
    if (name.isEmpty() || name.containsChar (separator) || ! UserSettings::isValidValue (name))
        return false;

    auto names = load();

    // Already as asked: succeeds without writing the file.
    if (favourite == names.contains (name))
        return true;

    if (favourite)
        names.add (name);
    else
        names.removeString (name);

    return store (names);
}

bool PresetFavourites::rename (const juce::String& from, const juce::String& to) const
{
    auto names = load();
    const auto index = names.indexOf (from);

    if (index < 0)
        return true;
    if (to.isEmpty() || to.containsChar (separator) || ! UserSettings::isValidValue (to))
        return false;

    // Replaced in place to keep the order. If the new name was starred too, the second of the pair
    // is dropped.
    names.set (index, to);
    names.removeDuplicates (false);
    return store (names);
}

bool PresetFavourites::store (const juce::StringArray& names) const
{
    // Whole names per entry, each entry within the settings' value limit.
    juce::StringArray entries;
    juce::String entry;

    for (const auto& name : names)
    {
        if (name.length() > UserSettings::maxValueLength)
            return false;

        const auto longer = entry.isEmpty() ? name : entry + juce::String::charToString (separator) + name;

        // The name that would overflow the entry starts the next one, so no name is split.
        if (longer.length() > UserSettings::maxValueLength)
        {
            entries.add (entry);
            entry = name;
        }
        else
        {
            entry = longer;
        }
    }

    if (entry.isNotEmpty())
        entries.add (entry);

    if (entries.size() > maxEntries)
        return false;

    const UserSettings settings (file);

    for (int i = 0; i < entries.size(); ++i)
        if (! settings.set (entryKey (i), entries[i]))
            return false;

    // A shorter list leaves old entries behind it, and load() could read those unstarred names
    // back in.
    for (int i = entries.size(); i < maxEntries; ++i)
        if (settings.get (entryKey (i)) && ! settings.remove (entryKey (i)))
            return false;

    return true;
}
} // namespace brelvanix::ui
