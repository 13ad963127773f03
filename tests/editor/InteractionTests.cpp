/*
 * Drives the plugin's editor as a user would, with drags, wheel notches, typed text, shortcuts and
 * clicks, and checks what reaches the parameters, the undo history, the preset bar and the voices.
 * Many tests hand events made by mouseEvent() straight to a component's handlers and so need no
 * window; those that do need one skip without a display. InteractionTest pairs a processor with
 * its editor, StandaloneTest adds the audition keyboard and renders audio blocks, and DialogTest
 * uses a preset bar of its own. Order matters: record() flushes a parameter change into the value
 * tree before the history is examined, and a played note shows in a voice only after render().
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/ParameterMenu.h"
#include "plugin/BrelvanixProcessor.h"
#include "editor/PresetBar.h"
#include "editor/StandaloneSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

using namespace brelvanix::test;
using brelvanix::ui::WithContextMenu;

namespace
{
// The tests look knobs up by these texts through knob(), so a tooltip reworded in the editor has
// to be reworded here as well.
const juce::String cutoffTip = "Filter cutoff - the main squelch knob";
const juce::String resonanceTip = "Resonance. Up high it screams; at the top the filter whistles on its own";
const juce::String tuneTip = "Transpose in semitones";
const juce::String releaseTip = "Amp envelope release";

// Builds an event whose position and press point are both in the coordinates of c. It counts as a
// drag as soon as the position differs from the press point, so a press passes the same point
// twice.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                             juce::Point<float> downAt)
{
    // Every event a moment of its own: a slider ignores a second wheel event of the same time.
    static juce::int64 sequence = 0;
    // The counter is added to the clock, so that two events made within one millisecond still
    // differ: at 5000 ms the first two calls give 5001 and 5002.
    const auto now = juce::Time (juce::Time::currentTimeMillis() + ++sequence);
    // The event's own time also serves as the time of the press, and the click count is fixed at
    // 1, so a double-click has to be tested by calling its handler directly.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, downAt, now, 1, position != downAt);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys leftShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// A drag on a component through the given points (component coordinates), all with the given
// modifiers, then the release.
void drag (juce::Component& c, std::vector<juce::Point<float>> points, std::vector<juce::ModifierKeys> mods)
{
    // Neither list may be empty, since the first and last entries of both are read. The first
    // point stays the press point of the whole gesture.
    const auto start = points.front();
    c.mouseDown (mouseEvent (c, start, mods.front(), start));
    // Modifier i belongs to the move that arrives at point i, and the last modifier serves for the
    // points beyond the list. With { left } the whole drag is a plain one; with { left, left,
    // leftShift, left } only the move to the third point is fine.
    for (size_t i = 1; i < points.size(); ++i)
        c.mouseDrag (mouseEvent (c, points[i], mods[std::min (i, mods.size() - 1)], start));
    // The release still carries the last modifiers, button included, where a real release would
    // report the button as up.
    c.mouseUp (mouseEvent (c, points.back(), mods.back(), start));
}

// The editor here is never put on a screen. It is declared after the processor it refers to, so it
// is also destroyed before it.
class InteractionTest : public ::testing::Test
{
protected:
    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);

    juce::Slider& knob (const juce::String& tooltip) { return *findOneByTooltip<juce::Slider> (*editor, tooltip); }
    // The value in the parameter's own unit, such as Hz for the cutoff, not the 0 to 1 that
    // getValue() gives. A choice reads as its index and a toggle as 0 or 1.
    float plain (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void setPlain (const char* id, float value)
    {
        // The host-facing setter takes the normalised value, hence the conversion first. Nothing
        // on the editor is touched, so this sets a starting point without a user's gesture.
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    // What the value-tree state records on its timer, recorded at once.
    void record() { processor.apvts.copyState(); }
    // The value-tree state's recording timer itself, run now (it keeps its own schedule after).
    void runRecordingTimer()
    {
        ((juce::Timer&) processor.apvts).timerCallback();
        deliverPending();
    }
    PresetBar& bar() { return *findAll<PresetBar> (*editor).front(); }
    // The button is found by its tooltip because its text is the very thing that changes with the
    // preset.
    juce::String shownPresetName() { return findOneByTooltip<juce::TextButton> (bar(), "Choose a preset")->getButtonText(); }
    juce::TextButton& barButton (const juce::String& text)
    {
        // A button with a tooltip of its own is passed over. The button that shows the preset's
        // name has one, and it reads "Init" as well while that preset is loaded, so the text alone
        // could pick it instead of the real Init button.
        for (auto* b : findAll<juce::TextButton> (bar()))
            if (b->getButtonText() == text && b->getTooltip().isEmpty())
                return *b;
        // Googletest reports the exception as a failure of the running test, so callers can use
        // the reference without a check.
        throw std::runtime_error ("no bar button");
    }
    bool ctrl (juce::juce_wchar key, bool shift = false)
    {
        // Goes straight to the editor's key handler, so no window or focus is involved. The result
        // says whether the editor took the key, not whether there was anything to undo or redo.
        return editor->keyPressed (juce::KeyPress ((int) key,
                                                   juce::ModifierKeys (juce::ModifierKeys::commandModifier
                                                                       | (shift ? juce::ModifierKeys::shiftModifier : 0)),
                                                   0));
    }
};

// Types text into a knob's value box as a user would, then leaves the box.
void typeInto (juce::Slider& slider, const juce::String& text)
{
    // Opens the text editor inside the slider's value box, which is a Label. Without that step the
    // label has no current editor to type into.
    slider.showTextBox();
    auto* box = findAll<juce::Label> (slider).front();
    auto* field = box->getCurrentTextEditor();
    // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
    // checks as well.
    ASSERT_NE (field, nullptr);
    // The text goes in without a notification. It takes effect when the editor closes, and the
    // false passed to hideEditor() means that the contents are kept and not discarded.
    field->setText (text, false);
    box->hideEditor (false);
}
} // namespace

//==============================================================================
TEST_F (InteractionTest, ValueBoxesReadWhatTheyShowAndRefuseWhatIsNoValue)
{
    auto& cutoff = knob (cutoffTip);
    auto& resonance = knob (resonanceTip);
    auto& release = knob (releaseTip);

    // The cutoff box reads a number with a unit or just its prefix: "2 kHz" is 2000 and "3k" is
    // 3000.
    typeInto (cutoff, "2 kHz");
    EXPECT_NEAR (plain ("cutoff"), 2000.0f, 0.5f);
    typeInto (cutoff, "3k");
    EXPECT_NEAR (plain ("cutoff"), 3000.0f, 0.5f);
    // A bare number is taken in the unit the box shows, not the one the parameter stores:
    // resonance is typed in percent, so 80 becomes 0.8, and the release in milliseconds, so 25
    // becomes 0.025 seconds.
    typeInto (resonance, "80");
    EXPECT_NEAR (plain ("resonance"), 0.8f, 1.0e-5f);
    typeInto (release, "25");
    EXPECT_NEAR (plain ("aRelease"), 0.025f, 1.0e-6f);

    // Refused: the value stays, and the box shows it again.
    typeInto (cutoff, "abc");
    EXPECT_NEAR (plain ("cutoff"), 3000.0f, 0.5f);
    // Shown as the host shows it, "3 kHz", with the dropped point and figures kept as spaces of
    // their width so that the readout keeps its width.
    const auto shown = juce::String ("3 kHz") + juce::String::charToString (0x2008) + juce::String::charToString (0x2007)
                       + juce::String::charToString (0x2007);
    EXPECT_EQ (cutoff.getTextFromValue (cutoff.getValue()), shown);
    EXPECT_EQ (findAll<juce::Label> (cutoff).front()->getText(), shown);
    // The parameter's own text has no padding. The spaces are added on the knob alone, so they
    // must not move into the parameter's text conversion.
    auto* parameter = processor.apvts.getParameter ("cutoff");
    EXPECT_EQ (parameter->getText (parameter->getValue(), 0), "3 kHz") << "hosts see the text as it always was";
    typeInto (cutoff, shown);
    EXPECT_NEAR (plain ("cutoff"), 3000.0f, 0.5f) << "the shown text reads back as its value";
}

TEST_F (InteractionTest, AWholeDragIsOneUndoStep)
{
    auto& cutoff = knob (cutoffTip);
    const auto before = plain ("cutoff");

    // The drag goes 50 pixels up in four moves. Points above the component's top edge are fine, as
    // a real drag also continues outside the control it began on.
    drag (cutoff, { { 36, 20 }, { 36, 10 }, { 36, 0 }, { 36, -10 }, { 36, -30 } }, { left });
    record();
    const auto after = plain ("cutoff");
    // The drag has to move the value far, or an undo that took back only its last move could pass
    // for a full one.
    EXPECT_GT (after, before * 1.5f);

    EXPECT_TRUE (ctrl ('z'));
    EXPECT_NEAR (plain ("cutoff"), before, before * 1.0e-5f) << "back to where the drag began, not part of the way";
    EXPECT_NEAR (cutoff.getValue(), before, before * 1.0e-4f) << "the knob follows";

    EXPECT_TRUE (ctrl ('z', true));
    EXPECT_NEAR (plain ("cutoff"), after, after * 1.0e-5f);
    // The shortcut counts as handled even with an empty redo history, and the value must not move.
    EXPECT_TRUE (ctrl ('y'));
    EXPECT_NEAR (plain ("cutoff"), after, after * 1.0e-5f) << "nothing left to redo";

    // Undo once more and redo stays available even after the recording timer ran (run here, after
    // the changes were recorded).
    EXPECT_TRUE (ctrl ('z'));
    // A new action on the undo manager throws away what could be redone. Recording after an undo
    // therefore must not log the value that the undo itself has just set, neither here nor when
    // the timer does it.
    record();
    runRecordingTimer();
    EXPECT_TRUE (processor.undoManager.canRedo());
    EXPECT_TRUE (ctrl ('Z', true)); // Shift may report the capital letter
    EXPECT_NEAR (plain ("cutoff"), after, after * 1.0e-5f);
}

TEST_F (InteractionTest, TheHostsAutomationDuringAndAfterADragStaysOutOfTheHistory)
{
    auto& cutoff = knob (cutoffTip);
    auto& resonance = *processor.apvts.getParameter ("resonance");
    const auto before = plain ("cutoff");
    // Sets a normalised value from another thread, as a host does, and then records on this one.
    // Joining the thread first makes the order certain: the change is complete before record()
    // looks for it.
    const auto automate = [this] (const char* id, float value)
    {
        std::thread host ([this, id, value] { processor.apvts.getParameter (id)->setValueNotifyingHost (value); });
        host.join();
        record();
    };

    // The host automates the resonance between the drag's moves, from its own thread.
    const juce::Point<float> start { 36, 20 };
    cutoff.mouseDown (mouseEvent (cutoff, start, left, start));
    // The loop adds 0.1 before each use, so the host's values run from about 0.2 to 0.5. The
    // running sum is kept to compare against later, since it carries its own rounding.
    float automated = 0.1f;
    for (const auto y : { 10.0f, 0.0f, -10.0f, -30.0f })
    {
        // Each move of the open drag is followed by a recorded host change. If those went into the
        // history they would either add steps of their own or be undone together with the drag.
        cutoff.mouseDrag (mouseEvent (cutoff, { 36, y }, left, start));
        automate ("resonance", automated += 0.1f);
    }
    cutoff.mouseUp (mouseEvent (cutoff, { 36, -30 }, left, start));
    record();
    const auto after = plain ("cutoff");
    ASSERT_GT (after, before * 1.5f);
    // The list holds one entry for each undoable step, so its size is the number of times undo
    // would work.
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1) << "the drag, and nothing of the host's";

    EXPECT_TRUE (ctrl ('z'));
    EXPECT_NEAR (plain ("cutoff"), before, before * 1.0e-5f);
    EXPECT_FLOAT_EQ (resonance.getValue(), automated) << "the host's value stays";

    // The host automates the very knob now: the redo stays, and brings back the user's value.
    automate ("cutoff", 0.441f);
    runRecordingTimer();
    EXPECT_TRUE (processor.undoManager.canRedo());
    EXPECT_TRUE (ctrl ('z', true));
    // Redo sets the value the user had dragged to, whatever the host has put there in between.
    EXPECT_NEAR (plain ("cutoff"), after, after * 1.0e-5f);
    EXPECT_NEAR (cutoff.getValue(), after, after * 1.0e-4f) << "the knob follows";
    EXPECT_FALSE (processor.undoManager.canRedo());
}

// Runs five ways of changing one knob through the same check: one more step in the history, an
// undo to the exact value before, and a redo to the exact value after.
TEST_F (InteractionTest, EveryKindOfGestureOnAKnobIsOneStepThatUndoes)
{
    auto& resonance = knob (resonanceTip);
    auto& parameter = *processor.apvts.getParameter ("resonance");
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.2f;

    // The first three gestures go through the knob's own handlers, the last two through the
    // functions behind the context menu and its dialog. All five must group their change the same
    // way.
    const std::vector<std::pair<const char*, std::function<void()>>> gestures {
        { "a wheel notch", [&] { resonance.mouseWheelMove (mouseEvent (resonance, { 36, 40 }, {}, { 36, 40 }), notch); } },
        { "a typed value", [&] { typeInto (resonance, "20"); } },
        { "a double-click", [&] { resonance.mouseDoubleClick (mouseEvent (resonance, { 36, 40 }, left, { 36, 40 })); } },
        { "the menu's reset", [&] { brelvanix::ui::setAsOneStep (parameter, processor.apvts, 0.65f); } },
        { "the dialog's typed value", [&] { brelvanix::ui::applyTypedText (parameter, processor.apvts, "90"); } },
    };

    for (const auto& [what, gesture] : gestures)
    {
        // Away from the default first, so that each gesture changes the value.
        setPlain ("resonance", 0.4f);
        // The starting value is recorded before the steps are counted, so steps + 1 is the gesture
        // alone and the undo stops at 0.4, not at the result of the gesture before.
        record();
        const auto steps = processor.undoManager.getUndoDescriptions().size();
        const auto before = parameter.getValue();
        gesture();
        record();
        // A gesture that changed nothing would leave no step, and the undo below would then take
        // back something else, so the test stops here in that case.
        ASSERT_NE (parameter.getValue(), before) << what;
        const auto after = parameter.getValue();
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), steps + 1) << what;

        editor->undo();
        EXPECT_FLOAT_EQ (parameter.getValue(), before) << what;
        editor->redo();
        EXPECT_FLOAT_EQ (parameter.getValue(), after) << what;
    }
}

TEST_F (InteractionTest, ChoiceChangesAreUndoneOneByOne)
{
    // The selectors are told apart only by their place in the list that findAll returns: 0 is the
    // wave, 3 the filter mode, 5 the glide mode. Adding or moving a selector in the editor shifts
    // these indices in several tests.
    auto& filterMode = *findAll<BrelvanixEditor::Segmented> (*editor)[3];
    auto& distMode = *findOneByTooltip<juce::ComboBox> (
        *editor, "Overdrive: smooth.  Tube: warm, asymmetric.  Fuzz: buzzy.  Hard Clip: brutal.  Foldback: metallic "
                 "wavefolding.  Rectify: octave-up growl.  Crush: bits and sample rate");
    auto& pingPong = *findButtonByText<juce::TextButton> (*editor, "PING-PONG");

    filterMode.buttons[3]->onClick();
    record();
    // The ids of the combo box start at 1 while the parameter counts its choices from 0, so id 3
    // is choice 2. After the undo below, choice 0 reads as id 1.
    distMode.setSelectedId (3, juce::sendNotificationSync);
    record();
    pingPong.setToggleState (false, juce::sendNotificationSync);
    record();
    EXPECT_EQ (plain ("filterMode"), 3.0f);
    EXPECT_EQ (plain ("distMode"), 2.0f);
    EXPECT_EQ (plain ("delayPingPong"), 0.0f);

    editor->undo();
    EXPECT_EQ (plain ("delayPingPong"), 1.0f);
    EXPECT_EQ (plain ("distMode"), 2.0f);
    editor->undo();
    EXPECT_EQ (plain ("distMode"), 0.0f);
    EXPECT_EQ (distMode.getSelectedId(), 1);
    EXPECT_EQ (plain ("filterMode"), 3.0f);
    editor->undo();
    EXPECT_EQ (plain ("filterMode"), 0.0f);
    EXPECT_EQ (filterMode.selected, 0);
    // Three changes were made and three undone. An empty history here shows that no control left a
    // second step behind, for example one from its own display being updated.
    EXPECT_FALSE (processor.undoManager.canUndo());

    editor->redo();
    editor->redo();
    editor->redo();
    EXPECT_EQ (plain ("filterMode"), 3.0f);
    EXPECT_EQ (plain ("distMode"), 2.0f);
    EXPECT_EQ (plain ("delayPingPong"), 0.0f);
}

TEST_F (InteractionTest, APresetLoadIsOneStepWithItsNameAndTheEditedMark)
{
    // Makes the sound differ from the loaded preset, so that the undo of the later load has an
    // edited state to return to and not just a preset.
    setPlain ("cutoff", 1234.0f);
    record();
    EXPECT_EQ (shownPresetName(), "Init"); // until the next refresh
    bar().refresh();
    EXPECT_EQ (shownPresetName(), juce::String ("Init") + PresetBar::editedMark) << "the sound differs from Init";

    barButton (">").onClick();
    // The name is read back, since which preset comes after Init depends on the list of presets.
    // The test only needs it to be another one.
    const auto loaded = processor.presetManager.getCurrentPresetName();
    ASSERT_NE (loaded, "Init");
    EXPECT_EQ (shownPresetName(), loaded) << "loading clears the mark";
    const auto presetCutoff = plain ("cutoff");

    // An edit marks the name; undoing it clears the mark again.
    auto& cutoff = knob (cutoffTip);
    drag (cutoff, { { 36, 20 }, { 36, -20 } }, { left });
    record();
    // After an edit the mark appears when the bar is refreshed, done by hand here. After a load,
    // an undo or a redo the name must be right at once, so those checks have no refresh before
    // them.
    bar().refresh();
    EXPECT_EQ (shownPresetName(), loaded + PresetBar::editedMark);
    editor->undo();
    EXPECT_EQ (shownPresetName(), loaded);
    EXPECT_NEAR (plain ("cutoff"), presetCutoff, presetCutoff * 1.0e-5f);

    // Undoing the load brings back the sound and the name from before it, in one step.
    editor->undo();
    // The name has to travel with the parameters through the history. If only the sound came back,
    // the bar would go on showing the loaded preset's name over Init's edited sound.
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Init");
    EXPECT_NEAR (plain ("cutoff"), 1234.0f, 0.05f);
    EXPECT_EQ (shownPresetName(), juce::String ("Init") + PresetBar::editedMark);

    editor->redo();
    EXPECT_EQ (shownPresetName(), loaded);
    EXPECT_NEAR (plain ("cutoff"), presetCutoff, presetCutoff * 1.0e-5f);

    // Init is one step too; saving clears the mark.
    barButton ("Init").onClick();
    // 420 is the cutoff of the Init sound, and also the parameter's default that the tests of the
    // reset and of the saved files rely on.
    EXPECT_FLOAT_EQ (plain ("cutoff"), 420.0f);
    editor->undo();
    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), loaded);
    drag (cutoff, { { 36, 20 }, { 36, -20 } }, { left });
    record();
    bar().refresh();
    EXPECT_EQ (shownPresetName(), loaded + PresetBar::editedMark);
    // The "(none)" adds nothing to the name, so the preset is called just "Edited Copy". Saving
    // makes the present sound the one to compare against, and the mark goes without a refresh.
    bar().saveWith ("(none)", "Edited Copy");
    EXPECT_EQ (shownPresetName(), "Edited Copy");
}

TEST_F (InteractionTest, UndoButtonsFollowTheHistoryAndNeverTakeTheFocus)
{
    auto& undoButton = *findButtonByText<juce::TextButton> (*editor, "Undo");
    auto& redoButton = *findButtonByText<juce::TextButton> (*editor, "Redo");
    EXPECT_FALSE (undoButton.isEnabled());
    EXPECT_FALSE (redoButton.isEnabled());
    // If these buttons could take the keyboard focus, a click on one would take the keys away from
    // the host or from whatever had them.
    EXPECT_FALSE (undoButton.getWantsKeyboardFocus());
    EXPECT_FALSE (redoButton.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (undoButton.getBounds(), juce::Rectangle<int> (652, 34, 44, 26));

    findAll<BrelvanixEditor::Segmented> (*editor)[0]->buttons[1]->onClick();
    record();
    ((juce::Timer&) *editor).timerCallback();
    // After the click on the selector the buttons catch up when the editor's timer callback runs,
    // called directly just above. After a click on Undo or Redo they are up to date without it.
    EXPECT_TRUE (undoButton.isEnabled());
    undoButton.onClick();
    EXPECT_EQ (plain ("wave"), 0.0f);
    EXPECT_FALSE (undoButton.isEnabled());
    EXPECT_TRUE (redoButton.isEnabled());
    redoButton.onClick();
    EXPECT_EQ (plain ("wave"), 1.0f);
}

//==============================================================================
TEST_F (InteractionTest, ShiftDragMovesTenTimesMoreSlowlyWithoutAJump)
{
    auto& cutoff = knob (cutoffTip);
    // Measures the place along the knob's travel, from 0 to 1. A drag covers equal parts of the
    // travel for equal distances, whereas the same distance in Hz depends on where the knob
    // stands.
    const auto position = [&cutoff] { return cutoff.valueToProportionOfLength (cutoff.getValue()); };

    const auto p0 = position();
    // The full travel takes 250 pixels, so 25 pixels are 25 / 250 = 0.1 of it. With Shift it takes
    // ten times as many, and the same drag gives 0.01.
    drag (cutoff, { { 36, 40 }, { 36, 15 } }, { left }); // 25 pixels up
    EXPECT_NEAR (position() - p0, 0.1, 1.0e-4);

    const auto p1 = position();
    drag (cutoff, { { 36, 40 }, { 36, 15 } }, { leftShift });
    EXPECT_NEAR (position() - p1, 0.01, 1.0e-4);

    // Shift pressed and let go within one drag: each part moves at its own speed, from where the
    // knob is at that moment.
    const auto p2 = position();
    // The moves of 10 pixels each count as 10, 1 and 10 pixels, 21 / 250 = 0.084 in all. If the
    // knob measured from the press point when Shift changes, it would jump, since the whole
    // distance would be taken at the new speed.
    drag (cutoff, { { 36, 40 }, { 36, 30 }, { 36, 20 }, { 36, 10 } }, { left, left, leftShift, left });
    EXPECT_NEAR (position() - p2, (10.0 + 1.0 + 10.0) / 250.0, 1.0e-4);

    // Right and up increase, left and down decrease.
    const auto p3 = position();
    drag (cutoff, { { 36, 40 }, { 11, 40 } }, { left });
    EXPECT_NEAR (position() - p3, -0.1, 1.0e-4);

    // A knob with whole steps still creeps to the next step under a fine drag.
    auto& tune = knob (tuneTip);
    // Under Shift the 210 pixels are 210 / 2500 = 0.084 of the travel, or 2.016 of the 24
    // semitones, just past the second step and far from the third.
    drag (tune, { { 36, 40 }, { 36, 40 - 210.0f } }, { leftShift }); // 2 semitones: 250 / 24 pixels each, ten times over
    EXPECT_EQ (plain ("tune"), 2.0f);
}

TEST_F (InteractionTest, ShiftWheelGivesAFineStep)
{
    auto& resonance = knob (resonanceTip);
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.2f;

    const auto p0 = resonance.getValue();
    resonance.mouseWheelMove (mouseEvent (resonance, { 36, 40 }, {}, { 36, 40 }), notch);
    const auto normalStep = resonance.getValue() - p0;
    // JUCE's slider moves by 0.15 of its travel for a wheel delta of 1, so a delta of 0.2 gives
    // 0.03. The resonance runs evenly from 0 to 1, so its value changes by the same amount.
    EXPECT_NEAR (normalStep, 0.03, 1.0e-6);

    const auto p1 = resonance.getValue();
    resonance.mouseWheelMove (mouseEvent (resonance, { 36, 40 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                                          { 36, 40 }),
                              notch);
    EXPECT_NEAR (resonance.getValue() - p1, normalStep / 10.0, 1.0e-6);
    // The parameter must hold the small step as well; a coarser interval on either side would
    // round it away.
    EXPECT_NEAR (plain ("resonance"), (float) resonance.getValue(), 1.0e-6f);

    // Whole steps move by one step at least.
    auto& tune = knob (tuneTip);
    // A tenth of a notch would be 0.003 of 24 semitones, about 0.07 of one. Rounded to whole steps
    // that would be no movement at all, so the knob has to go one step regardless.
    tune.mouseWheelMove (mouseEvent (tune, { 36, 40 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier), { 36, 40 }),
                         notch);
    EXPECT_EQ (plain ("tune"), 1.0f);
}

TEST_F (InteractionTest, TheWheelStepsComboBoxesAndSelectors)
{
    // One notch of a mouse wheel as JUCE reports it on Linux.
    juce::MouseWheelDetails up {}, down {};
    // A positive delta is the wheel turned away from the user, which goes up the list towards the
    // first choice.
    up.deltaY = 50.0f / 256.0f;
    down.deltaY = -50.0f / 256.0f;

    auto& lfoWave = *findOneByTooltip<juce::ComboBox> (*editor, "LFO shape");
    ASSERT_EQ (plain ("lfoWave"), 1.0f);
    lfoWave.mouseWheelMove (mouseEvent (lfoWave, { 10, 10 }, {}, { 10, 10 }), down);
    EXPECT_EQ (plain ("lfoWave"), 2.0f) << "down the list";
    lfoWave.mouseWheelMove (mouseEvent (lfoWave, { 10, 10 }, {}, { 10, 10 }), up);
    EXPECT_EQ (plain ("lfoWave"), 1.0f);

    // Over a segment the wheel reaches the selector, and steps it the way it steps a combo box.
    auto& glide = *findAll<BrelvanixEditor::Segmented> (*editor)[5];
    auto& segment = *glide.buttons[0];
    ASSERT_EQ (plain ("glideMode"), 1.0f);
    // The event goes to the segment under the mouse. A JUCE component that does not handle the
    // wheel passes it to its parent, which is how the selector gets it.
    segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), down);
    EXPECT_EQ (plain ("glideMode"), 2.0f);
    segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), down);
    // Already at the last choice, 3, so this notch must neither wrap round to 0 nor leave the
    // range.
    segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), down);
    EXPECT_EQ (plain ("glideMode"), 3.0f) << "stops at the last choice";
    EXPECT_EQ (glide.selected, 3);
    segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), up);
    EXPECT_EQ (plain ("glideMode"), 2.0f);

    // Each wheel step is an undo step.
    record();
    editor->undo();
    // The last notch went from 3 to 2. Had the notches shared one step, the undo would have gone
    // back to 1, where the selector started.
    EXPECT_EQ (plain ("glideMode"), 3.0f);
}

// Every choice of the sections moves on to its next choice for a notch down and back for a notch up:
// one direction whatever the control looks like.
TEST_F (InteractionTest, TheWheelStepsEveryChoiceTheSameWay)
{
    juce::MouseWheelDetails up {}, down {};
    up.deltaY = 50.0f / 256.0f;
    down.deltaY = -50.0f / 256.0f;

    // Counts the controls visited, so that loops that find too few of them cannot pass unnoticed.
    int checked = 0;

    for (auto* box : findAll<juce::ComboBox> (*editor))
    {
        // Starting from the first choice leaves room for one notch down and one back up, whatever
        // the number of choices beyond two.
        box->setSelectedItemIndex (0, juce::sendNotificationSync);
        ASSERT_EQ (box->getSelectedItemIndex(), 0) << box->getTooltip();
        box->mouseWheelMove (mouseEvent (*box, { 10, 10 }, {}, { 10, 10 }), down);
        EXPECT_EQ (box->getSelectedItemIndex(), 1) << box->getTooltip() << ": down is the next choice";
        box->mouseWheelMove (mouseEvent (*box, { 10, 10 }, {}, { 10, 10 }), up);
        EXPECT_EQ (box->getSelectedItemIndex(), 0) << box->getTooltip() << ": up is the one before";
        ++checked;
    }

    for (auto* selector : findAll<BrelvanixEditor::Segmented> (*editor))
    {
        // Set through the attachment, so that the parameter changes and the selector follows it,
        // as with a value from outside.
        selector->attachment.setValueAsCompleteGesture (0.0f);
        ASSERT_EQ (selector->selected, 0);
        // The mouse is over the last segment while the first is selected. The wheel must go on
        // from the selected choice to 1 and not to the segment it happens to be over.
        auto& segment = *selector->buttons[selector->buttons.size() - 1];
        segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), down);
        EXPECT_EQ (selector->selected, 1) << selector->getTooltip() << ": down is the next choice";
        segment.mouseWheelMove (mouseEvent (segment, { 5, 5 }, {}, { 5, 5 }), up);
        EXPECT_EQ (selector->selected, 0) << selector->getTooltip() << ": up is the one before";
        ++checked;
    }

    EXPECT_EQ (checked, 5 + 6) << "five combo boxes and six selectors";
}

TEST (EditorInAWindow, CtrlZReachesTheEditorThroughItsWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();

    // As in a host or the Standalone: the editor inside a window of someone else's, nothing focused.
    BrelvanixProcessor processor;
    // The window is declared before the editor, so on leaving the test the editor goes first, then
    // the window that contained it and last the processor.
    juce::Component window;
    auto editor = std::make_unique<BrelvanixEditor> (processor);
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    ASSERT_TRUE (showOnScreen (window));

    findAll<BrelvanixEditor::Segmented> (*editor)[0]->buttons[1]->onClick();
    ASSERT_EQ (processor.apvts.getRawParameterValue ("wave")->load(), 1.0f);

    // The key goes in at the window's peer, the way the system delivers it. It has to find its way
    // to an editor that has no focus and is only a child of that window.
    window.getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("wave")->load(), 0.0f);
    window.getPeer()->handleKeyPress (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("wave")->load(), 1.0f);

    // Other keys are left to the host.
    EXPECT_FALSE (window.getPeer()->handleKeyPress (juce::KeyPress ('z')));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused == nullptr || ! editor->isParentOf (focused)) << "nothing in the editor took the focus";

    // The editor stops listening when it goes.
    editor.reset();
    // The window outlives the editor here. A key that still counted as handled would mean that
    // something of the editor was left registered with it.
    EXPECT_FALSE (window.getPeer()->handleKeyPress (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
}

TEST (EditorInAWindow, ARightClickOnScreenOpensAMenuAndChangesNothing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();

    BrelvanixProcessor processor;
    BrelvanixEditor editor (processor);
    ASSERT_TRUE (showOnScreen (editor));
    // The events enter at the peer in this test, so JUCE itself decides which component is under
    // the mouse and sends it the press, unlike the direct calls elsewhere.
    auto* peer = editor.getPeer();

    // The press opens the menu; the release lands once the menu is open, as a quick click does.
    const auto press = [peer] (juce::Point<int> at)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), right, 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
    };
    const auto release = [peer] (juce::Point<int> at)
    {
        // No button in the modifiers is what makes this event the release of the press before it.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), {}, 1.0f, 0.0f,
                                juce::Time::currentTimeMillis());
    };

    // One control of each kind: a knob, a toggle, a combo box and a segment of a selector. The
    // casts give the list a single element type.
    for (auto* target : { (juce::Component*) findOneByTooltip<juce::Slider> (editor, cutoffTip),
                          (juce::Component*) findButtonByText<juce::TextButton> (editor, "PING-PONG"),
                          (juce::Component*) findOneByTooltip<juce::ComboBox> (editor, "LFO shape"),
                          (juce::Component*) findAll<BrelvanixEditor::Segmented> (editor)[3]->buttons[2] })
    {
        // The whole state is compared as text, so a change to a parameter other than the clicked
        // one is noticed too.
        const auto before = processor.apvts.copyState().createXml()->toString();
        const auto at = editor.getLocalPoint (target, juce::Point<int> (target->getWidth() / 2, 10));
        press (at);
        // An open popup menu is a modal component, so exactly one means that the menu is there and
        // no second popup with it.
        const auto menuOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; };
        EXPECT_TRUE (pumpUntil (menuOpen)) << "no menu on " << typeid (*target).name();
        if (auto* combo = dynamic_cast<juce::ComboBox*> (target))
        {
            EXPECT_FALSE (combo->isPopupActive()) << "the parameter's menu, not the list of choices";
        }
        release (at);
        ASSERT_TRUE (letMenusSeeTheMouse());
        EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), before) << typeid (*target).name();

        // The next click only once this menu is gone.
        juce::PopupMenu::dismissAllActiveMenus();
        // Menus close through the message loop. Without this wait the old menu could still be
        // counted as the next control's, and the check that a menu opened would prove nothing.
        EXPECT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
            << "the menu on " << typeid (*target).name() << " stayed open";
    }
}

//==============================================================================
namespace
{
// Lists a menu's items in order, separators as "---", so that the contents and the grouping can be
// compared in one go. Submenus are not entered.
std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (it.getItem().isSeparator ? "---" : it.getItem().text);
    return texts;
}

// Runs an item's action directly, so no menu has to be shown. Text and action must both be there;
// if no item fits, the test fails but carries on.
void trigger (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action != nullptr)
            return it.getItem().action();
    ADD_FAILURE() << "no item " << text;
}

struct HostMenu : juce::HostProvidedContextMenu
{
    juce::PopupMenu getEquivalentPopupMenu() const override
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Show automation");
        return menu;
    }
    void showNativeMenu (juce::Point<int>) const override {}
};

// Gives a menu for whichever parameter is asked about and remembers that parameter. The member is
// mutable because the interface makes the method const.
struct Host : juce::AudioProcessorEditorHostContext
{
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        asked = p;
        return std::make_unique<HostMenu>();
    }
    mutable const juce::AudioProcessorParameter* asked = nullptr;
};
} // namespace

TEST_F (InteractionTest, RightClickMenuOffersResetAndTypingAfterTheHostsItems)
{
    bool typed = false;
    // The menu is built but never shown. The callback stands for what the control does when a
    // value is to be typed, so the test sees that choosing the item calls it.
    auto menu = editor->createParameterMenu ("cutoff", [&typed] { typed = true; });
    // Then the hardware controller's items: cutoff is bound to CC 74 by default.
    EXPECT_EQ (itemTexts (menu), (std::vector<juce::String> { "Reset to default", "Type a value...", "---", "MIDI Learn",
                                                               "MIDI Learn on One Channel", "Forget MIDI CC 74" }));

    setPlain ("cutoff", 3000.0f);
    trigger (menu, "Reset to default");
    EXPECT_FLOAT_EQ (plain ("cutoff"), 420.0f);
    trigger (menu, "Type a value...");
    EXPECT_TRUE (typed);
    editor->undo();
    EXPECT_NEAR (plain ("cutoff"), 3000.0f, 0.5f) << "the reset is an undo step";

    Host host;
    editor->setHostContext (&host);
    // Built with an empty callback: the typing item is listed all the same. The host's items come
    // first, with a separator between them and the editor's own.
    const auto hosted = itemTexts (editor->createParameterMenu ("resonance", {}));
    EXPECT_EQ (hosted, (std::vector<juce::String> { "Show automation", "---", "Reset to default", "Type a value...", "---",
                                                     "MIDI Learn", "MIDI Learn on One Channel", "Forget MIDI CC 71" }));
    EXPECT_EQ (host.asked, processor.apvts.getParameter ("resonance"));
    // The host object ends with this test body while the editor lives on in the fixture, so the
    // editor must let go of it before that.
    editor->setHostContext (nullptr);

    // Typing a value for a control without a value box: what the parameter reads, or nothing.
    auto& filterMode = *processor.apvts.getParameter ("filterMode");
    // The text is matched to a choice without regard to case: "bp" picks choice 3, which reads
    // "BP". A text that fits no choice leaves the parameter as it was.
    brelvanix::ui::applyTypedText (filterMode, processor.apvts, "bp");
    EXPECT_EQ (plain ("filterMode"), 3.0f);
    brelvanix::ui::applyTypedText (filterMode, processor.apvts, "wobble");
    EXPECT_EQ (plain ("filterMode"), 3.0f);

    if (haveDisplay()) // an alert window is a top-level window
    {
        juce::Desktop::getInstance().getDisplays();
        ignoreXErrors();
        EXPECT_EQ (brelvanix::ui::createTypeValueDialog (filterMode)->getTextEditorContents ("value"), "BP");
    }
}

TEST_F (InteractionTest, RightClickOpensTheMenuInsteadOfActing)
{
    // The casts check that the editor really builds its controls from the classes that intercept a
    // right-click. A plain JUCE control would give null and stop the test at the assertion below.
    auto* toggle = dynamic_cast<WithContextMenu<juce::TextButton>*> (findButtonByText<juce::TextButton> (*editor, "PING-PONG"));
    auto* combo = dynamic_cast<WithContextMenu<juce::ComboBox>*> (findOneByTooltip<juce::ComboBox> (*editor, "LFO shape"));
    auto* knobControl = dynamic_cast<brelvanix::ui::ParameterKnob*> (&knob (cutoffTip));
    auto& selector = *findAll<BrelvanixEditor::Segmented> (*editor)[3];
    auto* segment = selector.buttons[2];
    auto* arrow = dynamic_cast<WithContextMenu<BrelvanixEditor::ArrowButton>*> (findAll<BrelvanixEditor::ArrowButton> (*editor)[0]);
    ASSERT_TRUE (toggle != nullptr && combo != nullptr && knobControl != nullptr && arrow != nullptr);

    // Every control has its menu; here each one only counts its openings.
    int opened = 0;
    // Each control gets its own copy of the function, and all copies raise the same counter. The
    // segment has none: its right-click has to end up at the selector it belongs to.
    toggle->onContextMenu = combo->onContextMenu = knobControl->onContextMenu = arrow->onContextMenu =
        selector.onContextMenu = [&opened] { ++opened; };

    const auto before = processor.apvts.copyState().createXml()->toString();
    // Press, a move of 25 pixels and release, all with the right button. The same gesture with the
    // left one would turn the knob by a tenth of its travel, press the buttons and open the combo
    // box.
    for (juce::Component* c : { (juce::Component*) toggle, (juce::Component*) combo, (juce::Component*) knobControl,
                                (juce::Component*) segment, (juce::Component*) arrow })
        drag (*c, { { 5, 5 }, { 5, -20 } }, { right });

    // One opening for each control, so a menu must not open again on the move or the release.
    EXPECT_EQ (opened, 5);
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), before) << "no right-click changed a value";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "no combo list opened";
}

//==============================================================================
TEST_F (InteractionTest, EveryControlShowsATooltipInTheEditorsWindow)
{
    using brelvanix::ui::Tooltips;
    // The component that shows the tips has to be a child of the editor, and a single one, or two
    // tips could show at once.
    ASSERT_EQ (findAll<Tooltips> (*editor).size(), 1u);
    int checked = 0;

    for (auto* c : findAll<juce::Component> (*editor))
    {
        // Only controls a user can operate need a tip. Labels, panels and the like are passed over
        // and not counted.
        if (dynamic_cast<juce::Slider*> (c) == nullptr && dynamic_cast<juce::ComboBox*> (c) == nullptr
            && dynamic_cast<juce::Button*> (c) == nullptr)
            continue;

        EXPECT_TRUE (Tooltips::tipOf (*c).isNotEmpty()) << typeid (*c).name() << " "
                                                        << (dynamic_cast<juce::Button*> (c) != nullptr
                                                                ? dynamic_cast<juce::Button*> (c)->getButtonText()
                                                                : juce::String());
        ++checked;
    }

    // 35 knobs, 5 combo boxes, 7 toggles and 3 arrows; the selectors' 20 segments; the preset
    // bar's 6 buttons; undo and redo; the zoom button, the SEQ switch, the quality button, the MIDI
    // button and the About button.
    EXPECT_EQ (checked, 35 + 5 + 7 + 3 + 20 + 6 + 2 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ (Tooltips::tipOf (*findAll<BrelvanixEditor::Segmented> (*editor)[5]->buttons[2]),
               "Glide between notes: off, always, only when going up, or only when going down");
    // barButton() returns only buttons whose own tooltip is empty, so the text must come from
    // somewhere other than the button, which is why the check above asks tipOf() and not
    // getTooltip().
    EXPECT_EQ (Tooltips::tipOf (barButton (">")), "Next preset");
}

//==============================================================================
namespace
{
// The processor type makes the editor believe it runs in the Standalone, the one case in which it
// has an audition keyboard. SetUp() checks both before a test relies on them.
class StandaloneTest : public ::testing::Test
{
protected:
    StandaloneProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);
    std::set<int> keysDown;

    BrelvanixEditor::AuditionKeyboard& keyboard() { return *findAll<BrelvanixEditor::AuditionKeyboard> (*editor).front(); }

    void SetUp() override
    {
        ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        ASSERT_EQ (findAll<BrelvanixEditor::AuditionKeyboard> (*editor).size(), 1u);
        // The state of the real keyboard is replaced by the set keysDown. A test changes the set
        // and then tells the editor that the key state changed, as JUCE would.
        keyboard().isKeyDown = [this] (int key) { return keysDown.count (key) > 0; };
        processor.setPlayConfigDetails (0, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    // Runs one block of 256 samples, a little over 5 ms. Notes from the keyboard reach the voices
    // only in processBlock(), and the MIDI passed in is empty, so what sounds was played on the
    // editor.
    void render()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // The first voice is enough for these tests, since they play one note at a time.
    const Voice& voice() { return processor.getVoiceManager().voices[0]; }
};
} // namespace

TEST (AuditionKeyboard, OnlyTheStandaloneHasOne)
{
    BrelvanixProcessor hosted;
    BrelvanixEditor hostedEditor (hosted);
    EXPECT_TRUE (findAll<BrelvanixEditor::AuditionKeyboard> (hostedEditor).empty());
    EXPECT_TRUE (findAll<juce::MidiKeyboardComponent> (hostedEditor).empty());
    // Height without the keyboard; the Standalone adds the keyboard's height to this same 742.
    EXPECT_EQ (hostedEditor.getHeight(), 742);
}

TEST_F (StandaloneTest, TheKeyboardSitsBelowTheInstrumentAndTakesNoFocus)
{
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 742 + BrelvanixEditor::AuditionKeyboard::height);
    EXPECT_EQ (keyboard().getBounds(), juce::Rectangle<int> (0, 742, 1180, BrelvanixEditor::AuditionKeyboard::height));

    for (auto* c : findAll<juce::Component> (*editor))
        EXPECT_FALSE (c->getWantsKeyboardFocus() || c->getMouseClickGrabsKeyboardFocus()) << typeid (*c).name();
}

TEST_F (StandaloneTest, MouseNotesReachTheVoices)
{
    // The keyboard finds the key under the mouse only in a window on the screen.
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    ASSERT_TRUE (showOnScreen (*editor));

    auto& keys = *findAll<juce::MidiKeyboardComponent> (*editor).front();
    const auto key = keys.getRectangleForKey (45);
    ASSERT_FALSE (key.isEmpty());

    // Near the bottom of the key a click is hard: an accent.
    const juce::Point<float> at { key.getCentreX(), key.getBottom() - 2.0f };
    keys.mouseDown (mouseEvent (keys, at, left, at));
    render();
    EXPECT_EQ (processor.getVoiceManager().countSounding(), 1);
    EXPECT_EQ (voice().targetNote, 45);
    EXPECT_TRUE (voice().accented);
    keys.mouseUp (mouseEvent (keys, at, {}, at));
    EXPECT_FALSE (keyboard().state.isNoteOn (1, 45));

    // Near the top it is soft; with Shift it is an accent wherever it lands.
    const juce::Point<float> top { key.getCentreX(), key.getY() + 4.0f };
    keys.mouseDown (mouseEvent (keys, top, left, top));
    render();
    EXPECT_FALSE (voice().accented);
    EXPECT_LT (voice().velocity, 0.3f);
    keys.mouseUp (mouseEvent (keys, top, {}, top));
    // The release and the new press fall into one block. The same spot that gave a soft note a
    // moment ago must now give an accent through Shift alone.
    keys.mouseDown (mouseEvent (keys, top, leftShift, top));
    render();
    EXPECT_TRUE (voice().accented);
    keys.mouseUp (mouseEvent (keys, top, {}, top));
}

TEST_F (StandaloneTest, ComputerKeysPlayTwoRowsWithOctaveShiftAndAccent)
{
    keysDown = { 'z' };
    // Tells the editor only that some key changed; it then asks isKeyDown which ones are held.
    editor->keyStateChanged (true);
    render();
    EXPECT_EQ (voice().targetNote, 48);
    EXPECT_FLOAT_EQ (voice().velocity, 80.0f / 127.0f);
    EXPECT_FALSE (voice().accented);

    keysDown = {};
    editor->keyStateChanged (false);
    EXPECT_FALSE (keyboard().state.isNoteOn (1, 48));

    // The upper row starts an octave higher; Shift plays an accent.
    keysDown = { 'e' };
    // The modifiers are passed in, so Shift can be played without the real keyboard. The lower row
    // starts at 48 and the upper at 60, and "e" is the fifth key of it, four semitones up.
    keyboard().handleKeyStateChange (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    render();
    EXPECT_EQ (voice().targetNote, 60 + 4);
    EXPECT_TRUE (voice().accented);
    keysDown = {};
    keyboard().handleKeyStateChange ({});

    // Each press moves the keys by an octave: 48 to 60, then down twice to 36. The "s" below is
    // then 37, one semitone above "z".
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('=')));
    EXPECT_EQ (keyboard().getLowestNote(), 60);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('-')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('-')));
    EXPECT_EQ (keyboard().getLowestNote(), 36);
    keysDown = { 's' };
    editor->keyStateChanged (true);
    EXPECT_TRUE (keyboard().state.isNoteOn (1, 37));
    keysDown = {};
    editor->keyStateChanged (false);

    // Typing into a value box plays nothing.
    keysDown = { 'x' };
    // The false says that keys are not to play now. Otherwise "x" would start note 38, two
    // semitones above the lowest.
    keyboard().handleKeyStateChange ({}, false);
    EXPECT_FALSE (keyboard().state.isNoteOn (1, 38));
    keysDown = {};
    keyboard().handleKeyStateChange ({}, false);

    // With Ctrl the letters are shortcuts, never notes: Ctrl+Z undoes.
    findAll<BrelvanixEditor::Segmented> (*editor)[0]->buttons[1]->onClick();
    processor.apvts.copyState();
    keysDown = { 'z' };
    // The "z" is held as before, and without Ctrl it would start note 36. The same key then goes
    // to keyPressed() as the shortcut and sets the wave back.
    keyboard().handleKeyStateChange (juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (keyboard().state.isNoteOn (1, 36));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("wave")->load(), 0.0f);
}

// The keyboard runs from C1 to C8, and the last key is whole: as wide as the others, and with its
// right edge drawn inside the window, at every zoom.
TEST_F (StandaloneTest, TheLastKeyIsWhollyVisible)
{
    auto& keys = *findAll<juce::MidiKeyboardComponent> (*editor).front();

    for (const auto zoom : { 75, 100, 125, 150 })
    {
        editor->chooseZoom (zoom);
        ASSERT_EQ (keys.getWidth(), editor->getWidth()) << zoom;
        const auto last = keys.getRectangleForKey (108);
        const auto before = keys.getRectangleForKey (107);
        EXPECT_FLOAT_EQ (last.getWidth(), before.getWidth()) << zoom;
        EXPECT_LE (last.getRight(), (float) keys.getWidth() - 1.0f) << zoom << ": room for its outline";

        // The rightmost column of the window, low on the key, is the key's outline, not the key.
        const auto image = keys.createComponentSnapshot (keys.getLocalBounds(), false);
        // Both pixels lie six rows above the bottom, where there are only white keys. One is in
        // the last column, the other in the middle of the last key, so the outline must come out
        // clearly darker.
        const auto edge = image.getPixelAt (image.getWidth() - 1, image.getHeight() - 6);
        const auto inside = image.getPixelAt ((int) last.getCentreX(), image.getHeight() - 6);
        EXPECT_NE (edge, inside) << zoom;
        EXPECT_LT (edge.getBrightness(), inside.getBrightness() - 0.2f) << zoom;
    }
    editor->chooseZoom (100);
}

// The keys the computer keys play are marked by a bar along their top, which follows "-" and "=".
TEST_F (StandaloneTest, TheComputerKeysOctaveIsShownOnTheKeyboard)
{
    auto& keys = *findAll<juce::MidiKeyboardComponent> (*editor).front();
    const auto hot = juce::Colour (0xffff2f92u);

    const auto checkBarFrom = [&] (int lowest)
    {
        ASSERT_EQ (keyboard().getLowestNote(), lowest);
        const auto area = keyboard().getComputerKeysArea();
        EXPECT_NEAR (area.getX(), keys.getRectangleForKey (lowest).getX(), 1.0f) << lowest;
        // The computer keys reach 28 semitones above their lowest note, so from 48 the bar ends
        // with the right edge of key 76. One pixel of tolerance covers the rounding of the key
        // edges.
        EXPECT_NEAR (area.getRight(), keys.getRectangleForKey (lowest + 28).getRight(), 1.0f) << lowest;

        const auto image = keyboard().createComponentSnapshot (keyboard().getLocalBounds(), false);
        const auto y = BrelvanixEditor::AuditionKeyboard::computerKeysBarHeight / 2;
        // Two pixels inside each end the bar must have its colour; four pixels outside it must
        // not. The conditions below keep the outer points within the image when the bar touches an
        // edge.
        EXPECT_EQ (image.getPixelAt (area.getX() + 2, y), hot) << lowest;
        EXPECT_EQ (image.getPixelAt (area.getRight() - 2, y), hot) << lowest;
        // Left and right of it the keys' top is as always.
        if (area.getX() > 4)
        {
            EXPECT_NE (image.getPixelAt (area.getX() - 4, y), hot) << lowest;
        }
        if (area.getRight() < image.getWidth() - 4)
        {
            EXPECT_NE (image.getPixelAt (area.getRight() + 4, y), hot) << lowest;
        }
    };

    checkBarFrom (48);
    editor->keyPressed (juce::KeyPress ('='));
    checkBarFrom (60);
    editor->keyPressed (juce::KeyPress ('-'));
    editor->keyPressed (juce::KeyPress ('-'));
    checkBarFrom (36);

    // At the top the bar ends with the keyboard.
    for (int i = 0; i < 8; ++i)
        editor->keyPressed (juce::KeyPress ('='));
    // Five presses go from 36 to 96 and the other three change nothing. From 96 the bar would
    // reach note 124, but the keyboard stops at 108.
    ASSERT_EQ (keyboard().getLowestNote(), 96);
    EXPECT_NEAR (keyboard().getComputerKeysArea().getRight(), keys.getRectangleForKey (108).getRight(), 1.0f);
}

TEST_F (StandaloneTest, ClosingTheEditorEndsItsNotes)
{
    keysDown = { 'c' };
    editor->keyStateChanged (true);
    render();
    ASSERT_EQ (processor.getVoiceManager().countSounding(), 1);

    // The key is still held when the editor goes, so no key-up will ever arrive for the note. The
    // editor has to end it on its way out.
    editor.reset();
    render();
    // The next block sees the release, and the note fades through its envelope instead of being
    // cut off.
    EXPECT_EQ (processor.getVoiceManager().voices[0].ampEnv.stage, EnvelopeStage::Release);
}

//==============================================================================
// The dialogs are top-level windows: these need a display (Xvfb) and skip without one.
namespace
{
// Uses a preset bar without an editor around it. The look and feel is declared before the bar and
// so outlives it.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        juce::Desktop::getInstance().getDisplays();
        ignoreXErrors();
        bar.setLookAndFeel (&lnf);
    }

    void TearDown() override
    {
        // Closes what a failed test may have left open, each dialog with the result of a cancel.
        // The callbacks come later through the message loop, so they are delivered here while the
        // bar and the processor still exist.
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        deliverPending();
        bar.setLookAndFeel (nullptr);
    }

    static juce::AlertWindow* openDialog() { return awaitDialog(); }

    // Reads the cutoff from the preset's file and not from the processor, so it shows what was
    // really written. The preset has to exist. Without a cutoff entry the result is -1, which no
    // cutoff from 20 Hz up can equal.
    float savedCutoff (const juce::String& name)
    {
        const auto xml = juce::parseXML (processor.presetManager.getFileForName (name));
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "cutoff")
                return (float) child->getDoubleAttribute ("value");
        return -1.0f;
    }

    BrelvanixProcessor processor;
    AcidLookAndFeel lnf;
    PresetBar bar { processor.presetManager };
};
} // namespace

TEST_F (DialogTest, TheSaveDialogsNameFieldTakesTheTyping)
{
    processor.presetManager.setCurrentPresetName ("Factory/Bass/Knock Acid");
    bar.showSaveDialog();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Under a window manager the window gets the system's focus a moment after it opens.
    auto* name = dialog->getTextEditor ("name");
    // The result of the wait is not used: if the focus never arrives, the check below fails and
    // says where the focus is instead.
    pumpUntil ([name] { return juce::Component::getCurrentlyFocusedComponent() == name; });
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), name);
}

TEST_F (DialogTest, SavingOverAPresetAsksFirst)
{
    auto& cutoff = *processor.apvts.getParameter ("cutoff");
    processor.presetManager.savePreset ("Mine");
    ASSERT_FLOAT_EQ (savedCutoff ("Mine"), 420.0f);

    // Now the sound has 1000 Hz and the file 420, so the value in the file tells whether the save
    // went ahead.
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (1000.0f));
    bar.saveWith ("(none)", "Mine");
    auto* question = openDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Replace Preset");
    EXPECT_NE (findButtonByText<juce::TextButton> (*question, "Replace"), nullptr);
    EXPECT_NE (findButtonByText<juce::TextButton> (*question, "Cancel"), nullptr);
    EXPECT_FLOAT_EQ (savedCutoff ("Mine"), 420.0f) << "nothing is written before the answer";

    // The question ends with 0 for Cancel and 1 for Replace, the same results its buttons give.
    question->exitModalState (0);
    ASSERT_TRUE (deliverPending());
    EXPECT_FLOAT_EQ (savedCutoff ("Mine"), 420.0f) << "Cancel keeps the old preset";

    bar.saveWith ("(none)", "Mine");
    question = openDialog();
    ASSERT_NE (question, nullptr);
    question->exitModalState (1);
    // The file is written in the dialog's callback, after exitModalState() has returned, hence the
    // wait. The limit lies just under 1000 because the value passes through the parameter's 0 to 1
    // range and back.
    pumpUntil ([this] { return savedCutoff ("Mine") > 999.0f; });
    EXPECT_NEAR (savedCutoff ("Mine"), 1000.0f, 0.1f);

    // A new name is saved without a question.
    bar.saveWith ("(none)", "Brand New");
    EXPECT_EQ (dialogAfterPending(), nullptr);
    EXPECT_TRUE (processor.presetManager.getFileForName ("Brand New").existsAsFile());
}
