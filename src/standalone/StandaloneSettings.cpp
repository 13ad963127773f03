#include "standalone/StandaloneSettings.h"

#include "io/SafeXml.h"

#include <sys/stat.h>

#include <cstring>

namespace standalone_settings
{
namespace
{
// As JUCE's properties file writes them.
const juce::String fileTag ("PROPERTIES"), valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");
// The value JUCE's Standalone window keeps the instrument's state in.
const juce::String pluginStateName ("filterState");

// JUCE's writer puts out any name our reader takes, but JUCE's reader takes only some: the names of a
// settings file (and of the audio setup inside it) are plain ASCII words.
bool hasPlainName (const juce::String& name)
{
    return name.isNotEmpty()
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:");
}

bool hasPlainNamesThroughout (const juce::XmlElement& element)
{
    if (! hasPlainName (element.getTagName()))
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! hasPlainName (element.getAttributeName (i)))
            return false;

    for (auto* child : element.getChildIterator())
        if (! hasPlainNamesThroughout (*child))
            return false;

    return true;
}

// JUCE's writer tries every value as XML when it saves (and the audio setup is parsed again when it
// is read). Its parser gives up at once, having met nothing, on text whose first character after
// white space is not '<': a path such as "/home/me/a<b>.bxstate" is stored as text and is harmless.
// Text that starts with '<' is what JUCE's parser failed on (or what no JUCE save ever wrote), and
// that parser may never finish some of it. Every character outside ASCII is counted as white space
// here, since JUCE's test for white space may follow the locale.
bool parserStopsAtOnce (const juce::String& value)
{
    for (auto p = value.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c >= 0x80 || juce::CharacterFunctions::isWhitespace (c))
            continue;
        return c != '<';
    }
    return true;
}

// True when the file is a settings file exactly as JUCE writes one (line ends and trailing
// whitespace aside), read by our reader. JUCE's parser then only ever meets what its own writer
// produced. Anything else (a processing instruction, text, a comment, a value holding XML as text)
// may be what JUCE's parser never finishes reading.
bool isAsJuceWritesIt (const juce::File& file)
{
    const auto read = safe_xml::readFile (file);
    if (read == nullptr || ! read->hasTagName (fileTag) || ! hasPlainNamesThroughout (*read))
        return false;

    for (auto* child : read->getChildIterator())
    {
        if (! child->hasTagName (valueTag) || child->getStringAttribute (nameAttribute).isEmpty())
            return false;

        // A value that JUCE's parser takes as XML is kept as a child element, never as text.
        if (child->getFirstChildElement() == nullptr && ! parserStopsAtOnce (child->getStringAttribute (valueAttribute)))
            return false;

        // The instrument's state, which JUCE decodes from base64 into a block of the size the text
        // announces.
        if (child->getStringAttribute (nameAttribute) == pluginStateName
            && ! safe_xml::isUsableBinaryEncoding (child->getStringAttribute (valueAttribute).toStdString()))
            return false;
    }

    // Our reader stops at a zero byte, JUCE's does not: JUCE never writes one.
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty() || std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
        return false;

    const auto normalised = [] (const juce::String& text) { return text.replace ("\r\n", "\n").trimEnd(); };
    return normalised (bytes.toString()) == normalised (read->toString());
}

bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}
} // namespace

juce::File damagedCopyOf (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".damaged");
}

juce::PropertiesFile::Options storageOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #elif JUCE_WINDOWS
    options.folderName = "Ostrevane Works\\" + applicationName;
   #endif
    return options;
}

juce::File earlierSettingsFile ([[maybe_unused]] const juce::String& applicationName)
{
   #if JUCE_WINDOWS
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (appData == juce::File())
        return {};
    return appData.getChildFile (applicationName).getChildFile (applicationName + ".settings");
   #else
    return {};
   #endif
}

bool moveEarlierSettingsFile (const juce::File& earlier, const juce::File& current)
{
    if (earlier == juce::File() || current == juce::File() || earlier == current)
        return false;
    if (! isRegularFile (earlier) || current.exists() || current.isSymbolicLink())
        return false;
    const auto folder = current.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;
    if (! earlier.moveFileTo (current))
        return false;

    const auto earlierFolder = earlier.getParentDirectory();
    if (earlierFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        earlierFolder.deleteFile();
    return true;
}

Vetting vetSettingsFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    if (! file.exists())
        return Vetting::absent;
   #else
    // A link that leads nowhere is there all the same, and set aside like any damaged file.
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Vetting::absent;
   #endif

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
