#include "settings/UserSettings.h"

#include "presets/FormatVersion.h"
#include "io/SafeFileWriting.h"
#include "io/SafeXml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// What a file holds: the entries this build takes, and in their places among them the entries it
// does not (another element, another form of entry, a second one for a key), which are never
// interpreted and go back into the file as they came, with the root's attributes.
struct Contents
{
    struct Item
    {
        juce::String key, value;                      // a taken entry
        std::shared_ptr<const juce::XmlElement> kept; // or one kept as it came
    };

    std::vector<Item> items;
    std::vector<std::pair<juce::Identifier, juce::String>> rootAttributes;

    Entries taken() const
    {
        Entries entries;
        for (const auto& item : items)
            if (item.kept == nullptr)
                entries.emplace_back (item.key, item.value);
        return entries;
    }

    size_t numKept() const
    {
        return (size_t) std::count_if (items.begin(), items.end(), [] (const Item& item) { return item.kept != nullptr; });
    }

    const Item* find (const juce::String& key) const
    {
        for (const auto& item : items)
            if (item.kept == nullptr && item.key == key)
                return &item;
        return nullptr;
    }

    // The user sets or forgets the key: entries under its name that this build did not take go too.
    void forgetKeptUnder (const juce::String& key)
    {
        items.erase (std::remove_if (items.begin(), items.end(),
                                     [&key] (const Item& item)
                                     { return item.kept != nullptr && item.kept->getStringAttribute (nameAttribute) == key; }),
                     items.end());
    }
};

// The layout's version is kept as an entry of its own, written first, rather than as an attribute
// of the root: builds before it refuse a root with attributes as damaged, and would replace such a
// file, while they keep an entry they do not use. The key is the file's, never a setting's.
const juce::String versionKey { "formatVersion" };

// Version 1 is every file written before the version was named, in either layout; version 2 only
// names itself, and every entry of version 1 keeps its form and meaning.
void fromVersion1 (Contents&) {}

constexpr std::array<FormatVersion::Step<Contents>, 1> steps { fromVersion1 };

// A file this build cannot read is kept beside it up to this size before it is replaced.
constexpr size_t unreadBytesKept = 1024 * 1024;

// Serialises read-modify-write cycles of instances sharing one file in this process.
std::mutex& changeLock()
{
    // One mutex serves every settings file, so changes to different files also wait for each
    // other.
    static std::mutex lock;
    return lock;
}

bool takes (const Contents& contents, const juce::String& key, const juce::String& value)
{
    return UserSettings::isValidKey (key) && UserSettings::isValidValue (value) && contents.find (key) == nullptr;
}

// The older layout: the magic 'PROP', a little-endian entry count, then each key and value as UTF-8
// ending in a zero byte. A pair this build does not take is skipped alone; the layout itself
// damaged (a count that does not match, unterminated or non-UTF-8 text) refuses the file.
std::optional<Contents> readBinaryLayout (const char* bytes, size_t size)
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

    Contents contents;

    for (size_t i = 0; i < texts.size(); i += 2)
        if (takes (contents, texts[i], texts[i + 1]))
            contents.items.push_back ({ texts[i], texts[i + 1], nullptr });

    return contents;
}

std::optional<Contents> readXmlLayout (const char* bytes, size_t size)
{
    const auto xml = safe_xml::parseText (bytes, size);

    if (xml == nullptr || xml->getTagName() != rootTag)
        return std::nullopt;

    // The version's own entry, written first, comes on top of the entries the limit counts.
    const auto* first = xml->getFirstChildElement();
    const bool versioned = first != nullptr && first->hasTagName (entryTag) && first->getStringAttribute (nameAttribute) == versionKey;
    if (xml->getNumChildElements() > UserSettings::maxEntries + (versioned ? 1 : 0))
        return std::nullopt;

    Contents contents;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        contents.rootAttributes.emplace_back (xml->getAttributeName (i), xml->getAttributeValue (i));

    for (const auto* child : xml->getChildIterator())
    {
        const auto key = child->getStringAttribute (nameAttribute);
        const auto value = child->getStringAttribute (valueAttribute);
        const bool ownForm = child->getTagName() == entryTag && child->getNumAttributes() == 2
                             && child->hasAttribute (nameAttribute.toString()) && child->hasAttribute (valueAttribute.toString());

        if (ownForm && takes (contents, key, value))
            contents.items.push_back ({ key, value, nullptr });
        else
            contents.items.push_back ({ {}, {}, std::make_shared<const juce::XmlElement> (*child) });
    }

    return contents;
}

// Takes the version entry out and brings the contents up to this build's layout.
std::optional<Contents> bringUpToDate (std::optional<Contents> contents)
{
    if (! contents)
        return contents;

    auto version = FormatVersion::unversioned;
    auto& items = contents->items;
    const auto found = std::find_if (items.begin(), items.end(),
                                     [] (const auto& item) { return item.kept == nullptr && item.key == versionKey; });
    if (found != items.end())
    {
        version = FormatVersion::read (found->value);
        items.erase (found);
    }

    FormatVersion::migrate (*contents, version, steps);
    return contents;
}

std::optional<Contents> readContents (const char* bytes, size_t size)
{
    if (size >= 4 && std::memcmp (bytes, "PROP", 4) == 0)
        return bringUpToDate (readBinaryLayout (bytes, size));

    return bringUpToDate (readXmlLayout (bytes, size));
}

// What the file holds; nothing for a missing, damaged or foreign file.
std::optional<Contents> readContents (const juce::File& file)
{
    if (file == juce::File() || ! file.exists())
        return std::nullopt;

    const auto bytes = safe_xml::readRegularFile (file, (size_t) UserSettings::maxFileBytes);

    if (! bytes)
        return std::nullopt;

    return readContents (static_cast<const char*> (bytes->getData()), bytes->getSize());
}

// Writes the contents unless the text would be more than the reader takes or read back differently.
bool writeContents (const Contents& contents, const juce::File& file)
{
    juce::XmlElement root (rootTag);

    for (const auto& [name, value] : contents.rootAttributes)
        root.setAttribute (name, value);

    auto* version = root.createNewChildElement (entryTag);
    version->setAttribute (nameAttribute, versionKey);
    version->setAttribute (valueAttribute, FormatVersion::current (steps));

    for (const auto& item : contents.items)
    {
        if (item.kept != nullptr)
        {
            root.addChildElement (new juce::XmlElement (*item.kept));
            continue;
        }

        auto* child = root.createNewChildElement (entryTag);
        child->setAttribute (nameAttribute, item.key);
        child->setAttribute (valueAttribute, item.value);
    }

    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());

    if ((juce::int64) text.getDataSize() > UserSettings::maxFileBytes)
        return false;

    const auto again = readContents (static_cast<const char*> (text.getData()), text.getDataSize());

    if (! again || again->taken() != contents.taken() || again->numKept() != contents.numKept())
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

    // For a preset folder X/Presets this gives X/Brelvanix.settings, outside the folder itself.
    return presetFolder.getSiblingFile ("Brelvanix.settings");
}

bool UserSettings::isValidKey (const juce::String& key)
{
    if (key.isEmpty() || key.length() > maxKeyLength)
        return false;

    auto first = true;

    // The flag drops after the first character, so "a2" passes while "2a", ".a" and "-a" fail.
    for (auto p = key.getCharPointer(); ! p.isEmpty(); ++p, first = false)
        if (! isKeyCharacter (*p, first))
            return false;

    return true;
}

bool UserSettings::isValidValue (const juce::String& value)
{
    if (value.length() > maxValueLength)
        return false;

    // Refuses 0x00 to 0x1f and 0x7f to 0x9f, which includes tabs and line breaks. An empty value
    // passes.
    for (auto p = value.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || (*p >= 0x7f && *p < 0xa0))
            return false;

    return true;
}

std::optional<juce::String> UserSettings::get (const juce::String& key) const
{
    if (const auto contents = readContents (file))
        if (const auto* item = contents->find (key))
            return item->value;

    return std::nullopt;
}

bool UserSettings::set (const juce::String& key, const juce::String& value) const
{
    if (file == juce::File() || ! isValidKey (key) || ! isValidValue (value) || key == versionKey)
        return false;

    const std::lock_guard<std::mutex> lock (changeLock());

    // A file this build cannot read at all starts again empty, its bytes kept beside it.
    auto read = readContents (file);
    if (! read && ! keepUnreadFileBeside (file, unreadBytesKept))
        return false;
    auto contents = read.value_or (Contents {});
    const auto keptBefore = contents.numKept();
    contents.forgetKeptUnder (key);

    for (auto& item : contents.items)
    {
        if (item.kept == nullptr && item.key == key)
        {
            if (item.value == value && contents.numKept() == keptBefore && file.existsAsFile())
                return true;

            item.value = value;
            return writeContents (contents, file);
        }
    }

    if ((int) contents.items.size() >= maxEntries)
        return false;

    contents.items.push_back ({ key, value, nullptr });
    return writeContents (contents, file);
}

bool UserSettings::remove (const juce::String& key) const
{
    if (file == juce::File())
        return false;

    const std::lock_guard<std::mutex> lock (changeLock());
    auto contents = readContents (file);

    if (! contents)
        return true;

    const auto before = contents->items.size();
    contents->forgetKeptUnder (key);
    contents->items.erase (std::remove_if (contents->items.begin(), contents->items.end(),
                                           [&key] (const auto& item) { return item.kept == nullptr && item.key == key; }),
                           contents->items.end());

    return contents->items.size() == before || writeContents (*contents, file);
}
} // namespace brelvanix
