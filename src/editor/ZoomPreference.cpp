#include "editor/ZoomPreference.h"

#include "plugin/EditorZoom.h"
#include "presets/PresetManager.h"

#include <juce_data_structures/juce_data_structures.h>

namespace brelvanix::ui
{
namespace
{
const juce::String zoomKey { "editorZoom" };
constexpr juce::int64 largestSettingsFile = 4096;

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brelvanix";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.millisecondsBeforeSaving = -1; // written once, right when the user picks a zoom
    return options;
}

// JUCE's settings reader takes any file that does not start like its binary layout for XML, and
// the XML parser of this JUCE version can hang or read past its buffer on damaged text. So the
// reader only ever sees a small file in the binary layout whose texts are all valid UTF-8; this is
// the layout the settings are written in.
bool isIntactSettingsFile (const juce::File& file)
{
    const auto size = file.getSize();
    if (! file.existsAsFile() || size < 8 || size > largestSettingsFile)
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() != size)
        return false;

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto length = (int) data.getSize();
    const auto binaryMagic = (juce::uint32) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryMagic)
        return false;

    // After the magic number and the count: keys and values, each ending in a zero byte.
    for (int start = 8; start < length;)
    {
        auto end = start;
        while (end < length && bytes[end] != 0)
            ++end;

        if (! juce::CharPointer_UTF8::isValidString (bytes + start, end - start))
            return false;

        start = end + 1;
    }

    return true;
}

int zoomFromText (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789"))
        return EditorZoom::none;

    const auto percent = text.getIntValue();
    return EditorZoom::isStep (percent) ? percent : EditorZoom::none;
}
} // namespace

ZoomPreference::ZoomPreference (const PresetManager& presets)
{
    const auto presetFolder = presets.getPresetFolder();
    if (presetFolder != juce::File())
        file = presetFolder.getSiblingFile ("Brelvanix.settings");
}

ZoomPreference::ZoomPreference (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

int ZoomPreference::load() const
{
    if (file == juce::File() || ! isIntactSettingsFile (file))
        return EditorZoom::none;

    const juce::PropertiesFile settings (file, settingsOptions());
    return zoomFromText (settings.getValue (zoomKey));
}

bool ZoomPreference::save (int percent) const
{
    if (file == juce::File() || ! EditorZoom::isStep (percent))
        return false;

    // A damaged file is replaced, never read; whatever else an intact one holds is kept.
    if (file.exists() && ! isIntactSettingsFile (file) && ! file.deleteFile())
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::PropertiesFile settings (file, settingsOptions());
    settings.setValue (zoomKey, percent);
    return settings.save();
}
} // namespace brelvanix::ui
