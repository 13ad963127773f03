/*
 * Drives the sequencer page and its step grid through synthetic mouse events, button clicks and
 * slider values, then checks the settings, the edit names and the drawn pixels that result. Most
 * tests use a page standing alone whose change callback records what it reports; one runs a whole
 * editor on a real processor to follow a pattern through preset marking, undo and redo. Button
 * clicks arrive as messages, so a test has to pump the message loop before it looks at their
 * effect, while grid events and slider values sent synchronously take effect before the call
 * returns.
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/PresetBar.h"
#include "editor/NoteSpelling.h"
#include "editor/SequencerPage.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"
#include "sequencer/PatternText.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

using brelvanix::ui::SequencerPage;
using brelvanix::ui::StepLanes;

namespace
{
// Gives one point as both the current and the mouse-down position, with a click count of one and
// the "was dragged" flag false. An event made here for mouseDrag therefore reports no drag
// distance, and a handler tested with it has to remember where its own drag began.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 1, false);
}

// Calls the grid's handlers directly, so the edit is done when this returns and no message loop is
// needed. dy moves the point up (negative) or down from the cell's centre, which matters in the
// note lane, where height chooses the pitch. A failed ASSERT leaves only this helper: the calling
// test goes on.
void click (StepLanes& grid, int step, StepLanes::Lane lane, int dy = 0)
{
    const auto centre = grid.cellBounds (step, lane).getCentre().translated (0, dy);
    // Checks that the point maps back to the intended step and lane before pressing, so a dy that
    // leaves the cell fails here and not as a puzzling wrong edit.
    ASSERT_EQ (grid.stepAt (centre), step);
    ASSERT_EQ (grid.laneAt (centre), lane);
    grid.mouseDown (mouseAt (grid, centre));
    grid.mouseUp (mouseAt (grid, centre));
}

struct Page
{
    // The order of the members matters: the menus are built with the look and the page with the
    // menus, and destruction runs the other way, so the page goes first and the look last.
    AcidLookAndFeel lnf;
    brelvanix::ui::ValueMenu menus { lnf };
    SequencerPage page { menus };
    std::vector<SequencerSettings> reported;
    std::vector<brelvanix::ui::SequencerEdit> edits;

    Page()
    {
        page.setLookAndFeel (&lnf);
        page.onChange = [this] (const SequencerSettings& s, const brelvanix::ui::SequencerEdit& e)
        {
            reported.push_back (s);
            edits.push_back (e);
        };
        // Lays out the children by hand, since the fixture itself gives the page no bounds.
        page.resized();
    }
    // The body of a destructor runs before its members are destroyed, so the page lets go of the
    // look while both still exist.
    ~Page() { page.setLookAndFeel (nullptr); }
};
} // namespace

TEST (SequencerPage, ClicksEditEveryLaneOfAStep)
{
    Page t;
    auto& grid = t.page.grid;
    // The lambda returns a copy of the step, read anew at each call, so a check after a click sees
    // the settings as they are then.
    const auto& step = [&] (int i) { return t.page.getSettings().pattern.steps[static_cast<size_t> (i)]; };

    // The note lane sets the pitch at the height clicked: the top is the octave above the root.
    const auto lane = grid.cellBounds (3, StepLanes::Lane::note);
    // Half the lane's height less one pixel lands just inside its edge. In a lane 40 pixels high,
    // for instance, dy is -19 for the top, which gives semitone 12, and the opposite click below
    // gives 0.
    click (grid, 3, StepLanes::Lane::note, -lane.getHeight() / 2 + 1);
    EXPECT_EQ (step (3).gate, StepGate::note) << "a rest becomes a note";
    EXPECT_EQ (step (3).semitone, 12);
    click (grid, 3, StepLanes::Lane::note, lane.getHeight() / 2 - 1);
    EXPECT_EQ (step (3).semitone, 0);

    // The octave goes round from 0 to 1 and then to -1.
    click (grid, 3, StepLanes::Lane::octave);
    EXPECT_EQ (step (3).octave, 1);
    click (grid, 3, StepLanes::Lane::octave);
    EXPECT_EQ (step (3).octave, -1);
    // The first click in the note lane left this gate at note, so two clicks here take it to tie
    // and then to rest.
    click (grid, 3, StepLanes::Lane::gate);
    EXPECT_EQ (step (3).gate, StepGate::tie);
    click (grid, 3, StepLanes::Lane::gate);
    EXPECT_EQ (step (3).gate, StepGate::rest);
    // The gate is at rest by now: accent and slide can be set on a step that does not sound.
    click (grid, 3, StepLanes::Lane::accent);
    click (grid, 3, StepLanes::Lane::slide);
    EXPECT_TRUE (step (3).accent);
    EXPECT_TRUE (step (3).slide);
    // Two clicks each in the note, octave and gate lanes and one each for accent and slide make
    // eight.
    EXPECT_EQ (t.reported.size(), 8u) << "every edit is reported once";
    EXPECT_EQ (t.reported.back(), t.page.getSettings());
    EXPECT_EQ (step (2), PatternStep ({ 0, 0, StepGate::rest, false, false })) << "its neighbours stay";
}

TEST (SequencerPage, GeneratorButtonsAndSettingsChangeThePattern)
{
    Page t;
    t.page.scaleBox.setSelectedItemIndex (static_cast<int> (ScaleKind::minorPentatonic), juce::sendNotificationSync);
    // At full density the generator leaves no rests, which is what lets the loop below expect a
    // note on each step within the length.
    t.page.densitySlider.setValue (1.0, juce::sendNotificationSync);
    t.page.randomButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());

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
    ASSERT_TRUE (brelvanix::test::deliverPending());
    // Goes over the whole step array, not just the first length steps, so nothing may linger past
    // the end of a shortened pattern.
    for (const auto& step : t.page.getSettings().pattern.steps)
        EXPECT_EQ (step.gate, StepGate::rest);

    t.page.lengthSlider.setValue (7, juce::sendNotificationSync);
    t.page.rateButtons[3]->triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_EQ (t.page.getSettings().pattern.length, 7);
    EXPECT_EQ (t.page.getSettings().pattern.rate, StepRate::thirtySecond);
    EXPECT_TRUE (t.page.rateButtons[3]->getToggleState());

    // Choosing a factory pattern replaces the length of 7 and the rate set just above as well as
    // the steps, hence the comparison of whole patterns.
    t.page.patternBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    Pattern first;
    ASSERT_TRUE (makeFactoryPattern (factoryPatterns[0].name, first));
    EXPECT_EQ (t.page.getSettings().pattern, first);
}

TEST (SequencerPage, ASeedTypedOrSteppedWritesItsLineAndRandomShowsTheSeedOfItsOwn)
{
    Page t;
    SequencerSettings start;
    start.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", start.pattern));
    t.page.setSettings (start);
    // Works out the steps expected for a seed independently of the page. Root and length come from
    // the pattern shown, because loading one through setSettings need not bring the generator's
    // own copies along; the scale and the other generator settings are taken as they stand.
    const auto lineOf = [&t] (uint32_t seed)
    {
        GeneratorSettings g = t.page.getSettings().generator;
        g.seed = seed;
        g.rootNote = t.page.getSettings().pattern.rootNote;
        g.length = t.page.getSettings().pattern.length;
        return PatternGenerator::generate (g).steps;
    };
    juce::Button* minus = nullptr;
    juce::Button* plus = nullptr;
    // The conditional picks which pointer to assign: a button reading "+" goes to plus, any other
    // to minus.
    for (auto* b : brelvanix::test::findAll<juce::Button> (t.page.seedSlider))
        (b->getButtonText() == "+" ? plus : minus) = b;
    ASSERT_NE (plus, nullptr);
    ASSERT_NE (minus, nullptr);

    // typed, +, -, then typed again after RANDOM: each writes that seed's line, as one named step.
    t.page.seedSlider.setValue (42, juce::sendNotificationSync);
    ASSERT_TRUE (brelvanix::test::deliverPending());
    // Shows that seed 42 really changes the line, so the comparison after it cannot pass on an
    // untouched pattern.
    EXPECT_NE (t.page.getSettings().pattern.steps, start.pattern.steps);
    EXPECT_EQ (t.page.getSettings().pattern.steps, lineOf (42));
    EXPECT_EQ (t.edits.back().name, "Seed");
    plus->triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_EQ (t.page.getSettings().generator.seed, 43u);
    // Kept as a copy, because the same seed is typed again after RANDOM has moved on and has to
    // give exactly these steps.
    const auto line43 = t.page.getSettings().pattern.steps;
    EXPECT_EQ (line43, lineOf (43));
    minus->triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_EQ (t.page.getSettings().pattern.steps, lineOf (42));

    // Two rounds, so that the second starts from a seed RANDOM chose and not from a typed one.
    for (int i = 0; i < 2; ++i)
    {
        t.page.randomButton.triggerClick();
        ASSERT_TRUE (brelvanix::test::deliverPending());
        const auto shown = static_cast<uint32_t> (juce::roundToInt (t.page.seedSlider.getValue()));
        EXPECT_EQ (shown, t.page.getSettings().generator.seed);
        EXPECT_EQ (t.page.getSettings().pattern.steps, lineOf (shown)) << "the seed shown is the line's";
    }
    t.page.seedSlider.setValue (43, juce::sendNotificationSync);
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_EQ (t.page.getSettings().pattern.steps, line43) << "a seed typed again gives its line again";

    // The number and both buttons explain themselves, from the start (a page whose look never
    // changes, as inside an editor that had its look first) and after the look changes.
    SequencerPage bare { t.menus };
    for (auto* page : { &bare, &t.page })
    {
        const auto parts = brelvanix::test::findAll<juce::Component> (page->seedSlider);
        // Guards the loop below, which would pass without checking anything if the slider had no
        // parts.
        ASSERT_GE (parts.size(), 3u);
        for (auto* part : parts)
        {
            // Parts that cannot carry a tooltip are passed over; those that can must have one that
            // mentions the seed.
            if (auto* tipped = dynamic_cast<juce::SettableTooltipClient*> (part))
            {
                EXPECT_TRUE (tipped->getTooltip().contains ("seed")) << (page == &bare ? "bare page" : "after a look change");
            }
        }
    }
    EXPECT_TRUE (t.page.randomButton.getTooltip().contains ("SEED"));
}

TEST (SequencerPage, ShownSettingsAreNotReportedBackAndNothingTakesFocus)
{
    Page t;
    SequencerSettings s;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    s.generator.seed = 77;
    t.page.setSettings (s);
    // Showing settings must stay silent. If setSettings called onChange, settings arriving from
    // the processor would come back to it as a new edit.
    EXPECT_TRUE (t.reported.empty());
    EXPECT_EQ (t.page.grid.getPattern(), s.pattern);
    EXPECT_EQ (juce::roundToInt (t.page.seedSlider.getValue()), 77);

    SequencerSettings bad = s;
    // A length of 40 is out of range. The page refuses the whole set and keeps what it showed,
    // rather than clamping the one bad value.
    bad.pattern.length = 40;
    t.page.setSettings (bad);
    EXPECT_EQ (t.page.getSettings(), s) << "invalid settings are not shown";

    // A child that took the focus when clicked would draw key presses away from the component that
    // had it.
    for (auto* c : brelvanix::test::findAll<juce::Component> (t.page))
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }

    int exported = 0;
    t.page.onExportMidi = [&] (int bars) { exported = bars; };
    t.page.exportButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_EQ (exported, 4) << "four bars unless chosen otherwise";
}

TEST (SequencerPage, EditsAreNamedStepsAndADragIsOne)
{
    Page t;
    SequencerSettings start;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", start.pattern));
    t.page.setSettings (start);
    t.page.clearButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    click (t.page.grid, 4, StepLanes::Lane::accent);
    t.page.upButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    ASSERT_EQ (t.edits.size(), 3u);
    EXPECT_EQ (t.edits[0].name, "Clear pattern");
    // Step names count from one while the grid counts from zero: index 4 is "Edit step 5".
    EXPECT_EQ (t.edits[1].name, "Edit step 5");
    EXPECT_EQ (t.edits[2].name, "Transpose up");
    for (const auto& e : t.edits)
        EXPECT_FALSE (e.continues);

    // A drag through the note lane: its first change starts the step, the rest continue it.
    t.edits.clear();
    auto& grid = t.page.grid;
    const auto from = grid.cellBounds (2, StepLanes::Lane::note).getCentre();
    // The end point lies 20 pixels above the lane's centre, so the drag changes pitch as well as
    // crossing steps.
    const auto to = grid.cellBounds (6, StepLanes::Lane::note).getCentre().translated (0, -20);
    grid.mouseDown (mouseAt (grid, from));
    grid.mouseDrag (mouseAt (grid, (from + to) / 2));
    grid.mouseDrag (mouseAt (grid, to));
    grid.mouseUp (mouseAt (grid, to));
    // Only a lower bound, because the number of changes depends on how the grid fills the steps
    // between two mouse positions. What is fixed is that the first opens the undo step, named
    // after the step where the drag began (index 2, so step 3), and that the later ones join it.
    ASSERT_GE (t.edits.size(), 2u);
    EXPECT_EQ (t.edits[0].name, "Edit step 3");
    EXPECT_FALSE (t.edits[0].continues);
    for (size_t i = 1; i < t.edits.size(); ++i)
        EXPECT_TRUE (t.edits[i].continues);
}

TEST (SequencerPage, RunSwitchesTheSequencerOnAndOffStopsTheRun)
{
    Page t;
    ASSERT_FALSE (t.page.getSettings().enabled);
    // One click on RUN has to set both enabled and running, since running with the sequencer off
    // is a state the page does not show as lit.
    t.page.runButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_TRUE (t.page.getSettings().enabled) << "RUN never lights with the sequencer off";
    EXPECT_TRUE (t.page.getSettings().running);
    EXPECT_TRUE (t.page.onButton.getToggleState());
    EXPECT_TRUE (t.page.runButton.getToggleState());
    EXPECT_EQ (t.edits.back().name, "Sequencer on");

    t.page.onButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    EXPECT_FALSE (t.page.getSettings().enabled);
    EXPECT_FALSE (t.page.getSettings().running);
    EXPECT_FALSE (t.page.runButton.getToggleState());

    // Settings from elsewhere that run with the sequencer off show RUN dark.
    SequencerSettings stale = t.page.getSettings();
    // The copy was taken after the sequencer went off, so enabled is false here and only running
    // is raised.
    stale.running = true;
    t.page.setSettings (stale);
    EXPECT_FALSE (t.page.runButton.getToggleState());
}

namespace
{
// The processor is declared before the editor that refers to it, so the editor is destroyed first.
struct EditorOnSequencerPage
{
    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);

    // Clicks the button only when no page exists yet, because a second click might switch back.
    // The click is a message, so the page is waited for before it is returned.
    SequencerPage& page()
    {
        if (findAll<SequencerPage> (*editor).empty())
            brelvanix::test::findOneByTooltip<juce::TextButton> (*editor, "Show the pattern sequencer in place of the middle sections (the lamp is lit while it plays)")
                ->triggerClick();
        brelvanix::test::pumpUntil ([this] { return ! findAll<SequencerPage> (*editor).empty(); });
        return *findAll<SequencerPage> (*editor).front();
    }
    // Reads the text on the preset bar's button, which includes the " *" that marks an edited
    // sound.
    juce::String shownPresetName()
    {
        auto& bar = *findAll<PresetBar> (*editor).front();
        return brelvanix::test::findOneByTooltip<juce::TextButton> (bar, "Choose a preset")->getButtonText();
    }
    // Hands the key straight to the editor, so no focus or window is needed, and returns whether
    // the editor used it. JUCE's command modifier is Ctrl on Linux and Windows and Cmd on macOS;
    // with shift the key means redo.
    bool ctrlZ (bool shift = false)
    {
        return editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier
                                                                            | (shift ? juce::ModifierKeys::shiftModifier : 0)), 0));
    }

    template <typename T>
    static std::vector<T*> findAll (juce::Component& c) { return brelvanix::test::findAll<T> (c); }
};
} // namespace

TEST (SequencerPage, ClearMarksTheSoundEditedAndCtrlZBringsThePatternBack)
{
    EditorOnSequencerPage t;
    SequencerSettings s;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    // The pattern goes in before the preset is saved, so that undoing the clear later returns to
    // exactly the saved state and the star disappears.
    t.processor.setSequencerSettings (s, "Load pattern Slide City");
    t.processor.presetManager.savePreset ("Mine");
    auto& page = t.page();
    ASSERT_EQ (page.getSettings().pattern, s.pattern);
    // The bar shows the saved name from the window's timer.
    brelvanix::test::pumpUntil ([&] { return t.shownPresetName() == "Mine"; });
    EXPECT_EQ (t.shownPresetName(), "Mine");

    // The processor takes the edit from the click's message, the window shows it on its timer.
    page.clearButton.triggerClick();
    // The result of the wait is not used: if it times out, the expectations after it show which of
    // the values was wrong.
    brelvanix::test::pumpUntil ([&]
    {
        return t.processor.getSequencerSettings().pattern == PatternGenerator::cleared (s.pattern) && t.shownPresetName() == "Mine *";
    });
    EXPECT_EQ (t.processor.getSequencerSettings().pattern, PatternGenerator::cleared (s.pattern));
    EXPECT_EQ (t.shownPresetName(), "Mine *");

    ASSERT_TRUE (t.ctrlZ());
    brelvanix::test::pumpUntil ([&]
    {
        return t.processor.getSequencerSettings().pattern == s.pattern && page.getSettings().pattern == s.pattern
               && t.shownPresetName() == "Mine";
    });
    EXPECT_EQ (t.processor.getSequencerSettings().pattern, s.pattern);
    EXPECT_EQ (page.getSettings().pattern, s.pattern) << "the page shows the pattern undo brought back";
    EXPECT_EQ (t.shownPresetName(), "Mine");

    // Redo has to bring back both the cleared pattern and the edited mark.
    ASSERT_TRUE (t.ctrlZ (true));
    brelvanix::test::pumpUntil ([&]
    {
        return page.getSettings().pattern == PatternGenerator::cleared (s.pattern) && t.shownPresetName() == "Mine *";
    });
    EXPECT_EQ (page.getSettings().pattern, PatternGenerator::cleared (s.pattern));
    EXPECT_EQ (t.shownPresetName(), "Mine *");
}

TEST (SequencerPage, GateCyclesRestToNoteToTieAndItsMarksDifferFromTheOctaves)
{
    Page t;
    auto& grid = t.page.grid;
    const auto gateOf = [&] { return t.page.getSettings().pattern.steps[6].gate; };
    ASSERT_EQ (gateOf(), StepGate::rest);
    EXPECT_EQ (grid.gateText (6), "REST");
    EXPECT_EQ (grid.octaveText (6), "");

    // Each entry is what a click leads to, not what it starts from. The fourth returns to ON,
    // which proves that the cycle closes, and leaves the gate there for the octave checks.
    const std::vector<std::pair<StepGate, const char*>> cycle {
        { StepGate::note, "ON" }, { StepGate::tie, "TIE" }, { StepGate::rest, "REST" }, { StepGate::note, "ON" } };
    for (const auto& [gate, text] : cycle)
    {
        click (grid, 6, StepLanes::Lane::gate);
        EXPECT_EQ (gateOf(), gate);
        EXPECT_EQ (grid.gateText (6), text);
    }

    for (const char* text : { "+1", "-1", "" })
    {
        click (grid, 6, StepLanes::Lane::octave);
        EXPECT_EQ (grid.octaveText (6), text);
        EXPECT_NE (grid.octaveText (6), grid.gateText (6)) << "no mark means two things";
    }
}

TEST (SequencerPage, TheLanesNameNotesAsTheySoundAfterTheRootAndTransposition)
{
    Page t;
    SequencerSettings s;
    ASSERT_TRUE (PatternText::parse ("C D# G C'", s.pattern));
    t.page.setSettings (s);
    auto& grid = t.page.grid;
    // Asks the grid again at each call, so the same lambda serves before and after the root moves.
    const auto names = [&] { return std::vector<juce::String> { grid.noteText (0), grid.noteText (1), grid.noteText (2), grid.noteText (3) }; };
    EXPECT_EQ (names(), (std::vector<juce::String> { "C", "Eb", "G", "C" })) << "C minor is written with flats";

    t.page.upButton.triggerClick();
    ASSERT_TRUE (brelvanix::test::deliverPending());
    // Transposing moves the root by a semitone, from C to C#. The steps keep their distances of 0,
    // 3, 7 and 12 from it, so the names become C#, E, G# and C#.
    EXPECT_EQ (t.page.rootSlider.getTextFromValue (t.page.rootSlider.getValue()), "C#2");
    EXPECT_EQ (names(), (std::vector<juce::String> { "C#", "E", "G#", "C#" })) << "as the export writes them";

    t.page.rootSlider.setValue (57, juce::sendNotificationSync); // A2
    EXPECT_EQ (names(), (std::vector<juce::String> { "A", "C", "E", "A" }));
}

TEST (SequencerPage, ThePlayingStepIsLitInTheAccentGreen)
{
    Page t;
    auto& grid = t.page.grid;
    grid.setBounds (0, 0, 1128, 172);
    // Takes a new snapshot at each call and samples the strip above the note cells. Four pixels in
    // from the cell's left edge, the point is meant to meet the background and not the step's
    // number.
    const auto colourIn = [&] (int step)
    {
        const auto image = grid.createComponentSnapshot (grid.getLocalBounds());
        const auto header = grid.cellBounds (step, StepLanes::Lane::note).withY (2).withHeight (4);
        return image.getPixelAt (header.getX() + 4, header.getCentreY());
    };
    const auto idle = colourIn (9);
    grid.setPlayingStep (9);
    const auto lit = colourIn (9);
    EXPECT_EQ (lit, Palette::accent) << "its number sits on the accent green";
    EXPECT_NE (idle, lit);
    EXPECT_NE (colourIn (10), Palette::accent) << "its neighbours are not lit";
}

TEST (SequencerPage, TheReplaceQuestionLooksAndAnswersAsThePresetBarsDoes)
{
    if (! brelvanix::test::readyDesktop())
        GTEST_SKIP() << "no display";
    Page t;
    const auto question = t.page.createReplaceDialog ("Mine");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace Pattern") << "titled in the preset dialogs' case";
    EXPECT_EQ (question->getAlertType(), juce::MessageBoxIconType::WarningIcon) << "and their sign, not a question mark";
    juce::StringArray buttons;
    for (auto* b : brelvanix::test::findAll<juce::TextButton> (*question))
        buttons.add (b->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({ "Replace", "Cancel" }));
    // Compares addresses: the dialog has to use the page's own look object, not just one of the
    // same type.
    EXPECT_EQ (&question->getLookAndFeel(), &t.lnf);
}

TEST (SequencerPage, ATieIsDrawnApartFromANoteInTheGateLane)
{
    Page t;
    auto& grid = t.page.grid;
    grid.setBounds (0, 0, 1128, 172);
    Pattern p;
    ASSERT_TRUE (PatternText::parse ("C _ C C", p));
    // The pattern goes straight to the grid, past the page. "_" parses as a tie, so step 0 is a
    // note and step 1 a tie.
    grid.setPattern (p);
    const auto image = grid.createComponentSnapshot (grid.getLocalBounds());
    // Inside each cell, beside its text: ON is filled green, TIE stays dark inside its green outline.
    const auto inside = [&] (int step)
    {
        const auto cell = grid.cellBounds (step, StepLanes::Lane::gate).reduced (2, 2);
        return image.getPixelAt (cell.getX() + 3, cell.getCentreY());
    };
    const auto edge = [&] (int step)
    {
        const auto cell = grid.cellBounds (step, StepLanes::Lane::gate).reduced (2, 2);
        return image.getPixelAt (cell.getX() + 1, cell.getCentreY());
    };
    const auto on = inside (0), tie = inside (1);
    // The limits are loose, with a wide gap between 80 and 150, so small changes of shade pass
    // while a filled tie or a hollow note fails.
    EXPECT_GT (on.getGreen(), 150) << "ON is filled";
    EXPECT_LT (tie.getGreen(), 80) << "TIE is not";
    EXPECT_GT (edge (1).getGreen(), 120) << "TIE's outline is the gate's green";
}

TEST (SequencerPage, NotesAreSpeltWithFlatsWhereTheKeyIsWrittenWithFlats)
{
    using brelvanix::ui::NoteSpelling::keyUsesFlats;
    // Roots are MIDI notes, 48 being a C. A mode follows the major key whose notes it shares: C
    // dorian has those of Bb major and takes flats, while D dorian has those of C major and does
    // not.
    const struct { int root; ScaleKind scale; bool flats; const char* key; } keys[] = {
        { 48, ScaleKind::minor, true, "C minor" },          { 57, ScaleKind::minor, false, "A minor" },
        { 50, ScaleKind::minor, true, "D minor" },          { 52, ScaleKind::minor, false, "E minor" },
        { 53, ScaleKind::major, true, "F major" },          { 55, ScaleKind::major, false, "G major" },
        { 58, ScaleKind::major, true, "Bb major" },         { 48, ScaleKind::major, false, "C major" },
        { 48, ScaleKind::minorPentatonic, true, "C minor pentatonic" },
        { 48, ScaleKind::dorian, true, "C dorian (Bb major)" }, { 50, ScaleKind::dorian, false, "D dorian (C major)" },
        { 48, ScaleKind::chromatic, false, "chromatic" },
    };
    for (const auto& k : keys)
        EXPECT_EQ (keyUsesFlats (k.root, k.scale), k.flats) << k.key;

    // On the page: C minor's third, sixth and seventh are Eb, Ab and Bb, in the lanes and the root.
    Page t;
    SequencerSettings s;
    s.generator.scale = ScaleKind::minor;
    // The text is written with sharps on purpose: the names must come from root and scale, not
    // from the way the notes were typed. Above root 48 these are 3, 8 and 10 semitones.
    ASSERT_TRUE (PatternText::parse ("D# G# A#", s.pattern));
    s.pattern.rootNote = 48;
    t.page.setSettings (s);
    EXPECT_EQ (t.page.grid.noteText (0), "Eb");
    EXPECT_EQ (t.page.grid.noteText (1), "Ab");
    EXPECT_EQ (t.page.grid.noteText (2), "Bb");
    s.pattern.rootNote = 58; // Bb minor
    t.page.setSettings (s);
    // With 48 shown as C2, 58 lies ten semitones higher, which is Bb2.
    EXPECT_EQ (t.page.rootSlider.getTextFromValue (58), "Bb2");
    s.generator.scale = ScaleKind::major; // A# major is written as Bb major too
    t.page.setSettings (s);
    EXPECT_EQ (t.page.rootSlider.getTextFromValue (58), "Bb2");
    s.pattern.rootNote = 54; // F# major: sharps
    t.page.setSettings (s);
    EXPECT_EQ (t.page.rootSlider.getTextFromValue (54), "F#2");
    // 54 + 3 = 57, the A that the root slider would show as A2.
    EXPECT_EQ (t.page.grid.noteText (0), "A") << "F# plus three semitones";
}

TEST (SequencerPage, TheChosenPatternOfTheUsersIsRenamedOrDeletedFromItsMenu)
{
    // Supplies an unused path that becomes the pattern folder, so the test does not touch the
    // user's own patterns.
    juce::TemporaryFile place;
    const auto folder = place.getFile();
    ASSERT_TRUE (folder.createDirectory());
    Page t;
    t.page.setUserPatternFolder (folder);
    SequencerSettings s;
    s.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    s.pattern.steps[0].accent = ! s.pattern.steps[0].accent; // no factory pattern
    t.page.setSettings (s);
    ASSERT_TRUE (t.page.savePatternAs ("Mine"));
    ASSERT_TRUE (t.page.savePatternAs ("Taken"));
    // Passing true allows the existing "Mine" to be replaced. It also makes "Mine" the latest one
    // saved, and so the chosen one, which the rename and delete below act on.
    ASSERT_TRUE (t.page.savePatternAs ("Mine", true));
    ASSERT_EQ (t.page.chosenUserPattern(), "Mine");

    // An item missing from the menu also counts as not enabled, so a false result does not prove
    // that the item is there.
    const auto itemEnabled = [&t] (int id)
    {
        for (int i = 0; i < t.page.patternBox.getNumItems(); ++i)
            if (t.page.patternBox.getItemId (i) == id)
                return t.page.patternBox.isItemEnabled (id);
        return false;
    };
    EXPECT_TRUE (itemEnabled (brelvanix::ui::PatternBox::renameItemId));
    EXPECT_TRUE (itemEnabled (brelvanix::ui::PatternBox::deleteItemId));

    // A second view of the same folder, made before the rename. It checks the files themselves and
    // not what the page believes about them.
    const UserPatterns store (folder);
    EXPECT_TRUE (t.page.renameChosenPattern ("Slides"));
    EXPECT_EQ (store.names(), juce::StringArray ({ "Slides", "Taken" }));
    EXPECT_EQ (t.page.chosenUserPattern(), "Slides") << "the menu names it by its new name";
    EXPECT_EQ (t.page.getSettings().pattern, s.pattern) << "the line is left as it is";

    EXPECT_TRUE (t.page.deleteChosenPattern());
    EXPECT_EQ (store.names(), juce::StringArray ({ "Taken" }));
    EXPECT_EQ (t.page.chosenUserPattern(), "");
    EXPECT_EQ (t.page.getSettings().pattern, s.pattern) << "deleting the file keeps the line";
    EXPECT_FALSE (itemEnabled (brelvanix::ui::PatternBox::renameItemId)) << "nothing of the user's is shown now";
    EXPECT_FALSE (itemEnabled (brelvanix::ui::PatternBox::deleteItemId));
    // With no user pattern chosen there is nothing to delete, and the call has to report that by
    // returning false.
    EXPECT_FALSE (t.page.deleteChosenPattern());
    // Closes anything still modal, which would otherwise block input to other components in the
    // tests that follow.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}
