#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// Reading XML that comes from outside: preset files, factory files found on disk and the host's state
// blocks. JUCE's own XML parser can loop forever or read past its buffer on damaged text, so such
// bytes go through pugixml instead, and the juce::XmlElement the rest of the instrument works with is
// built from its result. Every function gives nullptr for anything it refuses, and a refusal reads
// no more than maxDocumentBytes.
//
// Refused: more than maxDocumentBytes of text, or a document that juce::XmlElement would write back
// as more than half of that (so that whatever the instrument saves from it reads again); text that
// is not UTF-8 (a UTF-8 byte-order mark is
// skipped); text that is not one well-formed document with a single root element; anything but
// whitespace, comments and processing instructions (the declaration among them) before or after
// the root element; an element
// with two attributes of the same name (a "base64:" prefix does not make a name different, since the
// value tree drops it); nesting deeper than maxDepth, more than maxElements elements, more than
// maxAttributes attributes or more than maxAttributesPerElement on one element (the framework's
// trees and XML elements search their lists on every addition, so writing such a tree back costs
// the square of these counts); names that juce::XmlElement would not write;
// a "base64:" attribute (a binary property of a value tree) whose announced size its text cannot
// fill.
// Text between elements, comments and processing instructions inside the root are dropped: a value tree has no
// place for them. The text ends at its first zero byte, as JUCE's reading of the same bytes does.
namespace safe_xml
{
constexpr size_t maxDocumentBytes = 4 * 1024 * 1024;
constexpr int maxDepth = 32;
constexpr int maxElements = 4096;
constexpr int maxAttributes = 16384;
constexpr int maxAttributesPerElement = 256;

std::unique_ptr<juce::XmlElement> parseText (const char* text, size_t numBytes);

// The whole file when it is a regular file (not a pipe or a device, which could block the reader for
// ever) of at most maxBytes; nothing otherwise, and a longer file is not read.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes);

// Reads at most maxDocumentBytes of the file; a longer file is refused without reading it whole.
std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

// JUCE's binary XML frame, as juce::AudioProcessor::copyXmlToBinary writes it: the magic number
// 0x21324356, a little-endian signed length L > 0, then L bytes of UTF-8 text (of which only those
// present in the block are used) and a zero byte.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

// True when the text is binary data as juce::MemoryBlock::toBase64Encoding writes it (a size in
// bytes, a dot, then six bits per character) with a size above 0 that the characters after the dot
// can fill: JUCE's decoder allocates whatever size the text announces before it decodes anything.
bool isUsableBinaryEncoding (std::string_view text);

// True when the bytes are well-formed UTF-8: no overlong forms, surrogates or code points beyond
// U+10FFFF.
bool isValidUtf8 (const char* text, size_t numBytes) noexcept;
} // namespace safe_xml
