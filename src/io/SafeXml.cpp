#include "io/SafeXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace safe_xml
{
namespace
{
constexpr juce::uint32 stateBlockMagic = 0x21324356;

juce::String fromValidUtf8 (const char* text)
{
    return juce::String::fromUTF8 (text, (int) std::strlen (text));
}

bool isUsableText (const char* text)
{
    return isValidUtf8 (text, std::strlen (text));
}

bool isUsableName (const char* name)
{
    return isUsableText (name) && juce::XmlElement::isValidXmlName (fromValidUtf8 (name));
}

constexpr std::string_view base64Prefix ("base64:");

bool isBinaryAttribute (std::string_view attributeName)
{
    return attributeName.substr (0, base64Prefix.size()) == base64Prefix;
}

// The value tree keeps a "base64:" attribute under the name without the prefix, so both spellings
// count as the same name.
std::string_view propertyNameOf (std::string_view attributeName)
{
    return isBinaryAttribute (attributeName) ? attributeName.substr (base64Prefix.size()) : attributeName;
}

class Converter
{
public:
    std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& node, int depth)
    {
        if (depth > maxDepth || ++elementCount > maxElements || ! isUsableName (node.name()))
            return {};

        auto element = std::make_unique<juce::XmlElement> (fromValidUtf8 (node.name()));

        std::unordered_set<std::string_view> names;
        int attributeCount = 0;

        for (auto attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        {
            if (++attributeCount > maxAttributesPerElement || ++totalAttributeCount > maxAttributes
                || ! isUsableName (attribute.name())
                || ! isUsableText (attribute.value())
                || (isBinaryAttribute (attribute.name()) && ! isUsableBinaryEncoding (attribute.value()))
                || ! names.insert (propertyNameOf (attribute.name())).second)
                return {};

            element->setAttribute (juce::Identifier (fromValidUtf8 (attribute.name())), fromValidUtf8 (attribute.value()));
        }

        // Built from the last child backwards: prepending is immediate, while appending walks the
        // whole list of children each time.
        for (auto child = node.last_child(); child; child = child.previous_sibling())
        {
            if (child.type() != pugi::node_element)
                continue;

            auto converted = convert (child, depth + 1);

            if (converted == nullptr)
                return {};

            element->prependChildElement (converted.release());
        }

        return element;
    }

private:
    int elementCount = 0, totalAttributeCount = 0;
};
} // namespace

// A "base64:" attribute holds a binary property the same way; an empty one is refused too: the
// value tree compares empty blocks through a null pointer.
bool isUsableBinaryEncoding (std::string_view value)
{
    const auto dot = value.find ('.');

    if (dot == std::string_view::npos || dot == 0 || dot > 9)
        return false;

    size_t size = 0;

    for (const auto c : value.substr (0, dot))
    {
        if (c < '0' || c > '9')
            return false;

        size = size * 10 + (size_t) (c - '0');
    }

    return size > 0 && size <= (value.size() - dot - 1) * 6 / 8;
}

bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                                   return false;

        if (end - p < extra)
            return false;

        for (int i = 0; i < extra; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes > maxDocumentBytes)
        return {};

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (numBytes >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    if (! isValidUtf8 (text, numBytes))
        return {};

    pugi::xml_document document;

    // Escapes are decoded; whitespace and line ends in attributes stay as written, as JUCE reads them.
    // Parsed as a fragment, so that text outside the root element is kept and can be refused
    // (a document's parse drops it unseen); comments, processing instructions and the declaration
    // are kept so that they can be told apart from it.
    constexpr auto options = pugi::parse_escapes | pugi::parse_fragment | pugi::parse_comments | pugi::parse_pi
                           | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_cdata;

    if (! document.load_buffer (text, numBytes, options, pugi::encoding_utf8))
        return {};

    pugi::xml_node root;

    for (auto node = document.first_child(); node; node = node.next_sibling())
    {
        const auto type = node.type();

        if (type == pugi::node_comment || type == pugi::node_pi
            || (type == pugi::node_declaration && node == document.first_child()))
            continue;

        // Text, character data, a document type or a late declaration beside the root, or a second root.
        if (type != pugi::node_element || root)
            return {};

        root = node;
    }

    if (! root)
        return {};

    auto element = Converter().convert (root, 1);

    // Whatever is taken must be readable again once the instrument has written it back: the writer
    // escapes some characters into several bytes, lays the text out over lines, and the instrument
    // adds attributes and elements of its own.
    if (element != nullptr && element->toString().getNumBytesAsUTF8() > maxDocumentBytes / 2)
        return {};

    return element;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes)
{
   #if ! JUCE_WINDOWS
    // Opening a named pipe or a device would wait for a writer, possibly for ever.
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;
   #endif

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() < 0 || in.getTotalLength() > (juce::int64) maxBytes)
        return std::nullopt;

    // The length was checked before reading, but the file may grow in the meantime.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);

    if (bytes.getSize() > maxBytes)
        return std::nullopt;

    return bytes;
}

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
{
    const auto bytes = readRegularFile (file, maxDocumentBytes);

    if (! bytes)
        return {};

    return parseText (static_cast<const char*> (bytes->getData()), bytes->getSize());
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {};

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto available = std::min ((size_t) length, (size_t) sizeInBytes - 8);
    return parseText (bytes + 8, available);
}
} // namespace safe_xml
