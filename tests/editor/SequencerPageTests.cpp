#include "editor/AcidLookAndFeel.h"
#include "editor/EditorTestSupport.h"
#include "editor/SequencerPage.h"
#include "sequencer/FactoryPatterns.h"

#include <gtest/gtest.h>

using brelvanix::ui::SequencerPage;
using brelvanix::ui::StepLanes;

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 1, false);
}

void click (StepLanes& grid, int step, StepLanes::Lane lane, int dy = 0)
{
    const auto centre = grid.cellBounds (step, lane).getCentre().translated (0, dy);
    ASSERT_EQ (grid.stepAt (centre), step);
    ASSERT_EQ (grid.laneAt (centre), lane);
    grid.mouseDown (mouseAt (grid, centre));
    grid.mouseUp (mouseAt (grid, centre));
}

struct Page
{
    AcidLookAndFeel lnf;
    SequencerPage page;
    std::vector<SequencerSettings> reported;

    Page()
    {
        page.setLookAndFeel (&lnf);
        page.onChange = [this] (const SequencerSettings& s) { reported.push_back (s); };
        page.resized();
    }
    ~Page() { page.setLookAndFeel (nullptr); }
};
} // namespace

TEST (SequencerPage, ClicksEditEveryLaneOfAStep)
{
    Page t;
    auto& grid = t.page.grid;
    const auto& step = [&] (int i) { return t.page.getSettings().pattern.steps[static_cast<size_t> (i)]; };

    // The note lane sets the pitch at the height clicked: the top is the octave above the root.
    const auto lane = grid.cellBounds (3, StepLanes::Lane::note);
    click (grid, 3, StepLanes::Lane::note, -lane.getHeight() / 2 + 1);
    EXPECT_EQ (step (3).gate, StepGate::note) << "a rest becomes a note";
    EXPECT_EQ (step (3).semitone, 12);
    click (grid, 3, StepLanes::Lane::note, lane.getHeight() / 2 - 1);
    EXPECT_EQ (step (3).semitone, 0);

    click (grid, 3, StepLanes::Lane::octave);
    EXPECT_EQ (step (3).octave, 1);
    click (grid, 3, StepLanes::Lane::octave);
    EXPECT_EQ (step (3).octave, -1);
    click (grid, 3, StepLanes::Lane::gate);
    EXPECT_EQ (step (3).gate, StepGate::rest);
    click (grid, 3, StepLanes::Lane::gate);
    EXPECT_EQ (step (3).gate, StepGate::tie);
    click (grid, 3, StepLanes::Lane::accent);
    click (grid, 3, StepLanes::Lane::slide);
    EXPECT_TRUE (step (3).accent);
    EXPECT_TRUE (step (3).slide);
    EXPECT_EQ (t.reported.size(), 8u) << "every edit is reported once";
    EXPECT_EQ (t.reported.back(), t.page.getSettings());
    EXPECT_EQ (step (2), PatternStep ({ 0, 0, StepGate::rest, false, false })) << "its neighbours stay";
}

TEST (SequencerPage, GeneratorButtonsAndSettingsChangeThePattern)
{
    Page t;
    t.page.scaleBox.setSelectedItemIndex (static_cast<int> (ScaleKind::minorPentatonic), juce::sendNotificationSync);
    t.page.densitySlider.setValue (1.0, juce::sendNotificationSync);
    t.page.randomButton.triggerClick();
    brelvanix::test::pumpMessages (50);

    const auto& s = t.page.getSettings();
    EXPECT_EQ (s.generator.scale, ScaleKind::minorPentatonic);
    for (int i = 0; i < s.pattern.length; ++i)
    {
        const auto& step = s.pattern.steps[static_cast<size_t> (i)];
        EXPECT_EQ (step.gate, StepGate::note);
        EXPECT_TRUE (inScale (ScaleKind::minorPentatonic, step.semitone));
    }
    // The seed shown gives the pattern again.
    GeneratorSettings g = s.generator;
    EXPECT_EQ (PatternGenerator::generate (g).steps, s.pattern.steps);

    t.page.clearButton.triggerClick();
    brelvanix::test::pumpMessages (50);
    for (const auto& step : t.page.getSettings().pattern.steps)
        EXPECT_EQ (step.gate, StepGate::rest);

    t.page.lengthSlider.setValue (7, juce::sendNotificationSync);
    t.page.rateButtons[3]->triggerClick();
    brelvanix::test::pumpMessages (50);
    EXPECT_EQ (t.page.getSettings().pattern.length, 7);
    EXPECT_EQ (t.page.getSettings().pattern.rate, StepRate::thirtySecond);
    EXPECT_TRUE (t.page.rateButtons[3]->getToggleState());

    t.page.patternBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    Pattern first;
    ASSERT_TRUE (makeFactoryPattern (factoryPatterns[0].name, first));
    EXPECT_EQ (t.page.getSettings().pattern, first);
}

TEST (SequencerPage, ShownSettingsAreNotReportedBackAndNothingTakesFocus)
{
    Page t;
    SequencerSettings s;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    s.generator.seed = 77;
    t.page.setSettings (s);
    EXPECT_TRUE (t.reported.empty());
    EXPECT_EQ (t.page.grid.getPattern(), s.pattern);
    EXPECT_EQ (juce::roundToInt (t.page.seedSlider.getValue()), 77);

    SequencerSettings bad = s;
    bad.pattern.length = 40;
    t.page.setSettings (bad);
    EXPECT_EQ (t.page.getSettings(), s) << "invalid settings are not shown";

    for (auto* c : brelvanix::test::findAll<juce::Component> (t.page))
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }

    int exported = 0;
    t.page.onExportMidi = [&] (int bars) { exported = bars; };
    t.page.exportButton.triggerClick();
    brelvanix::test::pumpMessages (50);
    EXPECT_EQ (exported, 4) << "four bars unless chosen otherwise";
}
