// The bank's strip on the sequencer's page, in the editor around it: slots clicked and edited
// through their menu, each change one undo step, and the strip following what the processor plays.

#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/Palette.h"
#include "editor/PatternBankGrid.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/PatternMidiFile.h"
#include "presets/EditHistory.h"
#include "presets/PatternBankFile.h"
#include "sequencer/FactoryPatterns.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
using brelvanix::ui::PatternBankGrid;

namespace
{
// At the fixture's 48000 Hz one block lasts 256 / 48000 s, about 5.3 ms, so 375 blocks make
// exactly two seconds. The limit in renderUntilPlaying() counts in these blocks and has to be
// reworked if this value changes.
constexpr int blockSize = 256;

int openModals() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

// Picks the item of that text, in the menu or one of its submenus, as a click on it would.
bool choose (const juce::PopupMenu& menu, const juce::String& text)
{
    // Items without an action of their own are passed over, as are disabled ones, and the search
    // goes on to a later item of the same text.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text && it.getItem().isEnabled && it.getItem().action != nullptr)
        {
            // The action runs right here with no menu on screen, so whatever it does directly is
            // done when this returns.
            it.getItem().action();
            return true;
        }
    return false;
}

// Reports the state of the first item with that text. It is false for a missing item as well as a
// greyed one, so a test expecting false accepts either.
bool offered (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().isEnabled;
    return false;
}

bool looksLike (juce::Colour a, juce::Colour b)
{
    // The three channel differences are added up: 4 + 4 + 4 = 12 still matches, while one channel
    // off by 13 does not. Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 12;
}

Pattern factory (const char* name)
{
    Pattern p;
    // An unknown name marks the test as failed but does not stop it. An ASSERT could not be used
    // here, since it returns without a value and this function returns a Pattern.
    EXPECT_TRUE (makeFactoryPattern (name, p)) << name;
    return p;
}

// Gives each test a fresh processor and an editor with the sequencer's page open. Edits go to the
// processor directly or through the strip, render() moves musical time on, and tick() brings the
// processor's state into the strip, so a test ticks before it looks at what is shown. No window is
// needed unless a test opens one.
class BankGridTest : public ::testing::Test
{
public:
    BankGridTest()
    {
        processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
        // The strip exists only while this page is open, and grid() relies on it.
        editor->showSequencerPage (true);
    }

    // The body runs before the members are destroyed, so callbacks of dialogs a test left open are
    // delivered while the editor and the processor still exist.
    ~BankGridTest() override
    {
        while (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            modal->exitModalState (0);
        deliverPending();
    }

    // Dereferences without a check, so it may be called only while the sequencer's page is open.
    PatternBankGrid& grid() { return *editor->getPatternBankGrid(); }
    // Calls the editor's timer callback at once instead of waiting for the message loop to fire
    // it. The cast reaches it through Timer, where it is public, whatever access the editor gives
    // its override.
    void tick() { ((juce::Timer&) *editor).timerCallback(); }

    // The sequencer running on its own clock (no host position here).
    void run()
    {
        // The settings are read, changed and written back whole, so the pattern and the rest stay
        // as they were.
        auto settings = processor.getSequencerSettings();
        settings.enabled = true;
        settings.running = true;
        processor.setSequencerSettings (settings);
    }

    // Runs the audio callback on the test's own thread as fast as it will go. Song position
    // depends on the number of blocks rendered, not on the time the test takes.
    void render (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
            processor.processBlock (buffer, midi);
    }

    // Renders until the slot plays, at most four bars at 120 BPM.
    bool renderUntilPlaying (int slot)
    {
        // A 4/4 bar at 120 BPM lasts 2 s, or 375 blocks, so the limit is 8 s of audio. The slot is
        // checked before each block, so nothing is rendered if it already plays.
        for (int i = 0; i < 4 * 375 && processor.getPlayingSlot() != slot; ++i)
            render (1);
        // Asked again because the loop also ends when the limit runs out.
        return processor.getPlayingSlot() == slot;
    }

    juce::Colour pixelOf (int slot, juce::Point<int> at)
    {
        auto& s = *grid().slots[static_cast<size_t> (slot)];
        // The slot is painted into an image, so colours can be read without a display. At the
        // default scale image pixels and the slot's own coordinates are the same.
        return s.createComponentSnapshot (s.getLocalBounds(), false).getPixelAt (at.x, at.y);
    }

    // A slot's fill (inside its outline, away from its name) and its outline's colour.
    juce::Colour fillOf (int slot) { return pixelOf (slot, { 5, 5 }); }
    // Samples the top edge halfway along, one pixel down from the slot's upper border.
    juce::Colour outlineOf (int slot)
    {
        return pixelOf (slot, { grid().slots[static_cast<size_t> (slot)]->getWidth() / 2, 1 });
    }

    BrelvanixProcessor processor;
    // Declared after the processor it refers to, so it is built after it and destroyed before it.
    // It is also built before the constructor's body prepares the processor to play.
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);
};
} // namespace

TEST_F (BankGridTest, TheStripSitsOnThePageBetweenTheSettingsAndTheStepsOverlappingNothing)
{
    // Stops the test here if there is no strip, before grid() would dereference a null pointer.
    ASSERT_NE (editor->getPatternBankGrid(), nullptr);
    auto& page = *editor->getSequencerPage();
    const auto strip = grid().getBoundsInParent();
    EXPECT_TRUE (page.getLocalBounds().contains (strip));
    for (auto* other : page.getChildren())
    {
        // Hidden siblings may share the strip's space, so only visible ones count.
        if (other != &grid() && other->isVisible())
        {
            EXPECT_FALSE (other->getBoundsInParent().intersects (strip)) << other->getName() << " " << other->getTitle();
        }
    }

    // Inside it the slots and the controls stay apart and within it.
    std::vector<juce::Component*> parts;
    for (auto& s : grid().slots)
        parts.push_back (s.get());
    for (auto* c : std::initializer_list<juce::Component*> { &grid().boundaryBox, &grid().byNoteButton, &grid().chainButton,
                                                            &grid().chainText, &grid().fileButton })
        parts.push_back (c);
    // Each pair is compared once, as j starts after i. The indices printed on failure count the
    // slots first, then the five controls in the order listed above.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_TRUE (grid().getLocalBounds().contains (parts[i]->getBoundsInParent())) << i;
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE (parts[i]->getBoundsInParent().intersects (parts[j]->getBoundsInParent())) << i << " " << j;
    }
    // The slots start where the steps do.
    EXPECT_EQ (grid().getX() + grid().slots[0]->getX(), page.grid.getX() + brelvanix::ui::StepLanes::laneLabelWidth);

    // Nothing in it takes the keyboard from the host.
    for (auto* c : parts)
        EXPECT_FALSE (c->getWantsKeyboardFocus());

    // Closing the page lets go of the strip.
    editor->showSequencerPage (false);
    EXPECT_EQ (editor->getPatternBankGrid(), nullptr);
    // A tick with the page closed must cope with the missing strip. There is nothing to compare:
    // getting through the call is the check.
    tick();
}

TEST_F (BankGridTest, AClickOnASlotInTheWindowSelectsItAndQueuesItUntilTheBoundary)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE (openOnScreen (*editor));
    // Slots are numbered from 0 with eight to a letter, so 9 = 8 + 1 is the second of B, B2.
    processor.loadPatternIntoSlot (9, factory ("Night Drive"), "Night Drive");
    run();
    // Four blocks are about 21 ms, far short of the two-second bar, so the click below comes well
    // before the next bar line.
    render (4);
    tick();
    EXPECT_EQ (grid().shownPlayingSlot(), 0);
    EXPECT_EQ (grid().shownQueuedSlot(), -1);
    // Taken from B2 while it is neither playing nor queued, to be compared with A1 once A1 has
    // stopped playing.
    const auto idle = fillOf (9);

    // A real click, through the window, on B2.
    auto& b2 = *grid().slots[9];
    // The click is aimed in the editor's coordinates, so the slot's centre is converted from its
    // own.
    const auto centre = editor->getLocalPoint (&b2, b2.getLocalBounds().getCentre());
    clickAt (*editor, centre);
    // The click arrives as window events, so the processor sees no change until they have been
    // delivered.
    ASSERT_TRUE (deliverPending());
    EXPECT_EQ (processor.getCurrentSlot(), 9) << "the page now edits B2";
    EXPECT_EQ (processor.getSequencerSettings().pattern, factory ("Night Drive"));

    // Queued, outlined in pink, until the bar line; then heard, lit green.
    render (1);
    tick();
    ASSERT_EQ (processor.getQueuedSlot(), 9);
    EXPECT_EQ (grid().shownQueuedSlot(), 9);
    EXPECT_EQ (grid().shownPlayingSlot(), 0);
    EXPECT_TRUE (looksLike (outlineOf (9), Palette::hot));
    EXPECT_TRUE (looksLike (fillOf (0), Palette::accent));

    // The switch waits for the boundary, so this renders on until the bar has run out rather than
    // a fixed number of blocks.
    ASSERT_TRUE (renderUntilPlaying (9));
    tick();
    EXPECT_EQ (grid().shownPlayingSlot(), 9);
    EXPECT_EQ (grid().shownQueuedSlot(), -1);
    EXPECT_TRUE (looksLike (fillOf (9), Palette::accent));
    EXPECT_FALSE (looksLike (fillOf (0), Palette::accent));
    EXPECT_EQ (fillOf (0), idle) << "A1 is back to an idle slot's look";

    // The click was one undo step: undone, A1 is the current slot again.
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_EQ (processor.getCurrentSlot(), 0);
}

TEST_F (BankGridTest, ARightClickOpensTheSlotsMenuInTheWindowsLook)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE (openOnScreen (*editor));
    auto& a3 = *grid().slots[2];
    // This event is handed straight to the slot rather than sent through the window. The
    // right-button modifier is what sets it apart from a selecting click.
    a3.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                    juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &a3, &a3,
                                    juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    // The menu opens through the message loop, not within mouseDown, so the test has to pump until
    // it counts as modal.
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 1; })) << "the menu never opened";
    // Compares addresses: the menu must use the editor's own look-and-feel object, not merely a
    // similar one.
    EXPECT_EQ (&juce::ModalComponentManager::getInstance()->getModalComponent (0)->getLookAndFeel(), &editor->getLookAndFeel());
    EXPECT_EQ (processor.getCurrentSlot(), 0) << "a right-click selects nothing";
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal takes effect through the message loop too, so this waits until the menu is gone.
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; }));
}

// Every edit of the menu is one undo step: a marker step before it, the edit, one undo back to the
// marker's bank exactly, a second undo removing the marker.
TEST_F (BankGridTest, CopyPasteClearRenameAndLoadThroughTheMenuAreEachOneUndoStep)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display"; // the rename and chain dialogs and the refusal's note are windows
    // One row of the table. The functions get the fixture as an argument because the table's
    // lambdas do not capture the test.
    struct Case
    {
        const char* what;
        int slot;
        std::function<void (BankGridTest&)> prepare; // before the marker
        std::function<void (BankGridTest&, int slot)> edit;
        std::function<bool (const PatternBank&)> done;
    };
    const auto menuItem = [] (const char* text) {
        // An ASSERT inside a lambda leaves only that lambda. The loop below carries on, with the
        // failure already recorded.
        return [text] (BankGridTest& t, int slot) { ASSERT_TRUE (choose (t.grid().createSlotMenu (slot), text)) << text; };
    };
    const Case cases[] = {
        { "paste of a copy", 4,
          [] (BankGridTest& t) {
              // Loaded before the marker step, so neither of the undos below reaches it. The tick
              // lets the strip take in the load before its menu is built.
              t.processor.loadPatternIntoSlot (1, factory ("Acid Rain"), "Rain");
              t.tick();
              ASSERT_TRUE (choose (t.grid().createSlotMenu (1), "Copy"));
          },
          menuItem ("Paste"),
          [] (const PatternBank& b) { return b.slots[4] == factory ("Acid Rain") && b.labels[4] == "Rain"; } },
        { "clear", 3,
          [] (BankGridTest& t) { t.processor.loadPatternIntoSlot (3, factory ("Octave Pump"), "Pump"); },
          menuItem ("Clear"),
          [] (const PatternBank& b) { return b.slots[3] == Pattern() && b.labels[3].empty(); } },
        { "a factory pattern", 12, [] (BankGridTest&) {}, menuItem ("Warehouse Stab"),
          [] (const PatternBank& b) { return b.slots[12] == factory ("Warehouse Stab") && b.labels[12] == "Warehouse Stab"; } },
        { "a factory pattern into the current slot", 0, [] (BankGridTest&) {}, menuItem ("Slide City"),
          [] (const PatternBank& b) { return b.slots[0] == factory ("Slide City"); } },
        { "rename", 6, [] (BankGridTest&) {},
          [] (BankGridTest& t, int slot) {
              ASSERT_TRUE (choose (t.grid().createSlotMenu (slot), "Rename..."));
              auto* dialog = modalAlertWindow();
              ASSERT_NE (dialog, nullptr);
              // Slot 6 counted from 0 is A7.
              EXPECT_EQ (dialog->getName(), "Name of A7");
              // The spaces around the name must be trimmed: "  Verse " has to end up as the label
              // "Verse".
              dialog->getTextEditor ("value")->setText ("  Verse ");
              dialog->exitModalState (1);
              ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; }));
              deliverPending();
          },
          [] (const PatternBank& b) { return b.labels[6] == "Verse"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare (*this);
        // Renaming the last slot, which no case edits, puts a recognisable step just below the
        // edit in the history.
        processor.renameSlot (15, "marker");
        tick();
        const auto before = processor.getPatternBank();
        EXPECT_EQ (before.labels[15], "marker");

        c.edit (*this, c.slot);
        tick();
        const auto after = processor.getPatternBank();
        EXPECT_TRUE (c.done (after));
        EXPECT_EQ (grid().shownBank(), after) << "the strip shows the edit";
        // No case selects another slot, so slot 0 stays the current one, and editing it must
        // change the sequencer's pattern too.
        if (c.slot == 0)
        {
            EXPECT_EQ (processor.getSequencerSettings().pattern, after.slots[0]) << "the current slot is the page's pattern";
        }

        ASSERT_TRUE (EditHistory::undo (processor.apvts));
        tick();
        // If the edit had taken two steps, part of it would still be there. If it had merged with
        // the marker's step, the marker would be gone as well. Either way the banks would differ.
        EXPECT_EQ (processor.getPatternBank(), before) << "one undo takes the whole edit back";
        EXPECT_EQ (grid().shownBank(), before);
        ASSERT_TRUE (EditHistory::undo (processor.apvts));
        EXPECT_TRUE (processor.getPatternBank().labels[15].empty()) << "and no more than the edit";
        processor.renameSlot (15, {});
    }

    // What there is nothing to do with is not offered: paste without a copy, clear of an empty slot.
    BrelvanixProcessor fresh;
    // The fixture's strip has held a copy since the first case, so Paste has to be checked on a
    // new editor. The check also expects that a copy is not shared between editors.
    BrelvanixEditor other (fresh);
    other.showSequencerPage (true);
    const auto menu = other.getPatternBankGrid()->createSlotMenu (5);
    EXPECT_FALSE (offered (menu, "Paste"));
    EXPECT_FALSE (offered (menu, "Clear"));
    EXPECT_TRUE (offered (menu, "Copy"));
    EXPECT_TRUE (offered (menu, "Rename..."));
}

namespace
{
// A typed text in the window's value dialog, as OK hands it over.
void typeIntoDialog (const juce::String& text)
{
    // If no dialog is open, the ASSERT ends only this helper, and the calling test goes on with
    // the failure recorded.
    auto* window = modalAlertWindow();
    ASSERT_NE (window, nullptr);
    window->getTextEditor ("value")->setText (text);
    window->exitModalState (1);
    ASSERT_TRUE (pumpUntil ([] { return openModals() == 0; }));
    deliverPending();
}
} // namespace

TEST_F (BankGridTest, TheSwitchByNoteAndChainControlsEditTheBankEachOneUndoStep)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display"; // the rename and chain dialogs and the refusal's note are windows
    struct Case
    {
        const char* what;
        std::function<void (PatternBankGrid&)> act;
        std::function<bool (const PatternBank&)> done;
    };
    // The box notifies synchronously, but triggerClick() only posts the click, so the loop
    // delivers pending messages before it looks at the bank.
    const Case cases[] = {
        { "the boundary", [] (PatternBankGrid& g) { g.boundaryBox.setSelectedItemIndex (1, juce::sendNotificationSync); },
          [] (const PatternBank& b) { return b.boundary == SwitchBoundary::beat; } },
        { "by note", [] (PatternBankGrid& g) { g.byNoteButton.triggerClick(); },
          [] (const PatternBank& b) { return b.selectByNote; } },
        { "chain mode", [] (PatternBankGrid& g) { g.chainButton.triggerClick(); }, [] (const PatternBank& b) { return b.chainOn; } },
        { "a typed chain",
          [] (PatternBankGrid& g) {
              // The dialog opens only when the posted click is handled, hence the wait before
              // typing.
              g.chainText.triggerClick();
              ASSERT_TRUE (pumpUntil ([] { return modalAlertWindow() != nullptr; }));
              // Lower case and spaces are accepted: " a1x2, B3 " is stored as a chain that formats
              // to "A1x2,B3".
              typeIntoDialog (" a1x2, B3 ");
          },
          [] (const PatternBank& b) { return b.chain.format() == "A1x2,B3"; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew for each case, because the changes of the earlier cases stay in the bank.
        const auto before = processor.getPatternBank();
        c.act (grid());
        deliverPending();
        tick();
        EXPECT_TRUE (c.done (processor.getPatternBank()));
        EXPECT_TRUE (c.done (grid().shownBank()));
        ASSERT_TRUE (EditHistory::undo (processor.apvts));
        tick();
        EXPECT_EQ (processor.getPatternBank(), before);
        EXPECT_EQ (grid().shownBank(), before);
        // Puts the change back, so redo is exercised too and the next case starts from a bank that
        // has it.
        ASSERT_TRUE (EditHistory::redo (processor.apvts));
    }

    // A text that is no chain changes nothing.
    const auto before = processor.getPatternBank();
    // Called directly, this opens the dialog at once, so no wait is needed as after the posted
    // click above.
    grid().askForChain();
    // The first entry is valid, but there is no slot C9. The whole text must be refused, with A1x2
    // not taken on its own.
    typeIntoDialog ("A1x2, C9");
    EXPECT_EQ (processor.getPatternBank(), before);
}

// What changes in the processor from elsewhere (a restore, a selecting note, the host's undo)
// shows in the strip with the window's next tick.
TEST_F (BankGridTest, TheStripFollowsTheProcessor)
{
    // These calls bypass the strip, and the single tick after them has to carry all of the changes
    // over.
    processor.setSwitchBoundary (SwitchBoundary::patternEnd);
    processor.setSelectPatternsByNote (true);
    if (const auto chain = PatternChain::parse ("A2x3,B8"))
        processor.setPatternChain (*chain);
    processor.setChainMode (true);
    processor.loadPatternIntoSlot (13, factory ("Acid Rain"), "Rain");
    tick();

    // The box lists the boundaries in the order of the enum, so an item's index is the enum's
    // value.
    EXPECT_EQ (grid().boundaryBox.getSelectedItemIndex(), static_cast<int> (SwitchBoundary::patternEnd));
    EXPECT_TRUE (grid().byNoteButton.getToggleState());
    EXPECT_TRUE (grid().chainButton.getToggleState());
    EXPECT_EQ (grid().chainText.getButtonText(), "A2x3,B8");
    EXPECT_EQ (grid().shownBank().labels[13], "Rain");
    // Slot 13 = 8 + 5 is the sixth of B, B6.
    EXPECT_TRUE (grid().slots[13]->getTooltip().startsWith ("B6: Rain"));

    // In chain mode the chain decides what is heard: A2 from the start.
    run();
    render (2);
    tick();
    // The chain A2x3,B8 begins with A2, slot 1, although the current slot is still 0. Playing slot
    // 1 shows that the chain decides and not the selection.
    EXPECT_EQ (grid().shownPlayingSlot(), 1);
    EXPECT_TRUE (looksLike (fillOf (1), Palette::accent));
}

TEST_F (BankGridTest, ExportMidiWritesTheChainInChainModeAndThePatternOtherwise)
{
    processor.loadPatternIntoSlot (1, factory ("Acid Rain"), "Rain");
    if (const auto chain = PatternChain::parse ("A1,A2x2"))
        processor.setPatternChain (*chain);
    // This only picks a free name. The file itself appears with the first export.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("chain", ".mid");
    // Opens the file anew on each call, so the second export is what gets counted after it. The -1
    // for an unreadable or trackless file can never equal a real note count.
    const auto notesIn = [&file] {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (! midi.readFrom (in) || midi.getNumTracks() == 0)
            return -1;
        int notes = 0;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* e : *midi.getTrack (t))
                notes += e->message.isNoteOn() ? 1 : 0;
        return notes;
    };
    const auto notesOf = [] (const juce::MidiFile& midi) {
        int notes = 0;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* e : *midi.getTrack (t))
                notes += e->message.isNoteOn() ? 1 : 0;
        return notes;
    };
    const auto bpm = processor.getTempoBpm();

    // The chain is already set here but chain mode is off, so the current slot's pattern must be
    // written.
    ASSERT_TRUE (editor->writePatternMidi (1, file));
    EXPECT_EQ (notesIn(), notesOf (PatternMidiFile::make (processor.getSequencerSettings().pattern, 1, bpm)));

    processor.setChainMode (true);
    ASSERT_TRUE (editor->writePatternMidi (1, file));
    const auto chainNotes = notesOf (PatternMidiFile::makeChain (processor.getPatternBank(), bpm));
    EXPECT_GT (chainNotes, 0);
    EXPECT_EQ (notesIn(), chainNotes);
    // If both exports had the same number of notes, the count above could not tell the chain from
    // the single pattern.
    EXPECT_NE (chainNotes, notesOf (PatternMidiFile::make (processor.getSequencerSettings().pattern, 1, bpm)));
    file.deleteFile();
}

TEST_F (BankGridTest, ABankFileSavedAndLoadedBringsTheBankBackAsOneStepAndARefusedOneChangesNothing)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display"; // the rename and chain dialogs and the refusal's note are windows
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("banks", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (juce::String ("Mine") + PatternBankFile::extension);

    processor.loadPatternIntoSlot (5, factory ("Night Drive"), "Drive");
    processor.setSwitchBoundary (SwitchBoundary::step);
    tick();
    const auto saved = processor.getPatternBank();
    grid().saveBankTo (file);
    ASSERT_TRUE (file.existsAsFile());

    processor.clearSlot (5);
    processor.setSwitchBoundary (SwitchBoundary::bar);
    // The bank now differs from the saved one in a slot and in the boundary, so loading has to
    // restore both and one undo has to bring both differences back.
    const auto cleared = processor.getPatternBank();
    ASSERT_TRUE (grid().loadBankFrom (file));
    tick();
    EXPECT_EQ (processor.getPatternBank(), saved);
    EXPECT_EQ (grid().shownBank(), saved);
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_EQ (processor.getPatternBank(), cleared);

    const auto junk = folder.getChildFile (juce::String ("Junk") + PatternBankFile::extension);
    // The text is well-formed XML but holds just an empty BrelvanixPattern element, which must not
    // be taken for a bank.
    ASSERT_TRUE (junk.replaceWithText ("<BrelvanixPattern/>"));
    EXPECT_FALSE (grid().loadBankFrom (junk));
    EXPECT_EQ (processor.getPatternBank(), cleared);
    // The note is left open here. The fixture's destructor ends it.
    EXPECT_NE (awaitDialog(), nullptr) << "the refusal is told";
    folder.deleteRecursively();
}
