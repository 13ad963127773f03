// The controllers' panel: one row per binding, and every edit made there is the user's.
#include "editor/ControllerPanel.h"
#include "editor/EditorTestSupport.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/ControllerState.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
// The panel under test edits the controller bindings of a real processor, and those are also kept
// in a user file beside the preset folder. The file is deleted before and after the test body, so
// that one test's edits do not reach the next.
struct PanelFixture : ::testing::Test
{
    PanelFixture() { file().deleteFile(); }
    ~PanelFixture() override { file().deleteFile(); }

    // Asks the processor for the folder, so it can be called only while the processor exists. That
    // holds in the constructor and destructor bodies, which run after the members are built and
    // before they are destroyed.
    juce::File file() { return ControllerState::userFileBeside (processor.presetManager.getPresetFolder()); }

    BrelvanixProcessor processor;
    bool pickupSet = false;
    // The callback records the switch for the test and also passes it on to the processor. The
    // panel comes last because it uses the members above it.
    brelvanix::ui::ControllerPanel panel { processor.getControllers(), processor.apvts,
                                           [this] (bool on) { pickupSet = on; processor.setControllerPickup (on); } };
};

int indexOf (const char* id) { return ParamIDs::indexOf (id); }

// Finds the n-th T below the row, counted from 0 in findAll's order, or nullptr if there are
// fewer; n must not be negative. Of a row's sliders, 0 is the minimum and 1 the maximum.
template <typename T>
T* inRow (juce::Component& row, int n = 0)
{
    auto all = findAll<T> (row);
    return (int) all.size() > n ? all[(size_t) n] : nullptr;
}
} // namespace

TEST_F (PanelFixture, ListsTheDefaultBindingsInControllerOrder)
{
    ASSERT_EQ (panel.numRows(), 6);
    EXPECT_NE (findLabelByText (panel, "CC 74"), nullptr);
    EXPECT_NE (findLabelByText (panel, "CC 5"), nullptr);
    auto* cutoffRow = panel.rowFor (indexOf (ParamIDs::cutoff));
    ASSERT_NE (cutoffRow, nullptr);
    EXPECT_NE (findLabelByText (*cutoffRow, "Cutoff"), nullptr);
    EXPECT_NE (findLabelByText (*cutoffRow, "CC 74"), nullptr);
    // The range reads in the parameter's own units.
    auto* minimum = inRow<juce::Slider> (*cutoffRow, 0);
    ASSERT_NE (minimum, nullptr);
    // The slider holds the normalised value, 0 to 1, which is also what getText() takes; 16 is the
    // longest text it may return.
    EXPECT_EQ (minimum->getTextFromValue (0.0), processor.apvts.getParameter (ParamIDs::cutoff)->getText (0.0f, 16));
    // CC 5 comes first.
    EXPECT_LT (panel.rowFor (indexOf (ParamIDs::glideTime))->getY(), cutoffRow->getY());
}

TEST_F (PanelFixture, EditsInARowAreTheUsersAndKeptForThem)
{
    auto* row = panel.rowFor (indexOf (ParamIDs::resonance));
    ASSERT_NE (row, nullptr);
    // A synchronous notification runs the panel's handlers inside the call, so the bindings can be
    // read below without pumping messages.
    inRow<juce::Slider> (*row, 0)->setValue (0.2, juce::sendNotificationSync);
    inRow<juce::Slider> (*row, 1)->setValue (0.6, juce::sendNotificationSync);
    // Id 4 stands for channel 3, one lower, because id 0 means nothing selected in a JUCE combo
    // box.
    inRow<juce::ComboBox> (*row)->setSelectedId (4, juce::sendNotificationSync); // channel 3
    inRow<juce::ToggleButton> (*row)->setToggleState (true, juce::sendNotificationSync);

    // find() gives a pointer into the map, so the map is kept in a local for as long as the
    // binding is read.
    const auto map = processor.getControllers().getMap();
    const auto* binding = map.find (indexOf (ParamIDs::resonance));
    ASSERT_NE (binding, nullptr);
    EXPECT_FLOAT_EQ (binding->rangeMin, 0.2f);
    EXPECT_FLOAT_EQ (binding->rangeMax, 0.6f);
    EXPECT_EQ (binding->channel, 3);
    EXPECT_TRUE (binding->inverted);
    EXPECT_EQ (panel.rowFor (indexOf (ParamIDs::resonance)), row); // the row stayed as it was
    // The file already matches although no messages have been pumped since the edits.
    EXPECT_EQ (ControllerState::readUserFile (file()), processor.getControllers().getMap());
}

TEST_F (PanelFixture, ForgetForgetAllAndDefaults)
{
    auto* forget = findButtonByText<juce::TextButton> (*panel.rowFor (indexOf (ParamIDs::aAttack)), "Forget");
    ASSERT_NE (forget, nullptr);
    forget->triggerClick();
    // The row goes once the click is over (it is the row's own button).
    pumpUntil ([this] { return panel.numRows() == 5; });
    // Repeats the condition just waited for, so that a wait that runs out fails here and shows the
    // actual count.
    EXPECT_EQ (panel.numRows(), 5);
    EXPECT_EQ (processor.getControllers().getMap().find (indexOf (ParamIDs::aAttack)), nullptr);

    findButtonByText<juce::TextButton> (panel, "Forget all")->triggerClick();
    pumpUntil ([this] { return panel.numRows() == 0; });
    EXPECT_EQ (panel.numRows(), 0);
    EXPECT_TRUE (processor.getControllers().getMap().empty());
    EXPECT_TRUE (ControllerState::readUserFile (file()).empty()); // forgotten for good

    findButtonByText<juce::TextButton> (panel, "Defaults")->triggerClick();
    pumpUntil ([this] { return panel.numRows() == 6; });
    EXPECT_EQ (panel.numRows(), 6);
    EXPECT_EQ (processor.getControllers().getMap(), ControllerState::defaultMap());
}

TEST_F (PanelFixture, ForgetForgetAllAndDefaultsAreEachOneUndoStep)
{
    // A set-up of the user's own: resonance's range narrowed, then each destructive click undone.
    inRow<juce::Slider> (*panel.rowFor (indexOf (ParamIDs::resonance)), 1)->setValue (0.6, juce::sendNotificationSync);
    const auto own = processor.getControllers().getMap();
    // The set-up has to differ from the defaults, or the Defaults click below would change nothing
    // and leave no step to undo.
    ASSERT_NE (own, ControllerState::defaultMap());

    const struct { const char* button; const char* step; int rowsAfter; } clicks[] = {
        { "Forget all", "Forget all controllers", 0 },
        { "Defaults", "Default controllers", 6 },
    };
    for (const auto& c : clicks)
    {
        findButtonByText<juce::TextButton> (panel, c.button)->triggerClick(); // a click comes as a message
        // The row count alone is not enough: Defaults goes from 6 rows to 6, so that part is true
        // before the click has arrived. The step's name shows that it has.
        pumpUntil ([&] { return processor.undoManager.getUndoDescription() == c.step && panel.numRows() == c.rowsAfter; });
        EXPECT_NE (processor.getControllers().getMap(), own) << c.button;
        EXPECT_EQ (processor.undoManager.getUndoDescription(), c.step);

        // A single undo has to restore everything, and it puts the bindings back to own for the
        // next round of the loop.
        ASSERT_TRUE (processor.undoManager.undo()) << c.button;
        EXPECT_EQ (processor.getControllers().getMap(), own) << c.button << ": undo brings the bindings back";
        EXPECT_EQ (ControllerState::readUserFile (file()), own) << c.button << ": and the user's file with them";
        // The bindings and the file are back as soon as undo() returns, but the rows may need the
        // message loop to catch up.
        EXPECT_TRUE (pumpUntil ([this] { return panel.numRows() == 6; })) << c.button << ": the panel shows them";
        EXPECT_FLOAT_EQ (processor.getControllers().getMap().find (indexOf (ParamIDs::resonance))->rangeMax, 0.6f);
    }

    auto* forget = findButtonByText<juce::TextButton> (*panel.rowFor (indexOf (ParamIDs::aAttack)), "Forget");
    ASSERT_NE (forget, nullptr);
    forget->triggerClick();
    pumpUntil ([this] { return panel.numRows() == 5; });
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Forget controller");
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (processor.getControllers().getMap(), own);

    // Defaults when the bindings already are the defaults changes nothing and makes no step.
    processor.getControllers().setMapByUser (ControllerState::defaultMap());
    // Taken after setMapByUser(), so a step made by that call is in both lists and only the click
    // can make them differ.
    const auto steps = processor.undoManager.getUndoDescriptions();
    findButtonByText<juce::TextButton> (panel, "Defaults")->triggerClick();
    // There is no change to wait for, so the pending click is simply delivered before the lists
    // are compared.
    deliverPending();
    EXPECT_EQ (processor.undoManager.getUndoDescriptions(), steps);
}

TEST_F (PanelFixture, MinAndMaxMoveByTheDistanceDraggedAsAKnobDoesWithShiftFiner)
{
    // Nothing else lays the panel out here, and without a size the sliders would have no width to
    // drag across.
    panel.setBounds (0, 0, brelvanix::ui::ControllerPanel::preferredWidth, brelvanix::ui::ControllerPanel::preferredHeight);
    auto* row = panel.rowFor (indexOf (ParamIDs::cutoff));
    ASSERT_NE (row, nullptr);
    auto* maximum = inRow<juce::Slider> (*row, 1);
    ASSERT_NE (maximum, nullptr);
    ASSERT_GT (maximum->getWidth(), 30);
    // Makes an event in the slider's own coordinates. The press position is given as p too, so a
    // single event carries no drag distance; the slider has to work it out from one event to the
    // next.
    auto at = [maximum] (juce::Point<float> p, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 maximum, maximum, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    };
    // 30 pixels to the left, in steps, plain and with Shift.
    const struct { juce::ModifierKeys mods; double moved; } drags[] = {
        { juce::ModifierKeys::leftButtonModifier, 30.0 / 250.0 },
        { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier), 3.0 / 250.0 },
    };
    for (const auto& d : drags)
    {
        const double before = maximum->getValue();
        // The press lands near the right edge, wherever the value is, so a slider that jumped to
        // the mouse would miss the expected distance.
        const juce::Point<float> from ((float) maximum->getWidth() - 4.0f, (float) maximum->getHeight() / 2.0f);
        maximum->mouseDown (at (from, d.mods));
        for (int i = 1; i <= 6; ++i)
            maximum->mouseDrag (at (from.translated (-5.0f * (float) i, 0.0f), d.mods));
        // Released where the sixth step of 5 pixels ended, so the release adds no movement.
        maximum->mouseUp (at (from.translated (-30.0f, 0.0f), {}));
        EXPECT_NEAR (before - maximum->getValue(), d.moved, 1.0e-6) << "from where it was, by the distance";
        EXPECT_NEAR (processor.getControllers().getMap().find (indexOf (ParamIDs::cutoff))->rangeMax, (float) maximum->getValue(), 1.0e-6f);
    }
}

TEST_F (PanelFixture, ALearnedBindingShowsUpAndPickupIsSwitchedHere)
{
    processor.prepareToPlay (48000.0, 64);
    // Learning has to start before the block with the controller is processed, since that message
    // is what gets bound.
    processor.getControllers().startLearning (indexOf (ParamIDs::delayTime));
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, 3), 0);
    processor.processBlock (buffer, midi);

    // The learned controller is taken up on the message loop, not inside processBlock(). The six
    // defaults and the new binding make seven rows.
    pumpUntil ([this] { return panel.numRows() == 7; });
    ASSERT_EQ (panel.numRows(), 7);
    EXPECT_NE (findLabelByText (*panel.rowFor (indexOf (ParamIDs::delayTime)), "CC 16"), nullptr);

    auto* pickup = findButtonByText<juce::ToggleButton> (panel, "Pickup");
    ASSERT_NE (pickup, nullptr);
    EXPECT_FALSE (pickup->getToggleState());
    pickup->triggerClick();
    // The callback sets pickupSet, so waiting for it shows that the posted click got through the
    // panel.
    pumpUntil ([this] { return pickupSet; });
    EXPECT_TRUE (pickupSet);
    EXPECT_TRUE (processor.getControllers().getPickup());
    // Puts pickup back to off, the state this test expects to find at its start.
    processor.setControllerPickup (false);
}
