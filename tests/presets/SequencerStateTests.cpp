/*
 * Checks that SequencerState carries SequencerSettings through a ValueTree and its XML text
 * without loss, and that reading is all or nothing. toTree builds the element, throughXml sends it
 * through text so that its properties come back as strings, and fromTree reads it into a settings
 * object. Absent attributes take their defaults, while one malformed value refuses the element and
 * leaves the target as it was.
 */
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Builds varied but repeatable settings: seed 9 gives enabled off, running on, length 12, rate 1
// and swing 0.59. Lengths run from 3 to 32. The multiplication for the generator's seed may wrap
// modulo 2^32, which is well defined for unsigned values.
SequencerSettings someSettings (uint32_t seed)
{
    SequencerSettings s;
    s.enabled = seed % 2 == 0;
    s.running = seed % 3 == 0;
    s.generator.scale = static_cast<ScaleKind> (seed % numScaleKinds);
    s.generator.seed = seed * 2654435761u;
    s.generator.density = 0.61f;
    s.generator.accentProbability = 0.37f;
    s.generator.slideProbability = 0.2f;
    s.generator.octaveSpread = 0.1f;
    s.generator.length = 3 + static_cast<int32_t> (seed % 30);
    s.pattern = PatternGenerator::generate (s.generator);
    // These assignments come after generate, because its result replaces the whole of s.pattern.
    s.pattern.rate = static_cast<StepRate> (seed % 4);
    s.pattern.swing = 0.5f + 0.01f * static_cast<float> (seed % 26);
    s.pattern.gateLength = 0.33f;
    // A step past the length survives too.
    s.pattern.steps[31] = PatternStep { 7, 1, StepGate::note, true, true };
    return s;
}

// Through XML text and back, as a state block or a preset file carries it.
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    const auto text = tree.toXmlString();
    const auto xml = juce::parseXML (text);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree {};
}
} // namespace

TEST (SequencerState, RoundTripKeepsEveryValue)
{
    for (uint32_t seed = 0; seed < 40; ++seed)
    {
        const auto original = someSettings (seed);
        ASSERT_TRUE (original.isValid()) << seed;
        SequencerSettings restored;
        ASSERT_TRUE (SequencerState::fromTree (throughXml (SequencerState::toTree (original)), restored)) << seed;
        EXPECT_EQ (restored, original) << seed;
    }

    for (const auto& f : factoryPatterns)
    {
        SequencerSettings s;
        ASSERT_TRUE (makeFactoryPattern (f.name, s.pattern));
        SequencerSettings restored;
        ASSERT_TRUE (SequencerState::fromTree (throughXml (SequencerState::toTree (s)), restored)) << f.name;
        EXPECT_EQ (restored, s) << f.name;
    }
}

TEST (SequencerState, MissingAttributesTakeTheirDefaults)
{
    // The target starts with other values, so equality with fresh settings shows that fromTree
    // resets absent fields rather than keeping old ones.
    SequencerSettings s = someSettings (4);
    ASSERT_TRUE (SequencerState::fromTree (juce::ValueTree (SequencerState::elementType), s));
    EXPECT_EQ (s, SequencerSettings {});

    juce::ValueTree element (SequencerState::elementType);
    element.setProperty ("enabled", "1", nullptr);
    element.setProperty ("futureSetting", "whatever", nullptr);
    ASSERT_TRUE (SequencerState::fromTree (element, s));
    EXPECT_TRUE (s.enabled);
    EXPECT_EQ (s.pattern, Pattern {});
}

TEST (SequencerState, MalformedValuesRefuseTheWholeElement)
{
    // Several rows sit just past a limit: 33 is one above the longest length, and 4294967296 is
    // one more than an unsigned 32-bit seed can hold.
    const std::vector<std::pair<const char*, const char*>> bad {
        { "enabled", "2" },        { "enabled", "yes" },      { "enabled", "0.5" },     { "running", "" },
        { "length", "0" },         { "length", "33" },        { "length", "16.5" },     { "length", "1e9" },
        { "rate", "4" },           { "rate", "-1" },          { "swing", "0.8" },       { "swing", "nan" },
        { "swing", "inf" },        { "gate", "0" },           { "gate", "0.5x" },       { "root", "5" },
        { "root", "200" },         { "scale", "7" },          { "generatorRoot", "0" }, { "generatorLength", "40" },
        { "density", "-0.1" },     { "accentChance", "1.5" }, { "slideChance", "nan" }, { "octaveSpread", "2" },
        { "seed", "-1" },          { "seed", "4294967296" },  { "seed", "12abc" },      { "steps", "C D H" },
        { "steps", "C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C" },
        { "steps", "" },
    };
    const SequencerSettings before = someSettings (9);
    for (const auto& [attribute, value] : bad)
    {
        // The element is valid apart from the one attribute, and its settings differ from before,
        // so a partly applied read would show in the comparison: length 6 against 12, for
        // instance.
        auto element = SequencerState::toTree (someSettings (3));
        element.setProperty (attribute, value, nullptr);
        SequencerSettings s = before;
        EXPECT_FALSE (SequencerState::fromTree (throughXml (element), s)) << attribute << "=" << value;
        EXPECT_EQ (s, before) << attribute << "=" << value;
    }

    SequencerSettings s = before;
    EXPECT_FALSE (SequencerState::fromTree (juce::ValueTree ("PARAM"), s));
    EXPECT_EQ (s, before);
}
