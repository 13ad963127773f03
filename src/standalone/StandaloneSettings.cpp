#include "standalone/StandaloneSettings.h"

#include "presets/SafeXml.h"

#include <sys/stat.h>

namespace standalone_settings
{
namespace
{
// As JUCE's properties file writes them.
const juce::String fileTag ("PROPERTIES"), valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");

// True when the file is a settings file exactly as JUCE writes one (line ends and trailing
// whitespace aside), read by our reader. JUCE's parser then only ever meets what its own writer
// produced. Anything else (a processing instruction, text, a comment, a value holding XML as text)
// may be what JUCE's parser never finishes reading.
bool isAsJuceWritesIt (const juce::File& file)
{
    const auto read = safe_xml::readFile (file);
    if (read == nullptr || ! read->hasTagName (fileTag))
        return false;

    for (auto* child : read->getChildIterator())
    {
        if (! child->hasTagName (valueTag) || child->getStringAttribute (nameAttribute).isEmpty())
            return false;

        // JUCE tries every value as XML when it saves: a value that looks like XML is kept as a
        // child element, never as text.
        if (child->getFirstChildElement() == nullptr && child->getStringAttribute (valueAttribute).containsChar ('<'))
            return false;
    }

    const auto normalised = [] (const juce::String& text) { return text.replace ("\r\n", "\n").trimEnd(); };
    return normalised (file.loadFileAsString()) == normalised (read->toString());
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

juce::File damagedCopyOf (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

Vetting vetSettingsFile (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Vetting::absent;

    // A named pipe or a device would block the reader (JUCE's too), a folder is no file.

    if (isRegularFile (file) && isAsJuceWritesIt (file))
        return Vetting::kept;

    const auto aside = damagedCopyOf (file);
    aside.deleteFile();
    if (! file.moveFileTo (aside))
        file.deleteRecursively();
    return Vetting::setAside;
}
} // namespace standalone_settings
