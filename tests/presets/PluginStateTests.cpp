/*
 * Checks that the plugin's state survives being written to a block of bytes and read back, and
 * that a block which does not qualify changes nothing. The tests get a block from writePluginState
 * or frame XML text by hand, give it to readPluginState, and compare parameter values, the preset
 * name and the XML that is written next. Two kinds of damage are kept apart: a broken block is
 * refused whole, while a single bad entry costs just that entry. The parameterised suite covers
 * the refusals, and the last test shows that its starting block does load.
 */
#include "PresetTestSupport.h"

#include "params/ParameterIDs.h"
#include "presets/FactoryPresets.h"
#include "presets/PluginState.h"
#include "presets/SequencerState.h"
#include "sequencer/PatternText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

using presets_test::FreshHomeTest;
using presets_test::TestProcessor;

namespace
{
juce::MemoryBlock stateOf (TestProcessor& p)
{
    juce::MemoryBlock block;
    writePluginState (p.apvts, p.presets, block);
    return block;
}

// JUCE gives a null pointer when the magic, the length or the XML does not hold, so the tests
// assert the result before they look into it.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Frames XML text the way a host block is laid out: magic, length word, text, zero byte.
juce::MemoryBlock frame (const juce::String& text, std::optional<juce::uint32> lengthWord = {})
{
    const auto utf8 = text.toStdString();
    juce::MemoryOutputStream out;
    // writeInt stores the low byte first, so 0x21324356 lies in memory as 56 43 32 21, the
    // characters "VC2!".
    out.writeInt (0x21324356);
    // The word counts the text's UTF-8 bytes without the closing zero byte: 60 bytes of text give
    // a word of 60 and a block of 69. A caller's own word lets a test claim more than it supplies.
    out.writeInt ((int) lengthWord.value_or ((juce::uint32) utf8.size()));
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::vector<float> allValues (TestProcessor& p)
{
    std::vector<float> values;
    for (auto* id : ParamIDs::all)
        values.push_back (p.plain (id));
    return values;
}

// Plain values pass through the parameters' normalised form on the way in, which a skewed or
// logarithmic range cannot invert bit for bit; a few parts in a million is the most it costs.
void expectSameSetting (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A failure here leaves this helper, not the calling test. Equal sizes must hold before the
    // loop indexes both vectors.
    ASSERT_EQ (actual.size(), expected.size());
    // The tolerance grows with the value but has a floor at 1: an expected 5000 may be off by 0.1,
    // an expected 0.4 by 0.00002.
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 2.0e-5f * std::max (1.0f, std::abs (expected[i]))) << ParamIDs::all[i];
}
} // namespace

class PluginStateTest : public FreshHomeTest
{
};

TEST_F (PluginStateTest, BlockIsFramedXmlOfTheTreeWithTheName)
{
    TestProcessor p;
    const auto block = stateOf (p);

    // Nine bytes are the frame around an empty text, 4 + 4 + 1. The fixed offsets read below must
    // lie inside the block.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), (size_t) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brelvanix"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Init");
    EXPECT_EQ (xml->getNumChildElements(), ParamIDs::count);
    EXPECT_FALSE (p.apvts.state.hasProperty ("presetName")) << "the name goes onto the copy only";
}

TEST_F (PluginStateTest, RoundTripOfEveryParameterAndTheName)
{
    TestProcessor source;
    // Normalised values run 1/9, 2/9 up to 7/9 and start over with the eighth parameter.
    // Neighbours differ, so a value that lands on the wrong parameter shows, and neither end of a
    // range is used.
    int i = 0;
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost ((float) (i++ % 7 + 1) / 9.0f);
    source.presets.setCurrentPresetName ("Leads/Night/Acid 1");
    const auto expected = allValues (source);

    // Changed parameters really differ from the target's defaults, so the test can fail.
    TestProcessor target;
    EXPECT_NE (allValues (target), expected);

    const auto block = stateOf (source);
    ASSERT_TRUE (readPluginState (target.apvts, target.presets, block.getData(), (int) block.getSize()));
    expectSameSetting (allValues (target), expected);
    EXPECT_EQ (target.presets.getCurrentPresetName(), "Leads/Night/Acid 1");

    // Written again and restored once more, the setting and the name are still the same.
    TestProcessor third;
    const auto again = stateOf (target);
    ASSERT_TRUE (readPluginState (third.apvts, third.presets, again.getData(), (int) again.getSize()));
    expectSameSetting (allValues (third), expected);
    EXPECT_EQ (third.presets.getCurrentPresetName(), "Leads/Night/Acid 1");
}

TEST_F (PluginStateTest, UnknownElementsAndAttributesAreWrittenAgain)
{
    TestProcessor source;
    auto xml = xmlOf (stateOf (source));
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("futureFlag", "yes");
    xml->createNewChildElement ("Extra")->setAttribute ("depth", "3");
    xml->getChildByAttribute ("id", "cutoff")->setAttribute ("note", "kept");
    // This element has the tag of a parameter and an ID that matches none, so it is unknown by its
    // ID alone, where Extra is unknown by its tag.
    auto* stranger = xml->createNewChildElement ("PARAM");
    stranger->setAttribute ("id", "notAParameter");
    stranger->setAttribute ("value", 5);

    TestProcessor target;
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    ASSERT_TRUE (readPluginState (target.apvts, target.presets, block.getData(), (int) block.getSize()));

    const auto written = xmlOf (stateOf (target));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("futureFlag"), "yes");
    ASSERT_NE (written->getChildByName ("Extra"), nullptr);
    EXPECT_EQ (written->getChildByName ("Extra")->getStringAttribute ("depth"), "3");
    EXPECT_EQ (written->getChildByAttribute ("id", "cutoff")->getStringAttribute ("note"), "kept");
    ASSERT_NE (written->getChildByAttribute ("id", "notAParameter"), nullptr);
    EXPECT_EQ (written->getChildByAttribute ("id", "notAParameter")->getIntAttribute ("value"), 5);
}

TEST_F (PluginStateTest, UpperCaseRootIsAcceptedAndMissingNameMeansInit)
{
    TestProcessor p;
    // A fresh processor is already called "Init", so without another name the last check would
    // pass even if the reader left the name alone.
    p.presets.setCurrentPresetName ("Before");

    const auto block = frame ("<BRELVANIX><PARAM id=\"cutoff\" value=\"640\"/></BRELVANIX>");
    ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize()));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 640.0f, 0.01f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Init");
}

// A state and a preset differ here: a parameter the block leaves out keeps its live value, while
// loading a preset file sets it to its default. An element that is present but has no value gives
// the default in both.
TEST_F (PluginStateTest, MissingElementKeepsItsValueAndElementWithoutValueGivesTheDefault)
{
    TestProcessor p;
    p.setPlain (ParamIDs::delayMix, 0.4f);
    p.setPlain (ParamIDs::distMix, 0.25f);
    p.setPlain (ParamIDs::resonance, 0.1f);

    const auto block = frame ("<Brelvanix presetName=\"Bass/X\"><PARAM id=\"distMix\"/>"
                              "<PARAM id=\"resonance\" value=\"0.9\"/></Brelvanix>");
    ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize()));

    EXPECT_FLOAT_EQ (p.plain (ParamIDs::delayMix), 0.4f);
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::distMix), p.plainDefault (ParamIDs::distMix));
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::resonance), 0.9f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Bass/X");

    // The kept value is carried into the next block.
    const auto written = xmlOf (stateOf (p));
    ASSERT_NE (written, nullptr);
    EXPECT_NEAR (written->getChildByAttribute ("id", "delayMix")->getDoubleAttribute ("value"), 0.4, 1e-6);
}

// The word claims 2147483647 bytes, the largest count still positive as a signed int, and the
// reader takes what is there. The text is complete, which sets this apart from the cutShort case,
// where an overlong word goes with XML that breaks off.
TEST_F (PluginStateTest, LengthBeyondTheDataUsesTheBytesPresent)
{
    TestProcessor p;
    const auto block = frame ("<Brelvanix presetName=\"Long\"><PARAM id=\"cutoff\" value=\"3000\"/></Brelvanix>",
                              0x7fffffffu);
    ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize()));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 3000.0f, 0.1f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Long");
}

TEST_F (PluginStateTest, FactoryPresetNameAndVersionTravelWithTheState)
{
    TestProcessor p;
    // The bank has to be installed first because loadPreset reads the file the install writes.
    // That file's root carries factoryVersion, and loading brings it into the state.
    p.presets.installFactoryPresets (getFactoryPresets());
    ASSERT_TRUE (p.presets.loadPreset ("Factory/Bass/Sine Sub Acid"));

    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Factory/Bass/Sine Sub Acid");
    EXPECT_EQ (xml->getStringAttribute ("factoryVersion"), juce::String (PresetManager::factoryVersion));
}

//==============================================================================
enum class BadBlock
{
    prefix0, prefix1, prefix4, prefix7, prefix8, wrongMagic, zeroLength, topBitLength,
    cutShort, randomBytes, otherPlugin, notXml, nullData,
    duplicateAttribute, invalidUtf8, oversized, twoSequencers
};

void PrintTo (BadBlock b, std::ostream* os) { *os << "case " << (int) b; }

class PluginStateBadBlockTest : public PluginStateTest, public ::testing::WithParamInterface<BadBlock>
{
protected:
    // Wherever a kind still carries a readable setting, it differs from the cutoff of 250 and the
    // name "Mine" of the processor under test, so anything that slipped through would be seen
    // there.
    juce::MemoryBlock makeBlock (BadBlock kind)
    {
        TestProcessor other;
        other.setPlain (ParamIDs::cutoff, 5000.0f);
        other.presets.setCurrentPresetName ("Intruder");
        const auto good = stateOf (other);
        auto prefix = [&good] (size_t n) { return juce::MemoryBlock (good.getData(), n); };

        switch (kind)
        {
            // The cuts fall at the borders of the frame: nothing at all, inside the magic, after
            // it, inside the length word, and after the header but before the text.
            case BadBlock::prefix0: return prefix (0);
            case BadBlock::prefix1: return prefix (1);
            case BadBlock::prefix4: return prefix (4);
            case BadBlock::prefix7: return prefix (7);
            case BadBlock::prefix8: return prefix (8);
            case BadBlock::wrongMagic:
            {
                auto b = good;
                static_cast<char*> (b.getData())[0] ^= 0x01;
                return b;
            }
            case BadBlock::zeroLength:
            case BadBlock::topBitLength:
            {
                auto b = good;
                const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + 4);
                // The top bit makes the length negative as a signed int: 1000 (0x3E8) becomes
                // 0x800003E8. The true count stays in the low bits, so a reader that masked the
                // bit off would accept the block.
                const juce::uint32 word = kind == BadBlock::zeroLength ? 0u : (length | 0x80000000u);
                const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (word);
                std::memcpy (static_cast<char*> (b.getData()) + 4, &le, 4);
                return b;
            }
            case BadBlock::cutShort: return prefix (good.getSize() / 2); // length word now beyond the data
            case BadBlock::randomBytes:
            {
                juce::Random random (20240611);
                juce::MemoryBlock b (4096);
                random.fillBitsRandomly (b.getData(), b.getSize());
                return b;
            }
            case BadBlock::otherPlugin:
                return frame ("<OtherSynth presetName=\"Intruder\"><PARAM id=\"cutoff\" value=\"5000\"/></OtherSynth>");
            case BadBlock::notXml: return frame ("presetName=Intruder cutoff=5000");
            case BadBlock::nullData: return {};
            // XML forbids a repeated attribute in one element, so the whole text is malformed.
            // That is unlike a repeated element for one parameter, which is skipped alone in a
            // test further down.
            case BadBlock::duplicateAttribute:
                return frame ("<Brelvanix presetName=\"Intruder\"><PARAM id=\"cutoff\" value=\"5000\" value=\"900\"/></Brelvanix>");
            case BadBlock::twoSequencers:
                return frame ("<Brelvanix presetName=\"Intruder\"><PARAM id=\"cutoff\" value=\"5000\"/>"
                              "<SEQUENCER enabled=\"1\"/><SEQUENCER enabled=\"0\"/></Brelvanix>");
            case BadBlock::invalidUtf8:
            {
                // The good block with a byte of its preset name replaced by one that never occurs in UTF-8.
                auto b = good;
                auto* bytes = static_cast<char*> (b.getData());
                auto* name = std::search (bytes, bytes + b.getSize(), "Intruder", "Intruder" + 8);
                *name = (char) 0xff;
                return b;
            }
            case BadBlock::oversized:
            {
                // The good block's tree, padded inside the root tag to beyond what a state may hold.
                auto text = xmlOf (good)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
                text = text.replaceFirstOccurrenceOf ("<Brelvanix", "<Brelvanix" + juce::String::repeatedString (" ", 5 << 20));
                return frame (text);
            }
        }
        return {};
    }
};

TEST_P (PluginStateBadBlockTest, ChangesNothing)
{
    TestProcessor p;
    p.setPlain (ParamIDs::cutoff, 250.0f);
    p.presets.setCurrentPresetName ("Mine");
    const auto before = allValues (p);

    const auto block = makeBlock (GetParam());
    // The null pointer goes with a size of 100, because with a size of 0 the case would be no
    // different from prefix0.
    const void* data = GetParam() == BadBlock::nullData ? nullptr : block.getData();
    const int size = GetParam() == BadBlock::nullData ? 100 : (int) block.getSize();

    EXPECT_FALSE (readPluginState (p.apvts, p.presets, data, size));
    EXPECT_EQ (allValues (p), before);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Mine");
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          PluginStateBadBlockTest,
                          ::testing::Values (BadBlock::prefix0, BadBlock::prefix1, BadBlock::prefix4, BadBlock::prefix7,
                                             BadBlock::prefix8, BadBlock::wrongMagic, BadBlock::zeroLength,
                                             BadBlock::topBitLength, BadBlock::cutShort, BadBlock::randomBytes,
                                             BadBlock::otherPlugin, BadBlock::notXml, BadBlock::nullData,
                                             BadBlock::duplicateAttribute, BadBlock::invalidUtf8, BadBlock::oversized,
                                             BadBlock::twoSequencers));

// A damaged entry of a state of ours is skipped alone: that parameter keeps its value, every other
// one loads, and so does the name.
TEST_F (PluginStateTest, ADamagedParameterIsSkippedAloneAndTheRestLoads)
{
    // The 0.1 in a row is the value set before loading, so it means that the parameter kept it. In
    // the last row the first of the two elements counts, hence 0.3 and not 0.9.
    const std::vector<std::tuple<const char*, const char*, float>> cases {
        // what, the resonance element, the resonance it gives
        { "not a number", R"(<PARAM id="resonance" value="NaN"/>)", 0.1f },
        { "no number at all", R"(<PARAM id="resonance" value="0,7"/>)", 0.1f },
        { "beyond a double", R"(<PARAM id="resonance" value="1e99999999999"/>)", 0.1f },
        { "a second one for a parameter", R"(<PARAM id="resonance" value="0.3"/><PARAM id="resonance" value="0.9"/>)", 0.3f },
    };
    for (const auto& [what, element, resonance] : cases)
    {
        TestProcessor p;
        p.setPlain (ParamIDs::resonance, 0.1f);
        p.setPlain (ParamIDs::delayMix, 0.2f);
        // Good entries stand on both sides of the damaged one, so a reader that stopped at the
        // damage would miss delayMix.
        const auto block = frame (juce::String (R"(<Brelvanix presetName="Project"><PARAM id="cutoff" value="5000"/>)") + element
                                  + R"(<PARAM id="delayMix" value="0.625"/></Brelvanix>)");
        ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize())) << what;
        EXPECT_NEAR (p.plain (ParamIDs::cutoff), 5000.0f, 0.1f) << what;
        EXPECT_FLOAT_EQ (p.plain (ParamIDs::delayMix), 0.625f) << what;
        EXPECT_NEAR (p.plain (ParamIDs::resonance), resonance, 1.0e-6f) << what;
        EXPECT_EQ (p.presets.getCurrentPresetName(), "Project") << what;

        // The next block holds one element for it, with the value in force.
        const auto written = xmlOf (stateOf (p));
        ASSERT_NE (written, nullptr);
        // Counting matters for the repeated element: two came in, and the state must not pass both
        // on.
        int named = 0;
        for (const auto* child : written->getChildWithTagNameIterator ("PARAM"))
            named += child->getStringAttribute ("id") == "resonance" ? 1 : 0;
        EXPECT_EQ (named, 1) << what;
        EXPECT_NEAR (written->getChildByAttribute ("id", "resonance")->getDoubleAttribute ("value"), resonance, 1.0e-6) << what;
    }
}

// A newer build's sequencer element with a step and a rate this build cannot read: every parameter
// and the rest of the pattern load, and the next block writes the element back as it came.
TEST_F (PluginStateTest, ASequencerStepThisBuildCannotReadLoadsTheRestAndIsWrittenBack)
{
    TestProcessor p;
    const juce::String element = R"(<SEQUENCER enabled="1" steps="C D#a Xq _ G+s" length="5" rate="9" )"
                                 R"(swing="0.6" root="40" pitchBend="on"/>)";
    const auto block = frame (R"(<Brelvanix presetName="Newer"><PARAM id="cutoff" value="4321"/>)" + element
                              + R"(<PARAM id="delayMix" value="0.5"/></Brelvanix>)");
    ASSERT_TRUE (readPluginState (p.apvts, p.presets, block.getData(), (int) block.getSize()));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 4321.0f, 0.1f);
    EXPECT_FLOAT_EQ (p.plain (ParamIDs::delayMix), 0.5f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Newer");

    SequencerSettings read;
    ASSERT_TRUE (SequencerState::fromTree (p.apvts.copyState().getChildWithName (SequencerState::elementType), read));
    Pattern expected;
    // These are the same steps with "." in place of "Xq", so an unreadable step has to come out as
    // a rest. The rate is left as parse gives it, which is therefore what an unreadable rate must
    // become.
    ASSERT_TRUE (PatternText::parse ("C D#a . _ G+s", expected));
    expected.swing = 0.6f;
    expected.rootNote = 40;
    EXPECT_TRUE (read.enabled);
    EXPECT_EQ (read.pattern, expected);

    const auto written = xmlOf (stateOf (p));
    ASSERT_NE (written, nullptr);
    ASSERT_NE (written->getChildByName ("SEQUENCER"), nullptr);
    // With false the attributes must match in order too. "Xq", the rate and pitchBend are all
    // compared, so the element has to be kept as it was and not rebuilt from the pattern that was
    // understood.
    EXPECT_TRUE (written->getChildByName ("SEQUENCER")->isEquivalentTo (juce::parseXML (element).get(), false));
}

TEST_F (PluginStateTest, TheSameBlockStillLoadsAfterTheBadOnes)
{
    // Guards the table above: the good block it starts from is accepted.
    TestProcessor other, p;
    other.setPlain (ParamIDs::cutoff, 5000.0f);
    other.presets.setCurrentPresetName ("Intruder");
    const auto good = stateOf (other);
    ASSERT_TRUE (readPluginState (p.apvts, p.presets, good.getData(), (int) good.getSize()));
    EXPECT_NEAR (p.plain (ParamIDs::cutoff), 5000.0f, 0.1f);
    EXPECT_EQ (p.presets.getCurrentPresetName(), "Intruder");
}
