#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternText.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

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

// A newer build may write a value this one cannot read (a rate it does not have, a wider range, a
// step it does not know): that value counts as missing and everything else in the element applies.
TEST (SequencerState, AnUnreadableValueKeepsItsDefaultAndTheRestApplies)
{
    using Reset = std::function<void (SequencerSettings&)>;
    const SequencerSettings d;
    const Reset enabled = [&d] (SequencerSettings& s) { s.enabled = d.enabled; };
    const Reset running = [&d] (SequencerSettings& s) { s.running = d.running; };
    // As when it is missing: as many steps as the text holds, which is all of them as written.
    const Reset length = [] (SequencerSettings& s) { s.pattern.length = Pattern::maxSteps; };
    const Reset rate = [&d] (SequencerSettings& s) { s.pattern.rate = d.pattern.rate; };
    const Reset swing = [&d] (SequencerSettings& s) { s.pattern.swing = d.pattern.swing; };
    const Reset gate = [&d] (SequencerSettings& s) { s.pattern.gateLength = d.pattern.gateLength; };
    const Reset root = [&d] (SequencerSettings& s) { s.pattern.rootNote = d.pattern.rootNote; };
    const Reset scale = [&d] (SequencerSettings& s) { s.generator.scale = d.generator.scale; };
    const Reset generatorRoot = [&d] (SequencerSettings& s) { s.generator.rootNote = d.generator.rootNote; };
    const Reset generatorLength = [&d] (SequencerSettings& s) { s.generator.length = d.generator.length; };
    const Reset density = [&d] (SequencerSettings& s) { s.generator.density = d.generator.density; };
    const Reset accent = [&d] (SequencerSettings& s) { s.generator.accentProbability = d.generator.accentProbability; };
    const Reset slide = [&d] (SequencerSettings& s) { s.generator.slideProbability = d.generator.slideProbability; };
    const Reset octave = [&d] (SequencerSettings& s) { s.generator.octaveSpread = d.generator.octaveSpread; };
    const Reset seed = [&d] (SequencerSettings& s) { s.generator.seed = d.generator.seed; };
    // The steps a text gives, every other step a rest; the element's own length still applies.
    auto steps = [] (const char* text) -> Reset
    {
        return [text] (SequencerSettings& s)
        {
            Pattern p;
            ASSERT_TRUE (PatternText::parse (text, p));
            s.pattern.steps = p.steps;
        };
    };
    const Reset allRests = [&d] (SequencerSettings& s) { s.pattern.steps = d.pattern.steps; };

    const auto longSteps = juce::String::repeatedString ("C ", 200);
    const std::vector<std::tuple<const char*, const char*, Reset>> cases {
        { "enabled", "2", enabled },       { "enabled", "yes", enabled },        { "enabled", "0.5", enabled },
        { "running", "", running },        { "length", "0", length },            { "length", "33", length },
        { "length", "16.5", length },      { "length", "1e9", length },          { "rate", "4", rate },
        { "rate", "-1", rate },            { "swing", "0.8", swing },            { "swing", "nan", swing },
        { "swing", "inf", swing },         { "gate", "0", gate },                { "gate", "0.5x", gate },
        { "root", "5", root },             { "root", "200", root },              { "scale", "7", scale },
        { "generatorRoot", "0", generatorRoot }, { "generatorLength", "40", generatorLength },
        { "density", "-0.1", density },    { "accentChance", "1.5", accent },    { "slideChance", "nan", slide },
        { "octaveSpread", "2", octave },   { "seed", "-1", seed },               { "seed", "4294967296", seed },
        { "seed", "12abc", seed },
        // A step this build cannot read is a rest; the steps around it are taken.
        { "steps", "C D H", steps ("C D .") },
        { "steps", "C Dv E", steps ("C . E") },
        { "steps", "C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C D",
          steps ("C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C") },
        { "steps", "", allRests },
        { "steps", longSteps.toRawUTF8(), allRests },
    };
    const SequencerSettings before = someSettings (9);
    const SequencerSettings written = someSettings (3);
    for (const auto& [attribute, value, reset] : cases)
    {
        auto element = SequencerState::toTree (written);
        element.setProperty (attribute, value, nullptr);
        SequencerSettings expected = written;
        reset (expected);
        SequencerSettings s = before;
        EXPECT_TRUE (SequencerState::fromTree (throughXml (element), s)) << attribute << "=" << value;
        EXPECT_EQ (s, expected) << attribute << "=" << value;
        EXPECT_NE (s, before);
    }

    SequencerSettings s = before;
    EXPECT_FALSE (SequencerState::fromTree (juce::ValueTree ("PARAM"), s));
    EXPECT_EQ (s, before);
}

// An edit over a newer build's element rewrites only what it changes: a value this build could
// not read stays as that build wrote it, and so does a step it took as a rest, until the user
// puts something else there.
TEST (SequencerState, AnEditKeepsTheTextsItDoesNotChange)
{
    auto old = SequencerState::toTree (someSettings (3));
    old.setProperty ("steps", "C Dv E . Gx", nullptr);
    old.setProperty ("rate", "7", nullptr);
    old.setProperty ("futureSetting", "on", nullptr);
    old = throughXml (old);

    SequencerSettings read;
    ASSERT_TRUE (SequencerState::fromTree (old, read));
    ASSERT_EQ (read.pattern.steps[1].gate, StepGate::rest);
    ASSERT_EQ (read.pattern.rate, SequencerSettings {}.pattern.rate);

    // The user accents the first step: everything else is written as the old element had it.
    auto edited = read;
    edited.pattern.steps[0].accent = true;
    auto written = SequencerState::toTreeOver (edited, old);
    EXPECT_EQ (written.getProperty ("steps").toString().upToFirstOccurrenceOf (" . . ", false, false), "Ca Dv E . Gx");
    EXPECT_EQ (written.getProperty ("rate").toString(), "7");
    SequencerSettings back;
    ASSERT_TRUE (SequencerState::fromTree (written, back));
    EXPECT_EQ (back, edited);

    // A note where the unreadable step was, and a rate of this build's: the user's, written as such.
    edited.pattern.steps[1] = PatternStep { 2, 0, StepGate::note, false, false };
    edited.pattern.rate = StepRate::eighth;
    written = SequencerState::toTreeOver (edited, old);
    EXPECT_TRUE (written.getProperty ("steps").toString().startsWith ("Ca D E . Gx "));
    EXPECT_EQ (written.getProperty ("rate").toString(), "0");
    ASSERT_TRUE (SequencerState::fromTree (written, back));
    EXPECT_EQ (back, edited);

    // Steps past the 32 a pattern holds stay after them; no element gives what toTree gives.
    old.setProperty ("steps", juce::String::repeatedString ("C ", 32) + "Dq E", nullptr);
    ASSERT_TRUE (SequencerState::fromTree (old, read));
    read.enabled = ! read.enabled;
    written = SequencerState::toTreeOver (read, old);
    EXPECT_EQ (written.getProperty ("steps").toString(), old.getProperty ("steps").toString());
    read.pattern.steps[0].accent = true;
    written = SequencerState::toTreeOver (read, old);
    EXPECT_TRUE (written.getProperty ("steps").toString().startsWith ("Ca C "));
    EXPECT_TRUE (written.getProperty ("steps").toString().endsWith (" C Dq E"));
    EXPECT_TRUE (SequencerState::toTreeOver (read, {}).isEquivalentTo (SequencerState::toTree (read)));
}
