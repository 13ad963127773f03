/*
 * Drives the sequencer page's bars, menus and dialogs in an on-screen editor and checks what
 * arrives in the processor's settings, the undo history and the user's files. The fixture opens
 * the editor, clicks through to the page and keeps plain pointers to the page and the window's
 * peer, which are good only while the editor lives. Its pointer helpers convert component
 * positions to window positions, hand events to the peer and share one counter that keeps event
 * times rising. Because clicks are counted by those times, gestures that must not join into a
 * double-click need the counter moved on between them. Many effects arrive by message, so the
 * tests pump until a condition holds before they judge it.
 */
#include "editor/AcidLookAndFeel.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/Palette.h"
#include "editor/SequencerPage.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "presets/UserPatterns.h"
#include "sequencer/FactoryPatterns.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
using brelvanix::ui::SequencerPage;

namespace
{
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys leftShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// Waits for a condition with the far bound, pumping messages meanwhile.
bool waitFor (const std::function<bool()>& condition)
{
    return pumpUntil (condition);
}

// Counts modal components of every kind, so an open dialog reads as an open menu too.
bool menuOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }

// The editor in a real window on the display, its sequencer page shown; every pointer action goes
// through the window's peer as the operating system would deliver it.
class SequencerOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs, with editor null.
        // Whatever TearDown does has to work in that state.
        if (! readyDesktop())
            GTEST_SKIP() << "no display";
        editor = std::make_unique<BrelvanixEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The peer and the visible state are waited for, because pointer events can only be
        // delivered once the window exists and shows.
        ASSERT_TRUE (waitFor ([this] { return editor->getPeer() != nullptr && editor->isShowing(); }));
        peer = editor->getPeer();

        // The button is found by its complete tooltip, so a change to that text in the editor must
        // be made here as well.
        auto* seq = findOneByTooltip<juce::TextButton> (*editor, "Show the pattern sequencer in place of the middle sections (the lamp is lit while it plays)");
        ASSERT_NE (seq, nullptr);
        click (*seq, seq->getLocalBounds().getCentre());
        ASSERT_TRUE (waitFor ([this] { return ! findAll<SequencerPage> (*editor).empty(); }));
        // Both page and peer belong to the editor. They dangle once it is reset, so nothing may
        // use them after TearDown.
        page = findAll<SequencerPage> (*editor).front();
        ASSERT_TRUE (waitFor ([this] { return page->isShowing(); }));
    }

    void TearDown() override
    {
        // Menus close through messages, so the dismissal is followed by a wait. The editor goes
        // last, while no menu that refers to its page is still open.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (waitFor ([] { return ! menuOpen(); })) << "a menu stayed open";
        editor.reset();
    }

    juce::Point<float> inWindow (juce::Component& c, juce::Point<int> local) const
    {
        // The editor itself is the desktop window, so its local coordinates are the ones its peer
        // expects.
        return editor->getLocalPoint (&c, local).toFloat();
    }

    void mouse (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // Events read the keys held from here, as from a real keyboard.
        juce::ModifierKeys::currentModifiers = mods;
        // The counter is raised before use, so two events sent within the same millisecond still
        // carry different, rising times.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 1.0f, 0.0f,
                                juce::Time::currentTimeMillis() + ++tick);
    }

    void click (juce::Component& c, juce::Point<int> local)
    {
        const auto at = inWindow (c, local);
        mouse (at, left);
        // Empty modifiers mean that no button is down, which the peer takes as the release.
        mouse (at, {});
        deliverPending();
    }

    // Presses at from, moves to to in small steps with the modifiers held, releases.
    void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = left)
    {
        // Both ends are converted before the press, so the path stays fixed in the window whatever
        // the component does during the drag.
        const auto a = inWindow (c, from);
        const auto b = inWindow (c, to);
        // The press carries the left button alone. Extra modifiers such as Shift come only with
        // the moves, so they act on the motion and not on the press.
        mouse (a, left);
        // Ten equal moves, the last exactly on the end point: a drag of 50 pixels goes in moves of
        // 5.
        for (int i = 1; i <= 10; ++i)
            mouse (a + (b - a) * ((float) i / 10.0f), mods);
        mouse (b, {});
        deliverPending();
    }

    void wheel (juce::Component& c, float deltaY, juce::ModifierKeys mods = {})
    {
        // The peer's wheel call takes no modifiers, so the held keys are set globally here and
        // cleared at the end. Left set, Shift would leak into whatever reads them next.
        juce::ModifierKeys::currentModifiers = mods;
        // Zeroed, so the horizontal delta and the reversed, smooth and inertial flags are all off:
        // a plain notch.
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow (c, c.getLocalBounds().getCentre()),
                                juce::Time::currentTimeMillis() + ++tick, w);
        deliverPending();
        juce::ModifierKeys::currentModifiers = {};
    }

    // Moves the events' own clock past the double-click time, so that the next press starts afresh:
    // the framework counts clicks by the times the events carry, so nothing needs to wait for it.
    void passDoubleClickTime()
    {
        // The counter is added to the current time of each later event, so one raise shifts all
        // that follow. It is never lowered, which keeps the times in order.
        tick += juce::MouseEvent::getDoubleClickTimeout() + 1;
        deliverPending();
    }

    // Returns a copy of the processor's state as it is now, so a result kept from it does not
    // follow later edits.
    SequencerSettings settings() const { return processor.getSequencerSettings(); }
    // The newest undo step's name, or an empty string when there is nothing to undo.
    juce::String lastStep() const { return processor.undoManager.getUndoDescription(); }

    // Declared before the editor that refers to it, so it is also destroyed after it.
    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor;
    juce::ComponentPeer* peer = nullptr;
    SequencerPage* page = nullptr;
    juce::int64 tick = 0;
};
} // namespace

// Covers the relative drag: the value moves by the distance dragged, wherever on the bar the press
// lands.
TEST_F (SequencerOnScreen, ABarMovesOnlyByADragFromWhereItIsWithShiftFineAndEachDragIsOneStep)
{
    auto& gate = page->gateSlider;
    const auto mid = gate.getLocalBounds().getCentre();
    const auto nearRightEnd = juce::Point<int> (gate.getWidth() - 4, mid.y);

    // A press and release far from the value's place changes nothing.
    click (gate, nearRightEnd);
    // Without this the next press would count as the second of a double-click, which sets the
    // default instead of starting a drag.
    passDoubleClickTime();
    EXPECT_FLOAT_EQ (settings().pattern.gateLength, 0.5f);
    EXPECT_EQ (lastStep(), "");

    // 50 pixels to the right: a fifth of the travel (0.95 wide), from where the value was.
    drag (gate, mid, mid.translated (50, 0));
    EXPECT_NEAR (settings().pattern.gateLength, 0.69f, 0.011f);
    EXPECT_EQ (lastStep(), "Gate length");
    passDoubleClickTime();

    // With Shift the same distance moves it ten times less.
    const auto before = settings().pattern.gateLength;
    // The press lands near the right end while the value is about 0.69, so a bar that jumped to
    // the pointer would fail. The drag runs on past the bar's edge and must still count: 0.2 *
    // 0.95 / 10 = 0.019.
    drag (gate, nearRightEnd, nearRightEnd.translated (50, 0), leftShift);
    EXPECT_NEAR (settings().pattern.gateLength - before, 0.019f, 0.011f);
    passDoubleClickTime();

    // Two drags, two steps.
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_FLOAT_EQ (settings().pattern.gateLength, before);
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_FLOAT_EQ (settings().pattern.gateLength, 0.5f);
    // The settings change at once but the bar follows them by message, hence the wait.
    EXPECT_TRUE (waitFor ([&] { return std::abs (gate.getValue() - 0.5) < 1.0e-6; })) << "the bar shows what undo brought back";
}

TEST_F (SequencerOnScreen, TheWheelStepsABarAndADoubleClickSetsItsDefault)
{
    auto& length = page->lengthSlider;
    wheel (length, 0.25f);
    EXPECT_GT (settings().pattern.length, 16);
    EXPECT_EQ (lastStep(), "Pattern length");
    // The first notch down takes back the one up, so a second is needed to land below 16.
    wheel (length, -0.25f);
    wheel (length, -0.25f);
    EXPECT_LT (settings().pattern.length, 16);
    passDoubleClickTime();

    const auto at = inWindow (length, length.getLocalBounds().getCentre());
    // Press and release twice in a row with the clock moved on by only a few milliseconds, so the
    // second press counts as a double-click.
    mouse (at, left);
    mouse (at, {});
    mouse (at, left);
    mouse (at, {});
    EXPECT_TRUE (waitFor ([this] { return settings().pattern.length == 16; })) << "back to its default";
}

// A mouse wheel's notch as Linux and Windows report it (JUCE reads 50/256 on X11, 0.2 elsewhere).
TEST_F (SequencerOnScreen, TheWheelMovesEachBarByItsMusicalStepAndShiftByATenth)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    struct Case
    {
        const char* what;
        // A pointer to member lets the table name a bar without a page. It is applied to the
        // fixture's page inside the loop.
        SequencerPage::Bar SequencerPage::*bar;
        double notch, fine; // the value's move for a notch, and for a notch with Shift
        bool fineAddsUp;    // a whole-number bar: ten Shift notches make one step
    };
    const Case cases[] = {
        { "tempo", &SequencerPage::tempoSlider, 1.0, 0.1, false },
        { "swing", &SequencerPage::swingSlider, 0.01, 0.001, false },
        { "gate", &SequencerPage::gateSlider, 0.01, 0.001, false },
        { "density", &SequencerPage::densitySlider, 0.01, 0.001, false },
        { "length", &SequencerPage::lengthSlider, 1.0, 1.0, true },
        { "root", &SequencerPage::rootSlider, 1.0, 1.0, true },
    };
    for (const auto& c : cases)
    {
        auto& bar = page->*c.bar;
        // Both sizes must give the same move although 50/256 is only 0.1953: a notch counts as one
        // step and is not scaled by its delta.
        for (const float notch : { 0.2f, 50.0f / 256.0f })
        {
            const double start = bar.getValue();
            wheel (bar, notch);
            EXPECT_NEAR (bar.getValue() - start, c.notch, 1.0e-9) << c.what << ", notch " << notch;
            wheel (bar, -notch);
            EXPECT_NEAR (bar.getValue(), start, 1.0e-9) << c.what << ": a notch back";

            wheel (bar, notch, shift);
            // A whole-number bar cannot show a tenth of a step, so it has to keep the fractions.
            // One Shift notch leaves the value alone, and the loop starts at 1 because that first
            // notch already counts towards the ten.
            if (c.fineAddsUp)
            {
                EXPECT_NEAR (bar.getValue(), start, 1.0e-9) << c.what << ": one Shift notch is not yet a step";
                for (int i = 1; i < 10; ++i)
                    wheel (bar, notch, shift);
            }
            // After ten notches on a whole-number bar this expects 10 * 0.1 = 1, and after the
            // single notch on the tempo bar 0.1.
            EXPECT_NEAR (bar.getValue() - start, c.fine, 1.0e-9) << c.what << " with Shift, notch " << notch;
            passDoubleClickTime();
            // Puts the bar back for the next notch size. The synchronous notification carries the
            // value on to the settings, which the swing check at the end relies on.
            bar.setValue (start, juce::sendNotificationSync);
        }
    }
    // The decimal appears only when the value has one: 0.511 reads as 51.1, 0.51 as plain 51.
    EXPECT_EQ (page->swingSlider.getTextFromValue (0.511), "51.1 %");
    EXPECT_EQ (page->swingSlider.getTextFromValue (0.51), "51 %");
    EXPECT_NEAR (settings().pattern.swing, 0.5, 1.0e-6);
}

TEST_F (SequencerOnScreen, ARightClickOpensTheMenuAndChangesNothingAndItsItemsResetAndType)
{
    auto& swing = page->swingSlider;
    // The whole state is compared as text, so a change to any parameter would show, not just one
    // to the swing.
    const auto before = processor.apvts.copyState().createXml()->toString();
    // Four pixels from the right end, far from the swing's value at the start of its travel, so a
    // press that moved the bar would be plain to see.
    const auto at = inWindow (swing, { swing.getWidth() - 4, swing.getHeight() / 2 });
    // The button is still down while the menu is waited for, so it is the press that has to open
    // it.
    mouse (at, right);
    EXPECT_TRUE (waitFor (menuOpen)) << "the right-click opened no menu";
    mouse (at, {});
    ASSERT_TRUE (letMenusSeeTheMouse());
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), before) << "the press did not move it";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitFor ([] { return ! menuOpen(); }));

    // The same kind of menu is built directly, so that its items can be read and their actions run
    // without picking them on screen.
    auto menu = page->createValueMenu (swing, 0.5);
    std::vector<juce::String> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem().text);
    EXPECT_EQ (items, (std::vector<juce::String> { "Reset to default", "Type a value..." }));

    // Runs the item's action directly. A text that matches no item does nothing, so the checks
    // after the call have to notice it.
    const auto choose = [&menu] (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                it.getItem().action();
    };
    // An ASSERT in here leaves only the lambda and not the test, so the checks after a failed call
    // still run.
    const auto typeInto = [&] (const juce::String& text)
    {
        choose ("Type a value...");
        const auto box = findAll<juce::TextEditor> (swing);
        ASSERT_EQ (box.size(), 1u) << "its value opens for typing";
        box.front()->setText (text, true);
        box.front()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (deliverPending());
        // The field has to be closed before the next step, or the later click on the bar would
        // meet an open text box.
        EXPECT_TRUE (waitFor ([&swing] { return ! swing.isTextBoxEditable(); })) << "typing ends with Return";
    };

    // A typed number is read as a percentage, with or without the sign: "62" gives 0.62 and "70 %"
    // gives 0.7.
    typeInto ("62");
    EXPECT_FLOAT_EQ (settings().pattern.swing, 0.62f);
    EXPECT_EQ (lastStep(), "Swing");
    typeInto ("fast");
    EXPECT_FLOAT_EQ (settings().pattern.swing, 0.62f) << "a text that is no value changes nothing";
    typeInto ("70 %");
    EXPECT_FLOAT_EQ (settings().pattern.swing, 0.7f);

    choose ("Reset to default");
    EXPECT_FLOAT_EQ (settings().pattern.swing, 0.5f);

    // After typing, a click on the bar types nothing: it leaves the value where it is.
    click (swing, { 4, swing.getHeight() / 2 });
    EXPECT_TRUE (findAll<juce::TextEditor> (swing).empty());
    EXPECT_FLOAT_EQ (settings().pattern.swing, 0.5f);
}

TEST_F (SequencerOnScreen, TheSeedIsANumberFieldTypedOrSteppedWithItsButtons)
{
    auto& seed = page->seedSlider;
    const auto buttons = findAll<juce::Button> (seed);
    ASSERT_EQ (buttons.size(), 2u) << "a - and a + button";
    juce::Button* plus = nullptr;
    for (auto* b : buttons)
        if (b->getButtonText() == "+")
            plus = b;
    ASSERT_NE (plus, nullptr);
    click (*plus, plus->getLocalBounds().getCentre());
    EXPECT_TRUE (waitFor ([this] { return settings().generator.seed == 2u; }));

    // A click into the number opens it for typing.
    auto* text = findAll<juce::Label> (seed).front();
    click (*text, text->getLocalBounds().getCentre());
    // The text box exists only once the click has opened it, so it is looked up after the wait.
    ASSERT_TRUE (waitFor ([&seed] { return findAll<juce::TextEditor> (seed).size() == 1; }));
    auto* editorBox = findAll<juce::TextEditor> (seed).front();
    editorBox->setText ("4711", true);
    editorBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitFor ([this] { return settings().generator.seed == 4711u; }));
    EXPECT_EQ (lastStep(), "Seed");
}

TEST_F (SequencerOnScreen, WithoutAHostTempoTheTempoBarSetsAndRemembersTheOwnTempoAndHidesWhenAHostGivesOne)
{
    auto& tempo = page->tempoSlider;
    ASSERT_TRUE (tempo.isShowing()) << "no host tempo yet: the Standalone's case";
    EXPECT_EQ (tempo.getTextFromValue (tempo.getValue()), "120 BPM");

    const auto mid = tempo.getLocalBounds().getCentre();
    drag (tempo, mid, mid.translated (50, 0));
    // 50 pixels are a fifth of the travel here too, and the tempo's travel is 260 BPM wide: 120 +
    // 52 = 172.
    EXPECT_NEAR (processor.getOwnTempo(), 120.0 + 0.2 * 260.0, 0.15);
    // The settings file is located from the processor's preset folder, so this reads the place
    // where the tempo bar's value was kept.
    const brelvanix::UserSettings userSettings (brelvanix::UserSettings::fileBeside (processor.presetManager.getPresetFolder()));
    const auto kept = userSettings.get (OwnTempo::settingsKey);
    ASSERT_TRUE (kept.has_value()) << "kept for the user once the drag ends";
    EXPECT_NEAR (kept->getDoubleValue(), processor.getOwnTempo(), 0.01);
    EXPECT_EQ (lastStep(), "") << "the tempo is the user's, not the sound's";

    // A host that gives a tempo: the bar goes.
    struct HostTempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setPpqPosition (0.0);
            return info;
        }
    } head;
    // A single block is enough for the processor to take over the host's tempo.
    processor.prepareToPlay (48000.0, 64);
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The play head is a local of this test, so the processor must let go of its address before it
    // goes out of scope. The bar still has to hide afterwards.
    processor.setPlayHead (nullptr);
    EXPECT_TRUE (waitFor ([&tempo] { return ! tempo.isVisible(); }));
    userSettings.remove (OwnTempo::settingsKey); // the next test's processor starts at the default
}

TEST_F (SequencerOnScreen, BarsAtTheirDefaultsFillNothingButAMarkAtTheDefault)
{
    for (auto* bar : { &page->swingSlider, &page->gateSlider, &page->lengthSlider, &page->densitySlider, &page->tempoSlider })
    {
        // The default comes from the property that marks where the fill starts, so the test
        // repeats no numbers of its own.
        const auto defaultValue = (double) bar->getProperties()[AcidLookAndFeel::fillOriginProperty];
        // Set without notification, because only the drawing matters here and the pattern is to
        // stay untouched.
        bar->setValue (defaultValue, juce::dontSendNotification);
        const auto image = bar->createComponentSnapshot (bar->getLocalBounds());
        // The default's place along the bar in pixels, as a share of the full width.
        const auto defaultX = juce::roundToInt (bar->valueToProportionOfLength (defaultValue) * bar->getWidth());
        const int y = image.getHeight() - 2; // below the text
        int filled = 0, filledFar = 0;
        // The first and last columns are left out, so that an outline at the sides is not taken
        // for fill.
        for (int x = 1; x < image.getWidth() - 1; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // A pixel counts as fill when it is nearly opaque and its green or red is more than 40
            // away from the panel's. Blue is not compared.
            const bool isFill = c.getAlpha() > 200 && (std::abs ((int) c.getGreen() - (int) Palette::panel.getGreen()) > 40
                                || std::abs ((int) c.getRed() - (int) Palette::panel.getRed()) > 40);
            filled += isFill ? 1 : 0;
            // The mark may reach 3 pixels to either side of the default. A filled pixel 4 away
            // already counts as far.
            filledFar += isFill && std::abs (x - defaultX) > 3 ? 1 : 0;

        }
        if (defaultX > 3) // a default at the start of travel (Swing's straight time) leaves the bar empty
        {
            EXPECT_GT (filled, 0) << bar->getTooltip() << ": a mark where the default is";
        }
        EXPECT_EQ (filledFar, 0) << bar->getTooltip() << ": no fill away from the default";
    }
}

namespace
{
std::vector<juce::String> menuTexts (juce::ComboBox& box)
{
    std::vector<juce::String> texts;
    // Separators are dropped and headers get a "# " in front, so neighbours in the list are
    // neighbours in the menu's text and a header cannot pass for an item.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (! it.getItem().isSeparator)
            texts.push_back ((it.getItem().isSectionHeader ? "# " : "") + it.getItem().text);
    return texts;
}

juce::AlertWindow* openDialog()
{
    // Index 0 is the frontmost modal component. The result is null when nothing is modal and also
    // when a menu is in front, so waiting for null means that no dialog is on top.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return dynamic_cast<juce::AlertWindow*> (modal);
}
} // namespace

TEST_F (SequencerOnScreen, SavePatternAddsItToTheMenusOwnSectionAndItLoadsAsAStep)
{
    auto& box = page->patternBox;
    auto texts = menuTexts (box);
    ASSERT_GE (texts.size(), 4u);
    EXPECT_EQ (texts.front(), "# Factory");
    EXPECT_NE (std::find (texts.begin(), texts.end(), "# Yours"), texts.end());
    EXPECT_NE (std::find (texts.begin(), texts.end(), "No patterns saved yet"), texts.end());
    // The next check steps back three from the end, which needs at least three entries.
    ASSERT_GE (texts.size(), 3u);
    EXPECT_EQ (std::vector<juce::String> (texts.end() - 3, texts.end()),
               (std::vector<juce::String> { "Save pattern...", "Rename pattern...", "Delete pattern..." }));

    // A pattern of one's own, saved through the menu's item and its window.
    SequencerSettings s;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    // Length and root note are changed, so that what is saved differs from the factory pattern it
    // started from.
    s.pattern.length = 9;
    s.pattern.rootNote = 43;
    processor.setSequencerSettings (s, "Edit pattern");
    // The page takes up the processor's settings a little later, so the save waits until it holds
    // this pattern.
    ASSERT_TRUE (waitFor ([&] { return page->getSettings().pattern == s.pattern; }));

    // Selecting the item's id stands for picking it in the menu. This one opens the naming dialog
    // and loads no pattern.
    box.setSelectedId (brelvanix::ui::PatternBox::saveItemId, juce::sendNotificationSync);
    ASSERT_TRUE (waitFor ([] { return openDialog() != nullptr; }));
    auto* dialog = openDialog();
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    dialog->getTextEditor ("name")->setText ("Midnight Line");
    auto* save = findButtonByText<juce::TextButton> (*dialog, "Save");
    ASSERT_NE (save, nullptr);
    // The click is posted as a message, so the dialog closes only while the next line pumps.
    save->triggerClick();
    ASSERT_TRUE (waitFor ([] { return openDialog() == nullptr; }));

    // A second reader on the same folder checks the saved file itself, not what the page
    // remembers.
    const UserPatterns mine (UserPatterns::folderBeside (processor.presetManager.getPresetFolder()));
    Pattern saved;
    ASSERT_TRUE (mine.load ("Midnight Line", saved));
    EXPECT_EQ (saved, s.pattern);
    EXPECT_EQ (box.getText(), "Midnight Line");

    // A hostile file beside it is not listed.
    mine.getFolder().getChildFile ("Broken.bxpattern").replaceWithText ("<BrelvanixPattern version=\"1\" length=\"99\">");
    // The file was written behind the menu's back, so the menu is opened first and its texts are
    // read after that.
    box.showPopup();
    ASSERT_TRUE (waitFor (menuOpen));
    texts = menuTexts (box);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitFor ([] { return ! menuOpen(); }));
    const auto yours = std::find (texts.begin(), texts.end(), "# Yours");
    ASSERT_NE (yours, texts.end());
    // With one readable pattern the section holds one name and the save item follows at once. A
    // listed broken file would stand between them.
    EXPECT_EQ (*(yours + 1), "Midnight Line");
    EXPECT_EQ (*(yours + 2), "Save pattern...") << "only the readable pattern";

    // Another pattern, then the saved one back from the menu: an undo step like any load.
    box.setSelectedId (brelvanix::ui::PatternBox::firstFactoryId, juce::sendNotificationSync);
    ASSERT_NE (settings().pattern, saved);
    const int userItem = [&] {
        // Name and id range are both checked, so a factory entry of the same name would not match.
        // 0 can stand for "not found" because a combo box does not allow it as an item id.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == "Midnight Line" && box.getItemId (i) >= brelvanix::ui::PatternBox::firstUserId)
                return box.getItemId (i);
        return 0;
    }();
    ASSERT_NE (userItem, 0);
    box.setSelectedId (userItem, juce::sendNotificationSync);
    EXPECT_EQ (settings().pattern, saved);
    EXPECT_EQ (lastStep(), "Load pattern Midnight Line");
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_NE (settings().pattern, saved);
}

TEST_F (SequencerOnScreen, ChoicesResetAndTakeATypedNameAndARightClickOpensTheirMenu)
{
    const juce::StringArray rates { "1/8", "1/16", "1/16T", "1/32" };
    // Index 1, "1/16", is the default. A choice is applied through the rate button's own click
    // handler, the same route as a click on screen.
    auto menu = page->createChoiceMenu ("Rate", rates, 1, [this] { return (int) settings().pattern.rate; },
                                        [this] (int i) { page->rateButtons[i]->onClick(); });
    std::vector<juce::String> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem().text);
    EXPECT_EQ (items, (std::vector<juce::String> { "Reset to default", "Type a value..." }));

    const auto typeIntoDialog = [&] (const juce::String& text)
    {
        // The dialog's whole life is played here: opened by the item's action, filled in,
        // confirmed and waited away, so the next call finds none left over.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Type a value...")
                it.getItem().action();
        ASSERT_TRUE (waitFor ([] { return openDialog() != nullptr; }));
        openDialog()->getTextEditor ("value")->setText (text);
        findButtonByText<juce::TextButton> (*openDialog(), "OK")->triggerClick();
        ASSERT_TRUE (waitFor ([] { return openDialog() == nullptr; })) << "the dialog stayed open";
        ASSERT_TRUE (deliverPending());
    };
    typeIntoDialog ("1/32");
    EXPECT_EQ (settings().pattern.rate, StepRate::thirtySecond);
    // The dialog must still close on OK when the text names none of the choices, leaving the rate
    // at 1/32.
    typeIntoDialog ("1/5");
    EXPECT_EQ (settings().pattern.rate, StepRate::thirtySecond) << "no such choice: nothing changes";
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Reset to default")
            it.getItem().action();
    // The result of the wait is not used: if it runs out, the next line reports the rate that was
    // found.
    pumpUntil ([this] { return settings().pattern.rate == StepRate::sixteenth; });
    EXPECT_EQ (settings().pattern.rate, StepRate::sixteenth);

    // On screen, a right-click on each opens its menu and changes nothing.
    auto& rate = *page->rateButtons[3];
    // The casts give the three controls one common type, which the braced list needs.
    for (auto* target : { (juce::Component*) &page->onButton, (juce::Component*) &rate, (juce::Component*) &page->scaleBox })
    {
        // Taken anew for each control, so a difference points to that control alone.
        const auto before = processor.apvts.copyState().createXml()->toString();
        const auto at = inWindow (*target, target->getLocalBounds().getCentre());
        mouse (at, {}); // the pointer arrives first, as a real one does
        mouse (at, right);
        EXPECT_TRUE (waitFor (menuOpen)) << "no menu on " << typeid (*target).name();
        mouse (at, {});
        ASSERT_TRUE (letMenusSeeTheMouse());
        EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), before) << "a right-click is no click";
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitFor ([] { return ! menuOpen(); }));
    }
}
