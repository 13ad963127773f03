#include "settings/UserSettings.h"

#include "presets/FormatVersion.h"
#include "presets/SafeFileWriting.h"
#include "presets/SafeXml.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace brelvanix
{
namespace
{
using Entries = std::vector<std::pair<juce::String, juce::String>>;

const juce::String rootTag { "BrelvanixSettings" };
const juce::String entryTag { "VALUE" };
const juce::Identifier nameAttribute { "name" };
const juce::Identifier valueAttribute { "val" };

// The layout's version is kept as an entry of its own, written first, rather than as an attribute
// of the root: builds before it refuse a root with attributes as damaged, and would replace such a
// file, while they keep an entry they do not use. The key is the file's, never a setting's.
const juce::String versionKey { "formatVersion" };

// Version 1 is every file written before the version was named, in either layout; version 2 only
// names itself, and every entry of version 1 keeps its form and meaning.
void fromVersion1 (Entries&) {}

constexpr std::array<FormatVersion::Step<Entries>, 1> steps { fromVersion1 };

// Serialises read-modify-write cycles of instances sharing one file in this process.
std::mutex& changeLock()
{
    static std::mutex lock;
    return lock;
}

bool holdsKey (const Entries& entries, const juce::String& key)
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return true;

    return false;
}

// Adds the entry unless it is invalid, a second one for its key, or one too many.
bool addEntry (Entries& entries, const juce::String& key, const juce::String& value)
{
    if (! UserSettings::isValidKey (key) || ! UserSettings::isValidValue (value) || holdsKey (entries, key)
        || (int) entries.size() >= UserSettings::maxEntries)
        return false;

    entries.emplace_back (key, value);
    return true;
}

// The older layout: the magic 'PROP', a little-endian entry count, then each key and value as UTF-8
// ending in a zero byte.
std::optional<Entries> readBinaryLayout (const char* bytes, size_t size)
{
    if (size < 8)
        return std::nullopt;

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (count < 0 || count > UserSettings::maxEntries)
        return std::nullopt;

    std::vector<juce::String> texts;

    for (size_t start = 8; start < size;)
    {
        auto end = start;
        while (end < size && bytes[end] != 0)
            ++end;

        if (end == size || ! safe_xml::isValidUtf8 (bytes + start, end - start))
            return std::nullopt; // unterminated or not UTF-8

        texts.push_back (juce::String::fromUTF8 (bytes + start, (int) (end - start)));
        start = end + 1;
    }

    if (texts.size() != 2 * (size_t) count)
        return std::nullopt;

    Entries entries;

    for (size_t i = 0; i < texts.size(); i += 2)
        if (! addEntry (entries, texts[i], texts[i + 1]))
            return std::nullopt;

    return entries;
}

std::optional<Entries> readXmlLayout (const char* bytes, size_t size)
{
    const auto xml = safe_xml::parseText (bytes, size);

    if (xml == nullptr || xml->getTagName() != rootTag || xml->getNumAttributes() != 0)
        return std::nullopt;

    Entries entries;

    for (const auto* child : xml->getChildIterator())
    {
        if (child->getTagName() != entryTag || child->getNumAttributes() != 2
            || ! child->hasAttribute (nameAttribute.toString()) || ! child->hasAttribute (valueAttribute.toString()))
            return std::nullopt;

        if (! addEntry (entries, child->getStringAttribute (nameAttribute), child->getStringAttribute (valueAttribute)))
            return std::nullopt;
    }

    return entries;
}

// Takes the version entry out and brings the entries up to this build's layout.
std::optional<Entries> bringUpToDate (std::optional<Entries> entries)
{
    if (! entries)
        return entries;

    auto version = FormatVersion::unversioned;
    const auto found = std::find_if (entries->begin(), entries->end(), [] (const auto& entry) { return entry.first == versionKey; });
    if (found != entries->end())
    {
        version = FormatVersion::read (found->second);
        entries->erase (found);
    }

    FormatVersion::migrate (*entries, version, steps);
    return entries;
}

std::optional<Entries> readEntries (const char* bytes, size_t size)
{
    if (size >= 4 && std::memcmp (bytes, "PROP", 4) == 0)
        return bringUpToDate (readBinaryLayout (bytes, size));

    return bringUpToDate (readXmlLayout (bytes, size));
}

// The entries in the file; nothing for a missing, damaged or foreign file.
std::optional<Entries> readEntries (const juce::File& file)
{
    if (file == juce::File() || ! file.exists())
        return std::nullopt;

    const auto bytes = safe_xml::readRegularFile (file, (size_t) UserSettings::maxFileBytes);

    if (! bytes)
        return std::nullopt;

    return readEntries (static_cast<const char*> (bytes->getData()), bytes->getSize());
}

// Writes the entries unless the text would be more than the reader takes or read back differently.
bool writeEntries (const Entries& entries, const juce::File& file)
{
    juce::XmlElement root (rootTag);

    auto* version = root.createNewChildElement (entryTag);
    version->setAttribute (nameAttribute, versionKey);
    version->setAttribute (valueAttribute, FormatVersion::current (steps));

    for (const auto& [key, value] : entries)
    {
        auto* child = root.createNewChildElement (entryTag);
        child->setAttribute (nameAttribute, key);
        child->setAttribute (valueAttribute, value);
    }

    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());

    if ((juce::int64) text.getDataSize() > UserSettings::maxFileBytes
        || readEntries (static_cast<const char*> (text.getData()), text.getDataSize()) != entries)
        return false;

    return file.getParentDirectory().createDirectory().wasOk()
           && writeFileSafely (text.getData(), text.getDataSize(), file);
}

bool isKeyCharacter (juce::juce_wchar c, bool first)
{
    const auto letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return letter || (! first && ((c >= '0' && c <= '9') || c == '.' || c == '-'));
}
} // namespace

UserSettings::UserSettings (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

juce::File UserSettings::fileBeside (const juce::File& presetFolder)
{
    if (presetFolder == juce::File())
        return {};

    return presetFolder.getSiblingFile ("Brelvanix.settings");
}

bool UserSettings::isValidKey (const juce::String& key)
{
    if (key.isEmpty() || key.length() > maxKeyLength)
        return false;

    auto first = true;

    for (auto p = key.getCharPointer(); ! p.isEmpty(); ++p, first = false)
        if (! isKeyCharacter (*p, first))
            return false;

    return true;
}

bool UserSettings::isValidValue (const juce::String& value)
{
    if (value.length() > maxValueLength)
        return false;

    for (auto p = value.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || (*p >= 0x7f && *p < 0xa0))
            return false;

    return true;
}

std::optional<juce::String> UserSettings::get (const juce::String& key) const
{
    if (const auto entries = readEntries (file))
        for (const auto& entry : *entries)
            if (entry.first == key)
                return entry.second;

    return std::nullopt;
}

bool UserSettings::set (const juce::String& key, const juce::String& value) const
{
    if (file == juce::File() || ! isValidKey (key) || ! isValidValue (value) || key == versionKey)
        return false;

    const std::lock_guard<std::mutex> lock (changeLock());

    // A damaged file holds nothing worth keeping: the new one starts empty.
    auto entries = readEntries (file).value_or (Entries {});

    for (auto& entry : entries)
    {
        if (entry.first == key)
        {
            if (entry.second == value && file.existsAsFile())
                return true;

            entry.second = value;
            return writeEntries (entries, file);
        }
    }

    if ((int) entries.size() >= maxEntries)
        return false;

    entries.emplace_back (key, value);
    return writeEntries (entries, file);
}

bool UserSettings::remove (const juce::String& key) const
{
    if (file == juce::File())
        return false;

    const std::lock_guard<std::mutex> lock (changeLock());
    auto entries = readEntries (file);

    if (! entries || ! holdsKey (*entries, key))
        return true;

    entries->erase (std::remove_if (entries->begin(), entries->end(), [&key] (const auto& entry) { return entry.first == key; }),
                    entries->end());
    return writeEntries (*entries, file);
}
} // namespace brelvanix
