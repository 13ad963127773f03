#include "params/LayoutHost.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct TypedValues : ::testing::Test
{
    brelvanix::test::LayoutHost host;

    juce::RangedAudioParameter& param (const char* id) { return *host.state.getParameter (id); }
    float plain (const char* id) { return host.state.getRawParameterValue (id)->load(); }
};

struct Typed
{
    const char* id;
    const char* text;
    float expected; // plain value, in the parameter's own unit
};

// Each kind of value text, typed as shown and in the usual other ways.
const Typed accepted[] = {
    // frequency: Hz, kHz and "k", the bare number in Hz
    { "cutoff", "1000", 1000.0f },       { "cutoff", "2 kHz", 2000.0f },     { "cutoff", "3k", 3000.0f },
    { "cutoff", "1.5 kHz", 1500.0f },    { "cutoff", "420 Hz", 420.0f },     { "cutoff", "420hz", 420.0f },
    { "cutoff", " 1,5 KHZ ", 1500.0f },  { "tiltFreq", "2.5k", 2500.0f },    { "delayTone", "8 kHz", 8000.0f },
    // percent: the bare number in %
    { "resonance", "65%", 0.65f },       { "resonance", "80", 0.8f },        { "resonance", "65 %", 0.65f },
    { "subLevel", "12.5", 0.125f },      { "delayFeedback", "50%", 0.5f },
    // percent, signed
    { "envAmount", "-30", -0.3f },       { "envAmount", "+55%", 0.55f },     { "envAmount", "\xe2\x88\x92" "30%", -0.3f },
    // seconds shown as ms below 1 s: the bare number in ms
    { "aRelease", "25 ms", 0.025f },     { "aRelease", "25", 0.025f },       { "aRelease", "1.5 s", 1.5f },
    { "fDecay", "250ms", 0.25f },        { "fAttack", "1.25 s", 1.25f },     { "aDecay", "0.6s", 0.6f },
    // milliseconds: the bare number in ms, seconds allowed
    { "glideTime", "60", 60.0f },        { "glideTime", "60 ms", 60.0f },    { "glideTime", "1.5 s", 1500.0f },
    { "delayTime", "2.00 s", 2000.0f },
    // semitones, cents, decibels, LFO rate
    { "tune", "+3 st", 3.0f },           { "tune", "-5", -5.0f },            { "tune", "2.6", 3.0f },
    { "bendRange", "7 st", 7.0f },       { "fine", "+12.5 ct", 12.5f },      { "fine", "-3.2", -3.2f },
    { "tilt", "+3.0 dB", 3.0f },         { "tilt", "-2db", -2.0f },          { "output", "-24.0 dB", -24.0f },
    { "lfoRate", "0.25 Hz", 0.25f },     { "lfoRate", "4", 4.0f },
    // choices by name, ignoring letter case and spaces
    { "filterMode", "BP", 3.0f },        { "filterMode", "lp18", 1.0f },     { "octave", "+1", 3.0f },
    { "octave", "1", 3.0f },             { "octave", "-2", 0.0f },           { "subOctave", "-2 oct", 1.0f },
    { "subOctave", "-2", 1.0f },         { "delayDivision", "1/16t", 1.0f }, { "lfoDivision", "1 Bar", 2.0f },
    { "distMode", "hard clip", 4.0f },   { "subWave", "Pulse 25%", 4.0f },
    // switches
    { "legato", "off", 0.0f },           { "legato", "On", 1.0f },           { "lfoSync", "no", 0.0f },
    { "delayPingPong", "0", 0.0f },      { "lfoRetrig", "true", 1.0f },
    // out of range: clamped to the range
    { "cutoff", "30000", 20000.0f },     { "cutoff", "5 Hz", 20.0f },        { "resonance", "150%", 1.0f },
    { "delayFeedback", "99", 0.95f },    { "aRelease", "10 s", 5.0f },       { "tune", "-20 st", -12.0f },
    { "output", "+12 dB", 6.0f },
};

// Texts that are no value of that parameter: refused.
const Typed refused[] = {
    { "cutoff", "abc", 0 },        { "cutoff", "", 0 },              { "cutoff", "2 ms", 0 },     { "cutoff", "kHz", 0 },
    { "cutoff", "12 foo", 0 },     { "cutoff", "1..2", 0 },          { "cutoff", "nan", 0 },      { "cutoff", "inf", 0 },
    { "cutoff", "--3", 0 },        { "aRelease", "50 Hz", 0 },       { "resonance", "65 dB", 0 }, { "tune", "3 ct", 0 },
    { "glideTime", "fast", 0 },    { "filterMode", "LP 36", 0 },     { "filterMode", "", 0 },     { "octave", "3", 0 },
    { "cutoff", "1,000", 0 },      { "legato", "maybe", 0 },      { "legato", "2", 0 },             { "distMode", "Tube!", 0 },  { "lfoRate", "1 kHz", 0 },
};

std::vector<const char*> continuousIDs()
{
    std::vector<const char*> ids;
    brelvanix::test::LayoutHost p;
    for (auto* parameter : p.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            ids.push_back (ParamIDs::all[parameter->getParameterIndex()]);
    return ids;
}
} // namespace

TEST_F (TypedValues, EachKindReadsWhatItShowsAndTheUsualWaysOfTypingIt)
{
    for (const auto& c : accepted)
    {
        const auto value = plainValueForText (param (c.id), juce::String::fromUTF8 (c.text));
        ASSERT_TRUE (value.has_value()) << c.id << " \"" << c.text << "\" was refused";
        EXPECT_NEAR (*value, c.expected, std::abs (c.expected) * 1.0e-5f + 1.0e-6f) << c.id << " \"" << c.text << "\"";
    }
}

TEST_F (TypedValues, TextThatIsNoValueIsRefusedAndChangesNothing)
{
    for (const auto& c : refused)
    {
        auto& p = param (c.id);
        EXPECT_FALSE (plainValueForText (p, c.text).has_value()) << c.id << " \"" << c.text << "\"";

        // A host typing it into the parameter gets the current value back.
        p.setValueNotifyingHost (0.3f);
        const auto before = p.getValue();
        EXPECT_EQ (p.getValueForText (c.text), before) << c.id << " \"" << c.text << "\"";
    }
}

TEST_F (TypedValues, HostsReadTypedTextTheSameWay)
{
    for (const auto& c : accepted)
    {
        auto& p = param (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (juce::String::fromUTF8 (c.text))), c.expected,
                     std::abs (c.expected) * 1.0e-4f + 1.0e-5f)
            << c.id << " \"" << c.text << "\"";
    }

    // The report in the issue: 2 kHz is no longer 20 Hz, abc no longer the minimum.
    auto& cutoff = param ("cutoff");
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValueForText ("2 kHz")), 2000.0f, 0.5f);
}

TEST_F (TypedValues, EveryShownTextReadsBackToTheSameText)
{
    for (const auto* id : continuousIDs())
    {
        auto& p = param (id);
        for (int step = 0; step <= 200; ++step)
        {
            const auto normalised = (float) step / 200.0f;
            const auto shown = p.getText (normalised, 100);
            const auto value = plainValueForText (p, shown);
            ASSERT_TRUE (value.has_value()) << id << " \"" << shown << "\" was refused";
            const auto again = p.getText (p.convertTo0to1 (*value), 100);
            if (again == shown)
                continue;

            // Where the stored value lands a hair below a change of format (1.0 Hz read back as
            // 0.99999994 Hz shows as "1.00 Hz"), the two texts still name the same number.
            const auto reread = plainValueForText (p, again);
            ASSERT_TRUE (reread.has_value()) << id << " \"" << again << "\"";
            EXPECT_NEAR (*reread, *value, std::abs (*value) * 1.0e-6f) << id << " \"" << shown << "\" became \"" << again << "\"";
        }
    }

    for (auto* parameter : host.getParameters())
    {
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            continue;

        // Choices and switches: every state's text names that state.
        for (int index = 0; index < p.getNumSteps(); ++index)
        {
            const auto normalised = p.convertTo0to1 ((float) index);
            const auto shown = p.getText (normalised, 100);
            const auto value = plainValueForText (p, shown);
            ASSERT_TRUE (value.has_value()) << p.paramID << " \"" << shown << "\" was refused";
            EXPECT_EQ (*value, (float) index) << p.paramID << " \"" << shown << "\"";
        }
    }
}
