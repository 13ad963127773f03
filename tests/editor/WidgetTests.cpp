/*
 * Checks the editor's small widgets and drawing helpers against numbers worked out by hand. The
 * pure calculations, such as meter levels, scope triggers and knob arcs, are called directly with
 * tables of cases. Where the drawing itself matters, the widget is rendered into an image and its
 * pixels are counted, which needs no window on screen. The segmented selector is tied to real
 * parameters, and a change from another thread reaches it after the message queue has been run.
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/ArrowButton.h"
#include "editor/Meter.h"
#include "editor/Palette.h"
#include "editor/Scope.h"
#include "editor/Segmented.h"
#include "editor/EditorTestSupport.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using brelvanix::ui::ArrowButton;
using brelvanix::ui::Meter;
using brelvanix::ui::Scope;
using brelvanix::ui::Segmented;

namespace
{
// The cast is to a reference, so the id of a parameter that is not a choice throws std::bad_cast
// instead of giving an empty list.
juce::StringArray choicesOf (BrelvanixProcessor& p, const char* id)
{
    return dynamic_cast<juce::AudioParameterChoice&> (*p.apvts.getParameter (id)).choices;
}

// Reads the buttons themselves rather than the selector's own index, so a test can compare the
// two. Returning every lit index also exposes two segments lit at once or none.
std::vector<int> litSegments (const Segmented& s)
{
    std::vector<int> lit;
    for (int i = 0; i < s.buttons.size(); ++i)
        if (s.buttons[i]->getToggleState())
            lit.push_back (i);
    return lit;
}
} // namespace

//==============================================================================
TEST (Segmented, EqualWidthsWithTheRemainderInTheLastSegment)
{
    struct Case
    {
        int choices, width;
        std::vector<int> widths;
    };
    // Each width is the whole division, and the last segment takes what is left: 150 / 4 gives 37,
    // and the last gets 150 - 3 * 37 = 39. With 3 choices in 2 pixels the division gives 0, so the
    // first two vanish and the last gets both pixels.
    const Case cases[] = {
        { 4, 150, { 37, 37, 37, 39 } }, { 5, 300, { 60, 60, 60, 60, 60 } }, { 2, 141, { 70, 71 } },
        { 1, 140, { 140 } },            { 3, 2, { 0, 0, 2 } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray names;
        for (int i = 0; i < c.choices; ++i)
            names.add ("c" + juce::String (i));
        juce::AudioParameterChoice parameter (juce::ParameterID ("x", 1), "X", names, 0);

        Segmented selector (parameter, names, Palette::osc);
        selector.setBounds (0, 0, c.width, 26);

        ASSERT_EQ (selector.buttons.size(), c.choices);
        // Sums the widths so far, which proves that the segments touch without gaps or overlaps.
        int x = 0;
        for (int i = 0; i < c.choices; ++i)
        {
            const auto& b = *selector.buttons[i];
            SCOPED_TRACE (juce::String (c.choices) + " choices in " + juce::String (c.width) + ", segment " + juce::String (i));
            EXPECT_EQ (b.getWidth(), c.widths[(size_t) i]);
            EXPECT_EQ (b.getX(), x);
            EXPECT_EQ (b.getHeight(), 26);
            EXPECT_EQ (b.getButtonText(), names[i]);
            // Joined edges are the inner ones: the first segment is open on the left, the last on
            // the right, and a single segment on both sides.
            EXPECT_EQ (b.isConnectedOnLeft(), i > 0);
            EXPECT_EQ (b.isConnectedOnRight(), i < c.choices - 1);
            // A button that toggled itself would light up without asking the parameter, and a
            // second click on it would leave no segment lit.
            EXPECT_FALSE (b.getClickingTogglesState());
            EXPECT_EQ (b.findColour (juce::TextButton::buttonOnColourId), Palette::osc);
            x += b.getWidth();
        }
    }
}

TEST (Segmented, LightFollowsTheParameterWhoeverChangesIt)
{
    BrelvanixProcessor processor;
    auto& glide = *processor.apvts.getParameter ("glideMode");
    Segmented selector (glide, choicesOf (processor, "glideMode"), Palette::voice);
    selector.setBounds (0, 0, 150, 26);

    // The default "Both" is lit from the start.
    EXPECT_EQ (selector.selected, 1);
    EXPECT_EQ (litSegments (selector), std::vector<int> { 1 });

    // A click asks the parameter; the light follows it.
    selector.buttons[3]->onClick();
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("glideMode")->load(), 3.0f);
    EXPECT_EQ (selector.selected, 3);
    EXPECT_EQ (litSegments (selector), std::vector<int> { 3 });

    // Clicking the lit segment again changes nothing.
    selector.buttons[3]->onClick();
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("glideMode")->load(), 3.0f);
    EXPECT_EQ (litSegments (selector), std::vector<int> { 3 });

    // A host change on the message thread lights the segment at once...
    glide.setValueNotifyingHost (glide.convertTo0to1 (0.0f));
    EXPECT_EQ (litSegments (selector), std::vector<int> { 0 });

    // ...and one from another thread (automation) once the message thread has run.
    std::thread automation ([&glide] { glide.setValueNotifyingHost (glide.convertTo0to1 (2.0f)); });
    // Joining first makes sure the change has been made and its update posted before the queue is
    // run below.
    automation.join();
    ASSERT_TRUE (brelvanix::test::deliverPending()); // the update it posted to the message thread
    EXPECT_EQ (selector.selected, 2);
    EXPECT_EQ (litSegments (selector), std::vector<int> { 2 });
}

TEST (Segmented, HostAutomationOfFilterModeLightsTheFourthOfFive)
{
    BrelvanixProcessor processor;
    auto& mode = *processor.apvts.getParameter ("filterMode");
    Segmented selector (mode, choicesOf (processor, "filterMode"), Palette::accent);

    EXPECT_EQ (litSegments (selector), std::vector<int> { 0 });
    // Hosts speak in 0 to 1, so the choice index 3 is converted before it is sent.
    mode.setValueNotifyingHost (mode.convertTo0to1 (3.0f));
    EXPECT_EQ (selector.buttons[3]->getButtonText(), "BP");
    EXPECT_EQ (litSegments (selector), std::vector<int> { 3 });
}

//==============================================================================
TEST (ArrowButton, TogglesOnEveryClickAndDrawsTheDirection)
{
    ArrowButton arrow;
    EXPECT_EQ (arrow.getName(), "arrow");
    EXPECT_TRUE (arrow.getClickingTogglesState());
    arrow.setBounds (0, 0, 30, 26);

    // The arrow's head points where the inversion sends the LFO: the brightest column of the
    // arrow's colour is its head (the shaft is thinner than the head).
    const auto headColumn = [&arrow]
    {
        // The snapshot starts out transparent, so alpha alone separates what the button painted
        // from its empty background.
        const auto image = arrow.createComponentSnapshot (arrow.getLocalBounds(), false);
        int bestX = -1, bestCount = 0;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            int count = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            // The strict comparison keeps the leftmost column on a tie; a button that paints
            // nothing gives -1.
            if (count > bestCount)
                bestCount = count, bestX = x;
        }
        return bestX;
    };

    const auto normalHead = headColumn();
    // 15 is the middle of the 30 pixel wide button.
    EXPECT_GT (normalHead, 15) << "a normal arrow points right";

    arrow.setToggleState (true, juce::sendNotificationSync);
    const auto invertedHead = headColumn();
    EXPECT_LT (invertedHead, 15) << "an inverted arrow points left";
}

//==============================================================================
TEST (Meter, FallsByFourFifthsPerTickAndShowsNewPeaksAtOnce)
{
    // The level is passed in and returned, so the decay can be followed by hand: 1.0 falls to 0.8
    // and then to 0.64. The next fall would give 0.512, but the new peak of 0.9 is higher and
    // wins.
    float level = 0.0f;
    level = Meter::nextLevel (level, 1.0f);
    EXPECT_FLOAT_EQ (level, 1.0f);
    level = Meter::nextLevel (level, 0.0f);
    EXPECT_FLOAT_EQ (level, 0.8f);
    level = Meter::nextLevel (level, 0.0f);
    EXPECT_FLOAT_EQ (level, 0.64f);
    level = Meter::nextLevel (level, 0.9f);
    EXPECT_FLOAT_EQ (level, 0.9f);

    // About 1.94 dB per tick: from 0 dB the bottom (-60 dB) is reached after about 31 ticks.
    level = 1.0f;
    int ticks = 0;
    // The limit of 100 ends the loop even if the level never reached the bottom; the count below
    // would then fail instead of the test hanging.
    while (Meter::fillFraction (level) > 0.0f && ticks < 100)
        level = Meter::nextLevel (level, 0.0f), ++ticks;
    // A factor of 0.8 is -1.938 dB, and 60 / 1.938 is 30.96, so the 31st tick is the first one at
    // or below -60 dB.
    EXPECT_EQ (ticks, 31);
}

TEST (Meter, LinearInDecibelsWithAClipStripAboveMinusOne)
{
    struct Case
    {
        float level, fraction;
        bool clip;
    };
    // The fraction is (60 + dB) / 60, held between 0 and 1: -40 dB gives 20 / 60, a third. The
    // clip strip starts at -1 dB, a level of about 0.891, so 0.9 lights it and 0.5 does not.
    const Case cases[] = {
        { 0.0f, 0.0f, false },
        { 0.0001f, 0.0f, false },                                      // -80 dB is held at the bottom
        { 0.001f, 0.0f, false },                                       // -60 dB
        { 0.01f, 1.0f / 3.0f, false },                                 // -40 dB
        { 0.5f, (60.0f + 20.0f * std::log10 (0.5f)) / 60.0f, false }, // -6.02 dB, about 90 %
        { 0.9f, (60.0f + 20.0f * std::log10 (0.9f)) / 60.0f, true },  // -0.92 dB, about 98.5 %
        { 1.0f, 1.0f, true },
        { 2.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_NEAR (Meter::fillFraction (c.level), c.fraction, 1.0e-5f);
        EXPECT_EQ (Meter::clipLit (c.level), c.clip);
    }
}

TEST (Meter, PaintsTheBarFromTheBottomUpToTheLevel)
{
    Meter meter;
    meter.setBounds (0, 0, 12, 96);
    const auto clipRed = juce::Colour (0xffff3b3bu);

    struct Case
    {
        float level;
        int litRows; // rows of the inner height (92) the bar covers
        bool clip;
    };
    // At 0.01 the bar covers a third of the 92 rows, 30.67, hence 31 with one row of tolerance for
    // rounding and soft edges.
    const Case cases[] = { { 0.0f, 0, false }, { 0.01f, 31, false }, { 1.0f, 92, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        meter.level = c.level;
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false);

        int lit = 0;
        // Counts along the middle column of the 12 pixel width, in rows 2 to 93, which leaves out
        // the border of two rows at the top and bottom.
        for (int y = 2; y < 94; ++y)
            lit += image.getPixelAt (6, y).getBrightness() > 0.3f ? 1 : 0;
        EXPECT_NEAR (lit, c.litRows, 1);
        // Row 3 lies in the clip strip near the top, and its colour has to match exactly.
        EXPECT_EQ (image.getPixelAt (6, 3) == clipRed, c.clip);
    }
}

//==============================================================================
namespace
{
// The phase is in radians and the frequency in cycles per sample, so 1/64 repeats every 64
// samples.
Scope::Snapshot sine (float amplitude, float phase, float cyclesPerSample)
{
    Scope::Snapshot s {};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin (phase + juce::MathConstants<float>::twoPi * cyclesPerSample * (float) i);
    return s;
}
} // namespace

TEST (Scope, CopiesTheRingOldestFirst)
{
    std::array<std::atomic<float>, Scope::ringSize> ring {};
    // Each slot holds its own index, so a copied value tells which slot it came from.
    for (int i = 0; i < Scope::ringSize; ++i)
        ring[(size_t) i].store ((float) i);
    // A negative sample larger than all the others shows that the returned peak is the absolute
    // value.
    ring[5].store (-2000.0f);

    Scope::Snapshot s {};
    // The second argument is the slot of the oldest sample. Starting at 1023, the copy wraps after
    // one sample: s[1] comes from slot 0, and s[6] from slot 5 with the marked value.
    EXPECT_FLOAT_EQ (Scope::copyRing (ring, 1023, s), 2000.0f);
    EXPECT_FLOAT_EQ (s[0], 1023.0f);
    EXPECT_FLOAT_EQ (s[1], 0.0f);
    EXPECT_FLOAT_EQ (s[6], -2000.0f);

    // Starting at slot 0 there is no wrap, and the snapshot has the same order as the ring.
    Scope::copyRing (ring, 0, s);
    EXPECT_FLOAT_EQ (s[0], 0.0f);
    EXPECT_FLOAT_EQ (s[1023], 1023.0f);
}

TEST (Scope, TriggersOnTheFirstRisingZeroCrossingInTheFirstHalf)
{
    Scope::Snapshot s {};
    EXPECT_EQ (Scope::findTrigger (s), 0) << "silence: no crossing";

    s.fill (0.5f);
    EXPECT_EQ (Scope::findTrigger (s), 0) << "constant positive: drawn from the oldest sample";

    // Sample 299 is below zero and 300 above it; the trigger is the first sample on the high side.
    s.fill (-0.5f);
    s[300] = 0.1f;
    EXPECT_EQ (Scope::findTrigger (s), 300);

    s.fill (-0.5f);
    s[0] = 0.2f; // positive at the very start is no crossing
    s[40] = 0.0f;
    s[41] = 0.3f;
    EXPECT_EQ (Scope::findTrigger (s), 41) << "a sample at exactly zero counts as the low side";

    s.fill (-0.5f);
    // The snapshot has 1024 samples, so the search covers the first 512 and 600 lies beyond it.
    // The result is 0, the same as for no crossing at all.
    s[600] = 0.5f;
    EXPECT_EQ (Scope::findTrigger (s), 0) << "crossings past the first half are not searched";

    // A steady tone starts at its rising crossing whatever the phase of the ring: the picture stands still.
    for (float phase : { 0.3f, 1.7f, 3.0f, 4.4f, 5.9f })
    {
        const auto tone = sine (1.0f, phase, 1.0f / 64.0f);
        const auto t = Scope::findTrigger (tone);
        // Sample 0 has no predecessor and cannot be a crossing; the check also keeps the index t -
        // 1 below within the array.
        ASSERT_GT (t, 0);
        EXPECT_LE (tone[(size_t) t - 1], 0.0f);
        EXPECT_GT (tone[(size_t) t], 0.0f);
        // One cycle is 64 samples, so the first rising crossing comes within that many. With phase
        // 0.3 the tone starts above zero and next rises through it at sample 61.
        EXPECT_LT (t, 64);
    }
}

TEST (Scope, ScalesThePeakToFortyTwoPercentWithAFloorAtPointZeroEight)
{
    const float height = 98.0f;
    struct Case
    {
        float peak, swing; // swing: the trace's peak distance from the centre line, in heights
    };
    // From a peak of 0.08 upwards the trace fills 0.42 of the height. Below that the gain stays at
    // its value for 0.08, so 0.01 swings 0.42 * 0.01 / 0.08 = 0.0525, and faint noise is not blown
    // up to full size. The floor also avoids a division by zero for silence.
    const Case cases[] = { { 1.0f, 0.42f }, { 0.5f, 0.42f }, { 0.08f, 0.42f }, { 0.01f, 0.0525f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        EXPECT_NEAR (Scope::traceGain (c.peak, height) * c.peak / height, c.swing, 1.0e-6f);
    }

    // The path of a full-scale sine spans +-0.42 H around the centre, across the width less 4 on each side.
    const auto tone = sine (1.0f, 0.9f, 1.0f / 50.0f);
    juce::Path trace;
    Scope::buildTrace (trace, tone, 1.0f, 268.0f, height);
    const auto bounds = trace.getBounds();
    EXPECT_NEAR (bounds.getX(), 4.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getRight(), 264.0f, 1.0e-3f);
    // With a height of 98 the centre is at 49 and the swing is 41.16, so the trace runs from about
    // 7.84 to 90.16. The tolerance allows for samples that fall beside the sine's peak.
    EXPECT_NEAR (bounds.getY(), height / 2.0f - 0.42f * height, 0.3f);
    EXPECT_NEAR (bounds.getBottom(), height / 2.0f + 0.42f * height, 0.3f);

    // Silence is a flat line on the centre line.
    Scope::buildTrace (trace, Scope::Snapshot {}, 0.0f, 268.0f, height);
    // The path still held the sine before this call, so a flat result also shows that the old
    // trace is replaced and not added to.
    EXPECT_FLOAT_EQ (trace.getBounds().getY(), height / 2.0f);
    EXPECT_FLOAT_EQ (trace.getBounds().getHeight(), 0.0f);
}

//==============================================================================
TEST (AcidLookAndFeel, ValueArcsGrowFromZeroOnBipolarKnobsAndFromTheStartOtherwise)
{
    // The knob turns through 1.6 pi from start to end, and its middle position points straight up
    // at 2 pi.
    constexpr float start = 1.2f * juce::MathConstants<float>::pi;
    constexpr float end = 2.8f * juce::MathConstants<float>::pi;
    const float top = 2.0f * juce::MathConstants<float>::pi;

    struct Case
    {
        double min, max, value;
        bool arc;
        float from, to;
    };
    // Where the range crosses zero, the arc runs between zero and the value. On -1..1 a value of
    // 0.5 sits at 0.75 of the turn, 1.2 pi + 0.75 * 1.6 pi = 2.4 pi, which is 0.4 pi past the top.
    // On -24..6 zero sits at 24 / 30 = 0.8 of the turn, so the arc for -24 runs from the start up
    // to that point.
    const Case cases[] = {
        { -1.0, 1.0, 0.0, false, 0.0f, 0.0f },                    // envAmount at 0: no arc
        { -1.0, 1.0, 0.5, true, top, top + 0.4f * juce::MathConstants<float>::pi },
        { -1.0, 1.0, -0.5, true, top - 0.4f * juce::MathConstants<float>::pi, top },
        { -24.0, 6.0, 0.0, false, 0.0f, 0.0f },                   // output at 0 dB
        { -24.0, 6.0, -24.0, true, start, start + 0.8f * 1.6f * juce::MathConstants<float>::pi },
        { 20.0, 20000.0, 20.0, false, 0.0f, 0.0f },               // not bipolar, at its minimum
        { 20.0, 20000.0, 20000.0, true, start, end },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.min) + ".." + juce::String (c.max) + " at " + juce::String (c.value));
        juce::Slider slider;
        slider.setRange (c.min, c.max);
        // No listener needs to hear of this; the slider just supplies its range and value to the
        // calculation.
        slider.setValue (c.value, juce::dontSendNotification);
        const auto pos = (float) slider.valueToProportionOfLength (slider.getValue());

        const auto arc = AcidLookAndFeel::valueArcAngles (slider, pos, start, end);
        EXPECT_EQ (! arc.isEmpty(), c.arc);
        // The angles of cases without an arc are fillers and are not compared.
        if (c.arc)
        {
            EXPECT_NEAR (arc.getStart(), c.from, 1.0e-4f);
            EXPECT_NEAR (arc.getEnd(), c.to, 1.0e-4f);
        }
    }
}

// These are exact matches, so one step in a single colour channel fails them. Changing a base
// colour of the palette means working out the values derived from it again, including lfo, which
// has to stay the midpoint of osc and accent.
TEST (Palette, ColoursDerivedByTheFrameworksArithmetic)
{
    EXPECT_EQ (Palette::osc.interpolatedWith (Palette::accent, 0.5f), Palette::lfo);
    EXPECT_EQ (Palette::accent.darker (0.9f).getARGB(), 0xff5f8610u);
    EXPECT_EQ (Palette::hot.darker (0.1f).getARGB(), 0xffe72a84u);
    EXPECT_EQ (Palette::panel.brighter (0.05f).getARGB(), 0xff2c3523u);
    EXPECT_EQ (Palette::panel.brighter (0.12f).getARGB(), 0xff394131u);
    EXPECT_EQ (Palette::voice.brighter (0.3f).getARGB(), 0xff6bf3dau);
}
