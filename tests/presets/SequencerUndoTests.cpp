/*
 * Checks how edits of the sequencer take part in the undo history and in the preset's edited mark.
 * An edit goes in through setSequencerSettings with a name for its step, EditHistory undoes or
 * redoes it, and the tests then read back the settings, the step names and soundDiffersFromPreset.
 * Knob changes and preset loads share that history, so the order of mixed steps matters as well.
 * Starting or stopping the sequencer is neither a step nor an edit of the sound.
 */
#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"

#include <functional>

using presets_test::FreshHomeTest;

namespace
{
class SequencerUndoTest : public FreshHomeTest
{
protected:
    // Sets only the enabled flag and the pattern; the generator keeps its defaults. The check
    // inside is an EXPECT because GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    static SequencerSettings withPattern (const char* factoryName)
    {
        SequencerSettings s;
        s.enabled = true;
        EXPECT_TRUE (makeFactoryPattern (factoryName, s.pattern));
        return s;
    }

    // As the state keeps it: its notation holds no pitch for rests and ties.
    static SequencerSettings stored (const SequencerSettings& s)
    {
        // Writes the settings to a tree and reads them into fresh ones. An edit that turns a note
        // into a tie leaves its pitch in memory, and that pitch is gone after this trip, so
        // expected values have to make the trip before they are compared with what the processor
        // holds.
        SequencerSettings read;
        EXPECT_TRUE (SequencerState::fromTree (SequencerState::toTree (s), read));
        return read;
    }

    // The name of the step that the next undo would take back, so it also shows which step is on
    // top of the history.
    static juce::String undoName (BrelvanixProcessor& p) { return p.undoManager.getUndoDescription(); }

    static bool sameSound (const SequencerSettings& a, const SequencerSettings& b) { return SequencerState::sameSound (a, b); }
};

// One row of the edit table: the name is handed to the processor and expected back as the step's
// description, and the function changes a copy of the starting settings in place.
struct Edit
{
    const char* name;
    std::function<void (SequencerSettings&)> apply;
};
} // namespace

TEST_F (SequencerUndoTest, EveryEditIsANamedStepThatUndoesAndRedoesExactlyAndMarksTheSound)
{
    // The rows cover notes, timing, the on switch and the generator. Density and Seed change no
    // note at all, yet they too must make a step and mark the sound. Step 5 is index 4, as the
    // names count from one.
    const std::vector<Edit> edits {
        { "Random pattern", [] (SequencerSettings& s) { s.generator.seed = 4711; s.pattern.steps = PatternGenerator::generate (s.generator).steps; } },
        { "Mutate pattern", [] (SequencerSettings& s) { s.pattern = PatternGenerator::mutate (s.pattern, s.generator, 99); } },
        { "Clear pattern", [] (SequencerSettings& s) { s.pattern = PatternGenerator::cleared (s.pattern); } },
        { "Edit step 5", [] (SequencerSettings& s) { s.pattern.steps[4].accent = ! s.pattern.steps[4].accent; s.pattern.steps[4].gate = StepGate::tie; } },
        { "Shift pattern left", [] (SequencerSettings& s) { s.pattern = PatternGenerator::shifted (s.pattern, true); } },
        { "Transpose up", [] (SequencerSettings& s) { s.pattern = PatternGenerator::transposed (s.pattern, 1); } },
        { "Sequencer off", [] (SequencerSettings& s) { s.enabled = false; } },
        { "Swing", [] (SequencerSettings& s) { s.pattern.swing = 0.62f; } },
        { "Pattern length", [] (SequencerSettings& s) { s.pattern.length = 7; } },
        { "Density", [] (SequencerSettings& s) { s.generator.density = 0.4f; } },
        { "Seed", [] (SequencerSettings& s) { s.generator.seed = 31337; } },
    };

    for (const auto& edit : edits)
    {
        // A processor for each edit, so that no step or mark left by one row can make the next one
        // pass.
        BrelvanixProcessor p;
        p.setSequencerSettings (withPattern ("Slide City"));
        // Saving makes the starting pattern the preset's own. Without it the sound could already
        // count as edited, and the mark after the edit would prove nothing.
        p.presetManager.savePreset ("Start");
        ASSERT_FALSE (p.presetManager.soundDiffersFromPreset());
        const auto before = p.getSequencerSettings();

        SequencerSettings after = before;
        edit.apply (after);
        after = stored (after);
        // An edit that changed nothing would make the checks of undo and redo below meaningless.
        ASSERT_NE (after, before) << edit.name;
        p.setSequencerSettings (after, edit.name);
        EXPECT_EQ (p.getSequencerSettings(), after) << edit.name;
        EXPECT_EQ (undoName (p), edit.name);
        EXPECT_TRUE (p.presetManager.soundDiffersFromPreset()) << edit.name << " marks the sound as edited";

        ASSERT_TRUE (EditHistory::undo (p.apvts)) << edit.name;
        EXPECT_EQ (p.getSequencerSettings(), before) << edit.name;
        // The mark follows the sound and not the fact that something was edited: it goes with the
        // undo and comes back with the redo.
        EXPECT_FALSE (p.presetManager.soundDiffersFromPreset()) << edit.name << ": undone, the sound is the preset's again";

        ASSERT_TRUE (EditHistory::redo (p.apvts)) << edit.name;
        EXPECT_EQ (p.getSequencerSettings(), after) << edit.name;
        EXPECT_TRUE (p.presetManager.soundDiffersFromPreset()) << edit.name;
    }
}

TEST_F (SequencerUndoTest, ClearThenUndoTakesBackTheClearNotAnOlderKnobChange)
{
    BrelvanixProcessor p;
    p.setSequencerSettings (withPattern ("Slide City"), "Load pattern Slide City");
    const auto pattern = p.getSequencerSettings();

    auto& cutoff = *p.apvts.getParameter (ParamIDs::cutoff);
    // The knob change lies between two pattern steps, so the history reads load, cutoff, clear.
    // The first undo must take the clear and the second the cutoff, which works only if knobs and
    // patterns are kept in one order.
    EditHistory::UserGesture (p.apvts, cutoff).record ([&cutoff]
    {
        cutoff.beginChangeGesture();
        cutoff.setValueNotifyingHost (0.8f);
        cutoff.endChangeGesture();
    });

    auto cleared = pattern;
    cleared.pattern = PatternGenerator::cleared (cleared.pattern);
    p.setSequencerSettings (cleared, "Clear pattern");

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.getSequencerSettings(), pattern) << "the pattern is back";
    EXPECT_NEAR (cutoff.getValue(), 0.8f, 1.0e-4f) << "the knob change before it stays";
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_NEAR (cutoff.getValue(), cutoff.getDefaultValue(), 1.0e-4f);
    // The second undo took only the knob change; the step that loaded the pattern is still in the
    // history.
    EXPECT_EQ (p.getSequencerSettings(), pattern);
}

TEST_F (SequencerUndoTest, TheRestOfADragJoinsTheStepItsStartMade)
{
    BrelvanixProcessor p;
    p.setSequencerSettings (withPattern ("Slide City"), "Load pattern Slide City");
    const auto before = p.getSequencerSettings();

    auto s = before;
    for (float swing : { 0.55f, 0.6f, 0.7f })
    {
        s.pattern.swing = swing;
        // The last argument says whether the change joins the step before it. It is false for
        // 0.55, where the drag starts and opens a step of its own, and true for 0.6 and 0.7.
        // Joining from the start would merge the drag into the loading of the pattern.
        p.setSequencerSettings (s, "Swing", swing != 0.55f);
    }
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.getSequencerSettings(), before) << "one drag, one step";
    ASSERT_TRUE (EditHistory::redo (p.apvts));
    // Redo goes to where the drag ended, not to the 0.55 that opened the step.
    EXPECT_FLOAT_EQ (p.getSequencerSettings().pattern.swing, 0.7f);
}

TEST_F (SequencerUndoTest, TheRunSwitchIsNoStepNoEditAndUndoLeavesItAlone)
{
    BrelvanixProcessor p;
    p.setSequencerSettings (withPattern ("Slide City"), "Load pattern Slide City");
    auto cleared = p.getSequencerSettings();
    cleared.pattern = PatternGenerator::cleared (cleared.pattern);
    p.setSequencerSettings (cleared, "Clear pattern");
    p.presetManager.savePreset ("Start");
    // Counted after the save and just before the switch, so the count and the top name below show
    // that the switch added no step, although it is given a name.
    const auto steps = p.undoManager.getUndoDescriptions().size();

    auto running = cleared;
    running.running = true;
    p.setSequencerSettings (running, "Run");
    EXPECT_TRUE (p.getSequencerSettings().running);
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset()) << "running is no edit of the sound";
    EXPECT_EQ (undoName (p), "Clear pattern");
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), steps);

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    // The step being undone was made before the switch was turned on. Putting its old settings
    // back whole would bring back the old run flag too, so undo has to keep the present one.
    EXPECT_TRUE (p.getSequencerSettings().running) << "undo changes the sound, not the transport";
    EXPECT_EQ (p.getSequencerSettings().pattern, withPattern ("Slide City").pattern);
}

TEST_F (SequencerUndoTest, APresetWithoutAPatternLeavesItAndOneWithAPatternReplacesItAsOneStep)
{
    BrelvanixProcessor p;
    writeFile ("A Plain.bxpreset", presetText ({ { "cutoff", 1500.0 } }));
    ASSERT_TRUE (p.presetManager.loadPreset ("A Plain"));

    auto edited = withPattern ("Slide City");
    // The comparisons below cover the generator as well, so a load that kept the steps but
    // replaced this seed would fail.
    edited.generator.seed = 4242;
    p.setSequencerSettings (edited, "Random pattern");
    ASSERT_TRUE (p.presetManager.soundDiffersFromPreset());

    // The next preset has no pattern of its own: the edited one stays, and so does ON...
    writeFile ("B Plain.bxpreset", presetText ({ { "cutoff", 2500.0 } }));
    // B Plain was written after A Plain was loaded, so stepping on has to find a file that was not
    // there before. The name is asserted next because the checks after it mean nothing if another
    // preset came up.
    p.presetManager.loadNextPreset();
    ASSERT_EQ (p.presetManager.getCurrentPresetName(), "B Plain");
    EXPECT_EQ (p.getSequencerSettings(), edited);
    EXPECT_NEAR (p.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 2500.0f, 0.1f);
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset()) << "the preset as loaded, with the pattern it left";
    EXPECT_EQ (undoName (p), "Load B Plain");

    // ...and undoing the load brings the name and its edited mark back with the same pattern.
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.getSequencerSettings(), edited);
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "A Plain");
    // A Plain was loaded before the pattern was set, so the pattern counts as a change to it. B
    // Plain was loaded with the pattern already there, which is why the same pattern left that one
    // unmarked.
    EXPECT_TRUE (p.presetManager.soundDiffersFromPreset());
    EXPECT_NEAR (p.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 1500.0f, 0.1f);

    // Init sets every parameter to its default and leaves the pattern, as one step.
    p.presetManager.resetToInit();
    EXPECT_EQ (p.getSequencerSettings(), edited);
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset());
    EXPECT_NEAR (p.apvts.getRawParameterValue (ParamIDs::cutoff)->load(), 420.0f, 0.1f);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "A Plain");
    EXPECT_EQ (p.getSequencerSettings(), edited);
    EXPECT_TRUE (p.presetManager.soundDiffersFromPreset());

    // A preset saved with a pattern loads it, unedited, over another one, as one undo step.
    ASSERT_TRUE (p.presetManager.savePreset ("With Pattern"));
    const auto other = withPattern ("Octave Pump");
    p.setSequencerSettings (other, "Load pattern Octave Pump");
    // B Plain goes in between so that the name and the pattern to be brought back come from
    // different steps: the name from this load, the pattern from the edit before it. The last undo
    // must restore both together.
    ASSERT_TRUE (p.presetManager.loadPreset ("B Plain"));
    ASSERT_EQ (p.getSequencerSettings(), other);
    ASSERT_TRUE (p.presetManager.loadPreset ("With Pattern"));
    EXPECT_EQ (p.getSequencerSettings(), edited);
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset());
    EXPECT_EQ (undoName (p), "Load With Pattern");
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.getSequencerSettings(), other) << "one undo puts the pattern back with the preset";
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "B Plain");
}

TEST_F (SequencerUndoTest, NoFactoryPresetTouchesThePatternAndSteppingMakesNoPatternSteps)
{
    BrelvanixProcessor p;
    auto line = withPattern ("Slide City");
    // Compared along with the steps after each load and each undo, so a preset that reset the
    // generator would be caught too.
    line.generator.seed = 43;
    p.setSequencerSettings (line, "Random pattern");
    const auto names = p.presetManager.getAllPresets();
    int factory = 0;
    for (const auto& name : names)
    {
        if (! PresetManager::isFactoryPreset (name))
            continue;
        ++factory;
        ASSERT_TRUE (p.presetManager.loadPreset (name)) << name;
        EXPECT_EQ (p.getSequencerSettings(), line) << name;
        EXPECT_FALSE (p.presetManager.soundDiffersFromPreset()) << name;
    }
    // Also guards the loop itself: if no name counted as a factory preset, it would load nothing
    // and every check in it would be skipped.
    EXPECT_EQ (factory, 25);
    // Every load undone leaves the line as it is; the last undo takes the line itself away.
    for (int i = 0; i < factory; ++i)
    {
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        EXPECT_EQ (p.getSequencerSettings(), line) << "undo " << i + 1;
    }
    // 25 loads and 25 undos lead back to the pattern's own step, so each load made exactly one.
    // Had a load recorded the pattern as a step of its own, a load's step would still be on top
    // here.
    EXPECT_EQ (undoName (p), "Random pattern");
}
