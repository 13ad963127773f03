/*
 * Checks what safe_xml accepts and refuses through its three ways in: text, a framed state block
 * and a file. Small builders make documents of a chosen depth, element count or attribute count,
 * so that each limit is tried from both sides. Refused text is one parameterised list, tried both
 * bare and framed, and a null result means refusal. Accepted input is compared with trees built by
 * JUCE, so the reader must agree with JUCE's writer.
 */
#include "io/SafeXml.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <string>

namespace
{
// The size is passed along, so the end of the text does not rest on a zero byte.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return safe_xml::parseText (text.data(), text.size());
}

// The frame juce::AudioProcessor::copyXmlToBinary writes: magic, length word, text, zero byte.
std::string frame (const std::string& text, juce::uint32 lengthWord)
{
    // The header is two 32-bit words, stored little-endian on any host. The length word is a
    // separate argument so that tests can make it disagree with the text.
    std::string block (8, '\0');
    const juce::uint32 words[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                   juce::ByteOrder::swapIfBigEndian (lengthWord) };
    std::memcpy (block.data(), words, 8);
    return block + text + '\0';
}

// The matching length counts the text only, not the zero byte that follows it.
std::string frame (const std::string& text) { return frame (text, (juce::uint32) text.size()); }

// The root counts towards the depth: nested (2) is "<e><e></e></e>".
std::string nested (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}
// The names a0, a1 and so on all differ; otherwise the duplicate check would refuse the document
// before any count was reached.
std::string attributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";
    return text;
}

std::string withAttributes (int count) { return "<a" + attributes (count) + "/>"; }

// The root (with one attribute) and its children, each with the given number of attributes.
std::string withChildren (int count, int attributesEach = 0)
{
    // The result holds count + 1 elements and count * attributesEach + 1 attributes, which the
    // limit tests rely on.
    std::string text = "<a r=\"\">";
    for (int i = 0; i < count; ++i)
        text += "<b" + attributes (attributesEach) + "/>";
    return text + "</a>";
}
} // namespace

struct RefusedText
{
    // This becomes part of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* label;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedText. Printing the label keeps invalid bytes and very long documents out of the test
// output.
void PrintTo (const RefusedText& c, std::ostream* os) { *os << c.label; }

class SafeXmlRefusalTest : public ::testing::TestWithParam<RefusedText>
{
};

TEST_P (SafeXmlRefusalTest, GivesNothing)
{
    EXPECT_EQ (parse (GetParam().text), nullptr);
    // The frame itself is well formed, so a refusal here comes from the text. Both temporaries
    // live until the end of the full expression, which keeps the pointer valid during the call.
    EXPECT_EQ (safe_xml::readStateBlock (frame (GetParam().text).data(), (int) frame (GetParam().text).size()), nullptr);
}

// Each text is meant to break one rule. In the byte cases, C0 AF spells "/" in two bytes, ED A0 80
// is the surrogate D800, F4 90 80 80 is 110000, one past the last code point, and E2 82 lacks its
// third byte. In binary attributes the number before the point is the byte count: four characters
// of six bits hold 3 bytes, so "3.AAAA" is valid and only the repeated name v is at fault, while
// 2000000000 claims far more than the text holds. tooManyElements goes one over because the root
// counts too.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    SafeXmlRefusalTest,
    ::testing::Values (
        RefusedText { "empty", "" },
        RefusedText { "notXml", "cutoff=100" },
        RefusedText { "unclosed", "<Brelvanix><PARAM id=\"cutoff\"/>" },
        RefusedText { "mismatchedClose", "<Brelvcnix factoryVersion=\"4\"></Brelvanix>" },
        RefusedText { "twoRoots", "<a/><b/>" },
        // One document and nothing else: no text, character data or document type beside the root.
        RefusedText { "controlByteBeforeRoot", "\x01<a/>" },
        RefusedText { "controlByteAfterRoot", "<a/>\x01" },
        RefusedText { "textBeforeRoot", "leading<a/>" },
        RefusedText { "textAfterRoot", "<a/>trailing" },
        RefusedText { "characterDataBeforeRoot", "<![CDATA[x]]><a/>" },
        RefusedText { "documentType", "<!DOCTYPE a><a/>" },
        RefusedText { "declarationAfterRoot", "<a/><?xml version=\"1.0\"?>" },
        RefusedText { "invalidLeadByte", "<a>\xff" },
        RefusedText { "invalidByteInAttribute", "<a b=\"\xff\"/>" },
        RefusedText { "overlongSlash", "<a b=\"\xc0\xaf\"/>" },
        RefusedText { "encodedSurrogate", "<a b=\"\xed\xa0\x80\"/>" },
        RefusedText { "beyondUnicode", "<a b=\"\xf4\x90\x80\x80\"/>" },
        RefusedText { "cutSequence", "<a b=\"\xe2\x82\"/>" },
        RefusedText { "surrogateReference", "<a b=\"&#xD800;\"/>" },
        RefusedText { "duplicateAttribute",
                      "<Brelvanix><PARAM id=\"distTone\" value=\"0.55\" value=\"0.9\"/></Brelvanix>" },
        RefusedText { "duplicateThroughBase64Prefix", "<a v=\"1\" base64:v=\"3.AAAA\"/>" },
        RefusedText { "binaryWithNegativeSize", "<a base64:v=\"-1.AAAA\"/>" },
        RefusedText { "binaryBeyondItsText", "<a base64:v=\"2000000000.AAAA\"/>" },
        RefusedText { "binaryWithoutSize", "<a base64:v=\"AAAA\"/>" },
        RefusedText { "tooDeep", nested (safe_xml::maxDepth + 1) },
        RefusedText { "tooManyAttributesOnOneElement", withAttributes (safe_xml::maxAttributesPerElement + 1) },
        RefusedText { "tooManyElements", withChildren (safe_xml::maxElements) },
        // With the root's own attribute, one more than the limit.
        RefusedText { "tooManyAttributes",
                      withChildren (safe_xml::maxAttributes / safe_xml::maxAttributesPerElement,
                                    safe_xml::maxAttributesPerElement) }),
    [] (const auto& testCase) { return std::string (testCase.param.label); });

TEST (SafeXml, TextInsideTheRootIsDropped)
{
    // JUCE's own parser never returns on the first.
    for (const auto* text : { "<Brelvanix><?p?>x<PARAM id=\"cutoff\" value=\"640\"/></Brelvanix>",
                              "<Brelvanix>leading<PARAM id=\"cutoff\" value=\"640\"/>inside</Brelvanix>",
                              "<Brelvanix><![CDATA[x]]><!-- c --><PARAM id=\"cutoff\" value=\"640\"/></Brelvanix>",
                              // Beside the root: whitespace, comments and processing instructions.
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<!-- c -->\t<?p x?>\r\n"
                              "<Brelvanix><PARAM id=\"cutoff\" value=\"640\"/></Brelvanix>\n<!-- c --> <?q?>\n" })
    {
        const auto xml = parse (text);
        ASSERT_NE (xml, nullptr) << text;
        // JUCE keeps text as child elements of its own, so a count of one shows that it is gone
        // and that child 0 is the PARAM.
        EXPECT_EQ (xml->getNumChildElements(), 1) << text;
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "640") << text;
    }
}

TEST (SafeXml, ReadsWhatJuceWritesExactly)
{
    juce::XmlElement root ("Brelvanix");
    // Control characters too, which the writer puts out as character references that XML 1.0
    // does not allow (a strict parser would refuse the file).
    root.setAttribute ("presetName", juce::String::fromUTF8 ("Bass/Grüße & \"quotes\" <tag>\ttab\r\nline")
                                         + juce::String::charToString (1));
    root.setAttribute ("factoryVersion", 4);
    for (int i = 0; i < 3; ++i)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", "p" + juce::String (i));
        child->setAttribute ("value", 0.1 * i);
    }

    // A preset file (declaration, blank line, lines wrapped, CR LF) and a state block.
    const auto fileText = root.toString().toStdString();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);

    // The third text begins with a UTF-8 byte order mark, which must be skipped. The loop takes
    // references because an initializer list's unique_ptrs cannot be copied.
    for (const auto& xml : { parse (fileText), safe_xml::readStateBlock (block.getData(), (int) block.getSize()),
                             parse ("\xef\xbb\xbf" + fileText) })
    {
        ASSERT_NE (xml, nullptr);
        // With false, the order of the attributes has to match as well.
        EXPECT_TRUE (xml->isEquivalentTo (&root, false));
    }
}

TEST (SafeXml, BinaryPropertiesAsTheValueTreeWritesThemAreRead)
{
    // Nothing the instrument writes is binary, and an empty block is refused (see SafeXml.cpp).
    EXPECT_EQ (parse ("<Brelvanix base64:blob=\"0.\"/>"), nullptr);

    // The encoding packs six bits into a character, so short sizes try each remainder: 3 bytes
    // fill four characters exactly, while 1 byte needs two and leaves four bits over.
    for (int size : { 1, 2, 3, 4, 5, 100 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random (7).fillBitsRandomly (bytes.getData(), (size_t) size);
        juce::ValueTree tree ("Brelvanix");
        tree.setProperty ("blob", bytes, nullptr);

        const auto xml = parse (tree.createXml()->toString().toStdString());
        ASSERT_NE (xml, nullptr) << size;
        // Going back through ValueTree shows that the bytes themselves survived, not just the
        // attribute's text.
        EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (tree)) << size;
    }
}

TEST (SafeXml, StateBlockFramingFollowsJuce)
{
    const std::string text = "<Brelvanix presetName=\"A\"/>";
    const auto good = frame (text);
    ASSERT_NE (safe_xml::readStateBlock (good.data(), (int) good.size()), nullptr);
    // And JUCE reads the same frame, so older builds read what this one is handed and vice versa.
    ASSERT_NE (juce::AudioProcessor::getXmlFromBinary (good.data(), (int) good.size()), nullptr);

    // A length beyond the data uses the bytes present; text ends at its zero byte.
    const auto longWord = frame (text, 0x7fffffffu);
    EXPECT_NE (safe_xml::readStateBlock (longWord.data(), (int) longWord.size()), nullptr);
    // This length word covers the tail too, so only the zero byte keeps "garbage" out of the
    // document.
    const auto withTail = frame (text + std::string (1, '\0') + "garbage");
    EXPECT_NE (safe_xml::readStateBlock (withTail.data(), (int) withTail.size()), nullptr);

    auto wrongMagic = good;
    // One flipped bit in the magic, with length and text untouched, must be enough for a refusal.
    wrongMagic[0] ^= 1;
    EXPECT_EQ (safe_xml::readStateBlock (wrongMagic.data(), (int) wrongMagic.size()), nullptr);
    // The length word does not change the size of a frame, so good.size() is right for this block
    // and those below.
    EXPECT_EQ (safe_xml::readStateBlock (frame (text, 0).data(), (int) good.size()), nullptr);
    // The top bit makes the length negative as a signed number; it must be refused, not cut down
    // to the bytes present as 0x7fffffff is.
    EXPECT_EQ (safe_xml::readStateBlock (frame (text, 0x80000000u | (juce::uint32) text.size()).data(), (int) good.size()), nullptr);
    // Eight bytes are the header alone, with no text behind it.
    EXPECT_EQ (safe_xml::readStateBlock (good.data(), 8), nullptr);
    EXPECT_EQ (safe_xml::readStateBlock (nullptr, 100), nullptr);
    // A length word cut short of the text leaves an unclosed element.
    EXPECT_EQ (safe_xml::readStateBlock (frame (text, 10).data(), (int) good.size()), nullptr);
}

TEST (SafeXml, SizesBeyondTheCapAreRefused)
{
    // Well-formed documents of just over the cap: padded with whitespace inside the root tag.
    const auto atCap = "<a" + std::string (safe_xml::maxDocumentBytes - 4, ' ') + "/>";
    // The tag's own characters, "<a" and "/>", are the four bytes taken off the padding. The
    // document below takes off three and so is one byte over.
    ASSERT_EQ (atCap.size(), safe_xml::maxDocumentBytes);
    EXPECT_NE (parse (atCap), nullptr);

    const auto overCap = "<a" + std::string (safe_xml::maxDocumentBytes - 3, ' ') + "/>";
    EXPECT_EQ (parse (overCap), nullptr);
    const auto block = frame (overCap);
    EXPECT_EQ (safe_xml::readStateBlock (block.data(), (int) block.size()), nullptr);

    // Each ">" in an attribute is written back as "&gt;": refused once that would pass half the cap.
    const auto expanding = [] (size_t n) { return "<a v=\"" + std::string (n, '>') + "\"/>"; };
    // At four bytes for each ">", a tenth of the cap grows to 0.4 of it and passes, while a
    // seventh grows to about 0.57 and is refused, although the input is far below the cap.
    EXPECT_NE (parse (expanding (safe_xml::maxDocumentBytes / 10)), nullptr);
    EXPECT_EQ (parse (expanding (safe_xml::maxDocumentBytes / 7)), nullptr);

    // createTempFile only picks an unused name; the folder exists once createDirectory has run.
    const auto folder = juce::File::createTempFile ("safexml");
    ASSERT_TRUE (folder.createDirectory());
    const auto small = folder.getChildFile ("small.bxpreset"), large = folder.getChildFile ("large.bxpreset");
    ASSERT_TRUE (small.replaceWithData (atCap.data(), atCap.size()));
    ASSERT_TRUE (large.replaceWithData (overCap.data(), overCap.size()));
    EXPECT_NE (safe_xml::readFile (small), nullptr);
    EXPECT_EQ (safe_xml::readFile (large), nullptr);
    // A folder or a missing file gives null just as refused content does, so callers have one
    // failure to handle.
    EXPECT_EQ (safe_xml::readFile (folder), nullptr);
    EXPECT_EQ (safe_xml::readFile (folder.getChildFile ("missing.bxpreset")), nullptr);
    folder.deleteRecursively();
}

TEST (SafeXml, CountsUpToTheLimitsAreRead)
{
    EXPECT_NE (parse (nested (safe_xml::maxDepth)), nullptr);
    EXPECT_NE (parse (withAttributes (safe_xml::maxAttributesPerElement)), nullptr);
    // The root is an element too, so this makes exactly maxElements.
    EXPECT_NE (parse (withChildren (safe_xml::maxElements - 1)), nullptr);
    // One child fewer than in the refused case leaves room for the root's own attribute within
    // maxAttributes.
    EXPECT_NE (parse (withChildren (safe_xml::maxAttributes / safe_xml::maxAttributesPerElement - 1,
                                    safe_xml::maxAttributesPerElement)),
               nullptr);
}

TEST (SafeXml, Utf8Validation)
{
    // F4 8F BF BF is 10FFFF, the last code point. C1 BF, E0 9F BF and F0 8F BF BF spell values
    // that fit a shorter sequence, and ED BF BF is a surrogate. 80 is a continuation byte without
    // a lead, C3 a lead without its continuation, and in E2 28 A1 the middle byte is no
    // continuation.
    const struct { const char* text; bool valid; } cases[] = {
        { "plain", true },   { "\xc3\xa9", true },     { "\xe2\x82\xac", true }, { "\xf0\x9f\x8e\xb9", true },
        { "\xf4\x8f\xbf\xbf", true },                  { "\xff", false },        { "\xc1\xbf", false },
        { "\xe0\x9f\xbf", false },                     { "\xf0\x8f\xbf\xbf", false }, { "\xed\xbf\xbf", false },
        { "\x80", false },   { "\xc3", false },        { "\xe2\x28\xa1", false },
    };

    // No case contains a zero byte, so strlen gives the full length.
    for (const auto& c : cases)
        EXPECT_EQ (safe_xml::isValidUtf8 (c.text, std::strlen (c.text)), c.valid) << c.text;
}
