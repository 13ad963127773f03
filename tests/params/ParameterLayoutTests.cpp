/*
 * Holds the parameter layout to fixed tables: order and defaults, the mapping between normalised
 * and plain values, snapping, shown texts and choice lists. Most checks go through a LayoutHost,
 * giving a plain value and expecting a text or a legal value back; the ValueText tests call the
 * formatters directly to reach rounding edges. Expected values are written out here instead of
 * taken from the parameter table, so a changed table shows up as a failure.
 */
#include "params/LayoutHost.h"
#include "params/ValueText.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest builds a new fixture for each test, so a value set in one does not reach the next.
// The lookups dereference what the state returns, so an identifier must exist in the layout.
struct Instance : ::testing::Test
{
    brelvanix::test::LayoutHost host;

    juce::RangedAudioParameter& param (const char* id) { return *host.state.getParameter (id); }
    float plain (const char* id) { return host.state.getRawParameterValue (id)->load(); }
    juce::String textFor (const char* id, float plainValue)
    {
        // getText takes a normalised value, so the plain one is converted first and the text also
        // depends on the range.
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plainValue), 100);
    }
};
} // namespace

TEST_F (Instance, HasTheParametersInHostOrderWithTheirDefaults)
{
    const auto& parameters = host.getParameters();
    // Asserted, not just expected: the loop below indexes the parameters by ParamIDs::count.
    ASSERT_EQ (parameters.size(), ParamIDs::count);
    for (int i = 0; i < ParamIDs::count; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), ParamIDs::all[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }

    // Values are plain, and for a choice that is its index: delayDivision 6 is the seventh entry,
    // "1/8D".
    const struct { const char* id; float value; const char* text; } defaults[] = {
        { ParamIDs::cutoff, 420.0f, "420 Hz" },       { ParamIDs::glideMode, 1.0f, "Both" },
        { ParamIDs::legato, 1.0f, "On" },             { ParamIDs::delayDivision, 6.0f, "1/8D" },
        { ParamIDs::lfoWave, 1.0f, "Triangle" },      { ParamIDs::octave, 2.0f, "0" },
        { ParamIDs::resonance, 0.65f, "65%" },        { ParamIDs::envAmount, 0.55f, "+55%" },
        { ParamIDs::aSustain, 1.0f, "100%" },         { ParamIDs::glideTime, 60.0f, "60 ms" },
        { ParamIDs::delayTime, 375.0f, "375 ms" },    { ParamIDs::lfoRate, 2.0f, "2.0 Hz" },
        { ParamIDs::lfoRetrig, 0.0f, "Off" },         { ParamIDs::tiltFreq, 800.0f, "800 Hz" },
    };
    // The tolerance has a relative and a fixed part: about 0.00042 at a cutoff of 420, and still
    // 0.000001 for lfoRetrig, whose value is 0.
    for (const auto& d : defaults)
    {
        SCOPED_TRACE (d.id);
        // Plain values pass through the normalised form once, so allow float rounding.
        EXPECT_NEAR (plain (d.id), d.value, 1e-6f * d.value + 1e-6f);
        EXPECT_EQ (param (d.id).getCurrentValueAsText(), d.text);
    }
}

TEST_F (Instance, RangesMapTheMiddleOfTheTravelAsDesigned)
{
    // Halfway on a logarithmic range is the geometric mean of its ends, here about 632.5 Hz, not
    // the arithmetic 10010.
    EXPECT_NEAR (param (ParamIDs::cutoff).convertFrom0to1 (0.5f), std::sqrt (20.0f * 20000.0f), 0.01f);
    EXPECT_NEAR (param (ParamIDs::glideTime).convertFrom0to1 (0.5f), 150.0f, 0.01f);
    EXPECT_NEAR (param (ParamIDs::delayTime).convertFrom0to1 (0.5f), 350.0f, 0.01f);
    EXPECT_NEAR (param (ParamIDs::fAttack).convertFrom0to1 (0.0f), 0.001f, 1e-7f);
    EXPECT_NEAR (param (ParamIDs::fAttack).convertFrom0to1 (1.0f), 5.0f, 1e-5f);
    // A logarithmic range from 800 to 16000 gives this: 4000 / 800 = 5 over 16000 / 800 = 20, a
    // position of about 0.537.
    EXPECT_NEAR (param (ParamIDs::delayTone).convertTo0to1 (4000.0f),
                 std::log (5.0f) / std::log (20.0f), 1e-6f);
}

TEST_F (Instance, SnapsPlainValuesToLegalSteps)
{
    // Two rules meet here: values outside the range go to its nearest end (5 Hz becomes 20), those
    // inside to the nearest step (-5.6 semitones becomes -6).
    const struct { const char* id; float in; float out; } cases[] = {
        { ParamIDs::cutoff, 30000.0f, 20000.0f },   { ParamIDs::cutoff, 5.0f, 20.0f },
        { ParamIDs::tune, 3.4f, 3.0f },             { ParamIDs::tune, -5.6f, -6.0f },
        { ParamIDs::fine, 12.46f, 12.5f },          { ParamIDs::tilt, 1.23f, 1.2f },
        { ParamIDs::output, -3.36f, -3.4f },        { ParamIDs::bendRange, 6.7f, 7.0f },
        { ParamIDs::delayFeedback, 1.0f, 0.95f },   { ParamIDs::lfoRate, 100.0f, 30.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.in));
        EXPECT_NEAR (param (c.id).getNormalisableRange().snapToLegalValue (c.in), c.out, 1e-4f);
    }

    // A host writing far beyond the end of the travel still lands on the last legal value.
    param (ParamIDs::delayFeedback).setValueNotifyingHost (1.0f);
    // The 1.0 written was a normalised position, so it arrives as the range's plain end, 0.95. The
    // state's listener stores it during the call, so it can be read at once.
    EXPECT_NEAR (plain (ParamIDs::delayFeedback), 0.95f, 1e-6f);
}

TEST_F (Instance, ShowsValuesInTheirUnits)
{
    // Input is in each parameter's own plain unit: aRelease counts seconds, so 0.025 shows as "25
    // ms", while glideTime counts milliseconds, so 2000 shows as "2.00 s". Kilohertz drop trailing
    // zeros, seconds keep them.
    const struct { const char* id; float value; const char* text; } cases[] = {
        { ParamIDs::cutoff, 1000.0f, "1 kHz" },         { ParamIDs::cutoff, 1234.0f, "1.23 kHz" },
        { ParamIDs::cutoff, 1500.0f, "1.5 kHz" },       { ParamIDs::cutoff, 20000.0f, "20 kHz" },
        { ParamIDs::cutoff, 999.4f, "999 Hz" },         { ParamIDs::aRelease, 0.025f, "25 ms" },
        { ParamIDs::fDecay, 1.25f, "1.25 s" },          { ParamIDs::aAttack, 0.001f, "1 ms" },
        { ParamIDs::envAmount, -0.004f, "0%" },         { ParamIDs::envAmount, -0.3f, "-30%" },
        { ParamIDs::envAmount, 0.55f, "+55%" },         { ParamIDs::glideTime, 2000.0f, "2.00 s" },
        { ParamIDs::glideTime, 60.0f, "60 ms" },        { ParamIDs::tune, 3.0f, "+3 st" },
        { ParamIDs::tune, 0.0f, "0 st" },               { ParamIDs::tune, -5.0f, "-5 st" },
        { ParamIDs::fine, 12.5f, "+12.5 ct" },          { ParamIDs::fine, 0.0f, "0.0 ct" },
        { ParamIDs::fine, -3.2f, "-3.2 ct" },           { ParamIDs::tilt, 3.0f, "+3.0 dB" },
        { ParamIDs::output, -24.0f, "-24.0 dB" },       { ParamIDs::output, 0.0f, "0.0 dB" },
        { ParamIDs::lfoRate, 0.25f, "0.25 Hz" },        { ParamIDs::lfoRate, 2.0f, "2.0 Hz" },
        { ParamIDs::bendRange, 2.0f, "2 st" },          { ParamIDs::resonance, 0.65f, "65%" },
        { ParamIDs::delayTone, 16000.0f, "16 kHz" },    { ParamIDs::delayTime, 2000.0f, "2.00 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST (ValueText, RoundsHalfwayValuesToEven)
{
    // 2.5 and 3.5 lie halfway between whole numbers and go to the even neighbours 2 and 4;
    // rounding halves away from zero would give 3 and 4.
    EXPECT_EQ (ValueText::semitonesSigned (2.5f), "+2 st");
    EXPECT_EQ (ValueText::semitonesSigned (3.5f), "+4 st");
    EXPECT_EQ (ValueText::semitonesSigned (0.5f), "0 st");
    EXPECT_EQ (ValueText::semitonesSigned (-0.5f), "0 st");
    EXPECT_EQ (ValueText::percent (0.125f), "12%");
    EXPECT_EQ (ValueText::percentSigned (0.005f), "0%");
    EXPECT_EQ (ValueText::seconds (0.0125f), "12 ms");
    EXPECT_EQ (ValueText::frequency (420.5f), "420 Hz");
    // Rounding up to 1000 does not switch the text to seconds.
    EXPECT_EQ (ValueText::milliseconds (999.5f), "1000 ms");
}

TEST (ValueText, ShowsNoSignOnValuesThatRoundToZero)
{
    EXPECT_EQ (ValueText::cents (-0.04f), "0.0 ct");
    EXPECT_EQ (ValueText::decibels (-0.04f), "0.0 dB");
    // These two hold the edge of the plus sign: 0.05 shows as 0.1 without it, 0.06 with it.
    EXPECT_EQ (ValueText::decibels (0.05f), "0.1 dB");
    EXPECT_EQ (ValueText::decibels (0.06f), "+0.1 dB");
    EXPECT_EQ (ValueText::cents (0.04f), "0.0 ct");
}

// Saved states and presets keep a choice as its index: every list keeps its order for good, and
// a new choice can only be added at its end (the table then grows by it here).
TEST_F (Instance, ChoiceListsKeepTheirOrder)
{
    const struct { const char* id; juce::StringArray choices; } lists[] = {
        { ParamIDs::wave, { "Saw", "Square" } },
        { ParamIDs::octave, { "-2", "-1", "0", "+1", "+2" } },
        { ParamIDs::subWave, { "Square", "Sine", "Triangle", "Saw", "Pulse 25%" } },
        { ParamIDs::subOctave, { "-1 oct", "-2 oct" } },
        { ParamIDs::filterMode, { "LP 24", "LP 18", "LP 12", "BP", "HP" } },
        { ParamIDs::voiceMode, { "Mono", "Poly" } },
        { ParamIDs::glideMode, { "Off", "Both", "Up", "Down" } },
        { ParamIDs::distMode, { "Off", "Overdrive", "Tube", "Fuzz", "Hard Clip", "Foldback", "Rectify", "Crush" } },
        { ParamIDs::delayDivision, { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 bar" } },
        { ParamIDs::lfoWave, { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random" } },
        { ParamIDs::lfoDivision, { "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T", "1/4D", "1/8D" } },
    };

    // The table cannot tell which parameters it leaves out, so the host's choice parameters are
    // counted and compared with its rows.
    int choiceParameters = 0;
    for (auto* parameter : host.getParameters())
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
            ++choiceParameters;
    EXPECT_EQ (choiceParameters, (int) std::size (lists)) << "a choice parameter is missing from the table";

    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.id);
        // The cast gives access to the list itself; the assertion stops the test before a null
        // pointer is used.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (list.id));
        ASSERT_NE (choice, nullptr);
        // Compares length, order and spelling at once. The loop after it sends each index through
        // the normalised form: in subWave's list of five, index 3 becomes 0.75 and must come back
        // as "Saw".
        EXPECT_EQ (choice->choices, list.choices);
        // The stored value of each choice is its index.
        for (int i = 0; i < list.choices.size(); ++i)
            EXPECT_EQ (param (list.id).getText (choice->convertTo0to1 ((float) i), 100), list.choices[i]);
    }
}
