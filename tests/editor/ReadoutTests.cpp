// How the editor draws values: the host's texts in a fixed width, a synced delay's real time, and
// bar markers that keep off the figures.
#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/EditorTestSupport.h"
#include "editor/FigureText.h"
#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
namespace FigureText = brelvanix::ui::FigureText;

namespace
{
// Checks the text and pixels of value readouts, from the alignment function alone up to a whole
// editor. The FigureText test compares strings, the ReadoutTest cases set parameters and read the
// label inside a knob, and the BarMarker test paints a slider into an image and samples its
// colours. Padding is for the screen alone: a shown text with its alignment removed must equal the
// text the host gets.
const juce::String fs = juce::String::charToString (FigureText::figureSpace);
// A figure space is as wide as a digit and a punctuation space as wide as a full stop, so together
// they can stand in for dropped decimals.
const juce::String ps = juce::String::charToString (FigureText::punctuationSpace);
} // namespace

TEST (FigureText, KeepsTheDroppedFiguresAsSpacesAndLeavesEveryOtherTextAsItIs)
{
    // Kilohertz texts are padded to the width of two decimals, after the unit. "1.2 kHz" lacks one
    // digit and gets one figure space; "1 kHz" lacks ".00" and gets a punctuation space and two
    // figure spaces. The other texts pass through unchanged.
    const struct { const char* host; juce::String shown; } cases[] = {
        { "1.17 kHz", "1.17 kHz" },
        { "1.2 kHz", "1.2 kHz" + fs },
        { "1 kHz", "1 kHz" + ps + fs + fs },
        { "11.6 kHz", "11.6 kHz" + fs },
        { "420 Hz", "420 Hz" },
        { "375 ms", "375 ms" },
        { "1.50 s", "1.50 s" },
        { "+3.0 dB", "+3.0 dB" },
        { "Off", "Off" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FigureText::aligned (c.host), c.shown) << c.host;
        EXPECT_EQ (FigureText::withoutAlignment (FigureText::aligned (c.host)), juce::String (c.host)) << c.host;
    }
}

class ReadoutTest : public ::testing::Test
{
protected:
    BrelvanixProcessor processor;
    // Declared after processor, which it refers to, so it is destroyed first.
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);

    brelvanix::ui::ParameterKnob& knob (const char* tooltip)
    {
        auto* k = findOneByTooltip<brelvanix::ui::ParameterKnob> (*editor, tooltip);
        // A reference cannot be null, so a missing knob throws; the test then fails with the
        // tooltip in the message.
        if (k == nullptr)
            throw std::runtime_error (std::string ("no knob ") + tooltip);
        return *k;
    }

    // The width the knob's value box draws its text in, with the editor's own typeface.
    float drawnWidth (brelvanix::ui::ParameterKnob& k, const juce::String& text)
    {
        auto* box = findAll<juce::Label> (k).front();
        const auto font = box->getLookAndFeel().getLabelFont (*box);
        // A font made from a typeface alone does not carry the label font's size, so the height is
        // copied over before measuring.
        juce::Font drawn (box->getLookAndFeel().getTypefaceForFont (font));
        drawn.setHeight (font.getHeight());
        return drawn.getStringWidthFloat (text);
    }
};

TEST_F (ReadoutTest, ACutoffDraggedThroughTheKilohertzKeepsItsWidthAndHostsSeeTheirTexts)
{
    auto& cutoff = knob ("Filter cutoff - the main squelch knob");
    auto* parameter = processor.apvts.getParameter ("cutoff");
    std::vector<float> widths;
    // All have one digit before the decimal point, so one width can fit them all; 11.6 kHz would
    // be a digit wider. They cover two decimals, one (1200 and 2500) and none (1000).
    for (const float hz : { 1170.0f, 1200.0f, 1220.0f, 1000.0f, 2500.0f })
    {
        // Sent synchronously, so the parameter and the label are up to date when they are read on
        // the next lines.
        cutoff.setValue (hz, juce::sendNotificationSync);
        const auto shown = findAll<juce::Label> (cutoff).front()->getText();
        EXPECT_EQ (FigureText::withoutAlignment (shown), parameter->getText (parameter->getValue(), 0)) << hz;
        widths.push_back (drawnWidth (cutoff, shown));
    }
    // Equal widths also need a typeface whose digits are all equally wide, since 1.17 and 1.22
    // contain no padding.
    for (size_t i = 1; i < widths.size(); ++i)
        EXPECT_NEAR (widths[i], widths[0], 0.01f) << "value " << i;
    EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (1200.0f), 0), "1.2 kHz");
}

TEST_F (ReadoutTest, ASyncedDelayShowsItsTimeAtTheTempoNowAndItsOwnTimeOtherwise)
{
    auto& time = knob ("Delay time in ms (when Sync is off)");
    auto* sync = processor.apvts.getParameter ("delaySync");
    auto* division = processor.apvts.getParameter ("delayDivision");
    auto* delayTime = processor.apvts.getParameter ("delayTime");
    // Set before sync goes on, so that the end of the test can show this time was kept while
    // synced times were displayed.
    delayTime->setValueNotifyingHost (delayTime->convertTo0to1 (250.0f));
    sync->setValueNotifyingHost (1.0f);

    // A dotted eighth (0.75 beats) at 133 BPM is 338 ms; a half note (2 beats) at 90 BPM 1.33 s.
    const struct { double bpm; int division; const char* shown; } cases[] = {
        { 133.0, 6, "338 ms" },
        { 120.0, 6, "375 ms" },
        { 90.0, 10, "1.33 s" },
    };
    // The time is beats times 60000 / BPM: 0.75 * 60000 / 120 = 375 ms. The first two cases share
    // a division, so there the readout must follow a change of tempo alone.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor.setOwnTempo (c.bpm, false));
        division->setValueNotifyingHost (division->convertTo0to1 ((float) c.division));
        // The label is refreshed while messages run, so the test pumps them until the text appears
        // instead of reading it once.
        EXPECT_TRUE (pumpUntil ([&] { return findAll<juce::Label> (time).front()->getText() == c.shown; }))
            << c.bpm << " BPM: " << findAll<juce::Label> (time).front()->getText();
    }
    sync->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return findAll<juce::Label> (time).front()->getText() == "250 ms"; }))
        << "unsynced: its own time, " << findAll<juce::Label> (time).front()->getText();
}

TEST (BarMarker, TheZeroPointOfABarAtItsDefaultKeepsToTheEdgesOffTheFigures)
{
    AcidLookAndFeel lnf;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange (40.0, 300.0, 0.1);
    bar.getProperties().set (AcidLookAndFeel::fillOriginProperty, 120.0);
    // The value equals the fill's origin, so the fill has no length and any red found is the
    // marker.
    bar.setValue (120.0, juce::dontSendNotification);
    bar.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);

    // Cleared to transparent, so untouched pixels have no red.
    juce::Image image (juce::Image::ARGB, 100, 22, true);
    {
        juce::Graphics g (image);
        const auto pos = (float) bar.valueToProportionOfLength (120.0) * 100.0f;
        lnf.drawLinearSlider (g, 0, 0, 100, 22, pos, 0.0f, 100.0f, juce::Slider::LinearBar, bar);
    }
    // (120 - 40) / (300 - 40) is about 0.308, which puts the marker at 30.8 of 100 pixels, rounded
    // to column 31. It may fall on either side of that, so the edge checks accept column 30 as
    // well.
    const int ox = (int) std::round (bar.valueToProportionOfLength (120.0) * 100.0);
    auto redAt = [&image] (int x, int y) { return image.getPixelAt (x, y).getRed() > 150; };
    EXPECT_TRUE (redAt (ox, 1) || redAt (ox - 1, 1)) << "marked at the top edge";
    EXPECT_TRUE (redAt (ox, 20) || redAt (ox - 1, 20)) << "and at the bottom edge";
    // Rows 6 to 15 are where the figures stand. Two columns on either side are checked too, so a
    // wider or slightly shifted line would also be caught.
    for (int y = 6; y <= 15; ++y)
        for (int x = ox - 2; x <= ox + 2; ++x)
            EXPECT_FALSE (redAt (x, y)) << "nothing through the figures' band at " << x << "," << y;
}
