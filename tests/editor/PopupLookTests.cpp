// What opens above the editor: the preset questions over the editor with their icon whole, menus and
// the file chooser in the instrument's look, tooltips broken only where a reader expects.

#include "editor/AcidLookAndFeel.h"
#include "editor/OnScreenEditor.h"
#include "editor/Palette.h"
#include "editor/PresetBar.h"
#include "editor/SequencerPage.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;

namespace
{
// Walks the desktop's top-level components by index and returns the first whose dynamic type is T,
// or nullptr when none is open, so it can serve as the condition of a pumpUntil() wait.
template <typename T>
T* onDesktop()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = dynamic_cast<T*> (juce::Desktop::getInstance().getComponent (i)))
            return c;
    return nullptr;
}

class PopupLookTest : public OnScreenEditorTest
{
protected:
    // Takes the first match without checking that there is one, so the fixture's editor must
    // already exist and hold a PresetBar.
    PresetBar& bar() { return *findAll<PresetBar> (*editor).front(); }
};
} // namespace

//==============================================================================
TEST (TooltipLines, BreakOnlyAtSpacesNeverBetweenANumberAndItsUnitAndComeOutEven)
{
    const auto font = AcidLookAndFeel::tooltipFont();
    const char* texts[] = {
        "Output level. A limiter and soft clip stop anything going over 0 dB",
        "Resonance. Up high it screams; at the top the filter whistles on its own",
        "Start from scratch: every control to its default (undo brings the sound back)",
        "Filter cutoff - the main squelch knob",
        "A single lonely word: Supercalifragilisticexpialidocious-and-then-some-more-of-it-without-spaces-at-all",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto lines = AcidLookAndFeel::tooltipLines (text);
        ASSERT_FALSE (lines.isEmpty());
        // Joining with single spaces must give back the input exactly, which also proves that no
        // character was dropped or repeated at a break.
        EXPECT_EQ (lines.joinIntoString (" "), juce::String (text)) << "every break is one of the text's spaces";

        // The starting values lie outside any real width, so the first line measured replaces
        // both.
        float widest = 0.0f, narrowest = 1.0e9f;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto width = font.getStringWidthFloat (lines[i]);
            widest = std::max (widest, width);
            narrowest = std::min (narrowest, width);
            if (lines[i].containsChar (' ')) // a single word longer than the limit has its own line
            {
                EXPECT_LE (width, AcidLookAndFeel::maxTooltipWidth) << lines[i];
            }
            // The last line is left out because nothing follows it. On the others a digit at the
            // end would mean that a break came between a number and what belongs to it, as in "0"
            // / "dB".
            if (i + 1 < lines.size())
            {
                EXPECT_FALSE (lines[i].getLastCharacter() >= '0' && lines[i].getLastCharacter() <= '9')
                    << "a number stays with its unit: " << lines[i] << " / " << lines[i + 1];
            }
        }

        // Compared as an equality so it holds both ways: a text that fits must not be broken, and
        // one that is too wide must not stay on one line.
        const auto oneLine = font.getStringWidthFloat (text) <= AcidLookAndFeel::maxTooltipWidth;
        EXPECT_EQ (lines.size() == 1, oneLine) << "one line whenever the text fits in one";
        // Evenness can be asked only where there were spaces to choose between; a line made of one
        // long word has no other place to break. With a widest line of 200 pixels the other must
        // be wider than 120.
        if (lines.size() == 2 && lines[0].containsChar (' ') && lines[1].containsChar (' '))
        {
            EXPECT_GT (narrowest, widest * 0.6f) << "even lines, no lone word below";
        }
    }

    // The exact break pins the balance: 32 characters above and 34 below, rather than a full first
    // line with a short rest.
    EXPECT_EQ (AcidLookAndFeel::tooltipLines (texts[0]).joinIntoString ("|"),
               "Output level. A limiter and soft|clip stop anything going over 0 dB");
}

TEST (TooltipLines, TheTooltipWindowIsSizedForTheLinesItShows)
{
    AcidLookAndFeel lnf;
    const juce::String tip = "Output level. A limiter and soft clip stop anything going over 0 dB";
    const auto lines = AcidLookAndFeel::tooltipLines (tip);
    const auto font = AcidLookAndFeel::tooltipFont();

    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, font.getStringWidthFloat (line));

    // The 1600 by 1000 area is far larger than the tip, so the bounds are not squeezed by it. The
    // expected size is the text plus 14 pixels across and 6 down, with 2 pixels allowed for
    // rounding to whole numbers.
    const auto bounds = lnf.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1600, 1000 });
    EXPECT_NEAR ((float) bounds.getWidth(), widest + 14.0f, 2.0f);
    EXPECT_NEAR ((float) bounds.getHeight(), (float) lines.size() * font.getHeight() + 6.0f, 2.0f);
}

//==============================================================================
TEST_F (PopupLookTest, PresetQuestionsOpenCentredOverTheEditorWithTheirIconInside)
{
    // A saved preset of the user's own is needed by two of the three questions: Delete needs
    // something it may delete, and saving "Mine" a second time has to meet an existing file.
    processor.presetManager.savePreset ("Mine");
    bar().refresh();

    // Waits for one question, checks where and how it is drawn, then closes it. An ASSERT in here
    // leaves just the lambda, so after a failure the test still goes on to the next dialog.
    const auto checkDialog = [this] (const juce::String& title)
    {
        ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() != nullptr; })) << title;
        auto* dialog = frontAlertWindow();
        EXPECT_EQ (dialog->getName(), title);
        const auto centre = dialog->getScreenBounds().getCentre();
        const auto editorCentre = editor->getScreenBounds().getCentre();
        EXPECT_LE (centre.getDistanceFrom (editorCentre), 2.0f) << title << " opens over the middle of the editor";

        // A window without an icon has no icon area to measure, so the drawing checks are skipped
        // for it.
        if (dialog->getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            const auto icon = AcidLookAndFeel::alertIconArea (*dialog);
            EXPECT_TRUE (dialog->getLocalBounds().reduced (4).toFloat().contains (icon)) << title << ": the icon is whole";

            // On screen as drawn: the icon's colour inside its area, the window's border clear of it.
            const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds());
            // Picks out strong red with little green: (200, 60, 90) counts, while a grey such as
            // (180, 180, 180) fails on its green. A new icon colour needs new limits here.
            const auto isIcon = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 120 && c.getBlue() > 60; };
            int inside = 0;
            for (int y = (int) icon.getY(); y < (int) icon.getBottom(); ++y)
                for (int x = (int) icon.getX(); x < (int) icon.getRight(); ++x)
                    inside += isIcon (picture.getPixelAt (x, y)) ? 1 : 0;
            EXPECT_GT (inside, 40) << title << ": the icon is drawn";
            // The corner above the icon is bare background: nothing hangs off the window's edge.
            const auto background = dialog->findColour (juce::AlertWindow::backgroundColourId);
            // Each channel may differ from the background by up to 7, so slight shading does not
            // count as a stray icon.
            const auto bare = [background] (juce::Colour c)
            {
                return std::abs (c.getRed() - background.getRed()) < 8 && std::abs (c.getGreen() - background.getGreen()) < 8
                       && std::abs (c.getBlue() - background.getBlue()) < 8;
            };
            // Starts 4 pixels in, past the window's border, and covers x 4 to 59 and y 4 to 19.
            for (int x = 4; x < 60; ++x)
                for (int y = 4; y < 20; ++y)
                    ASSERT_TRUE (bare (picture.getPixelAt (x, y))) << title << ": nothing of the icon at the top-left corner";
        }
        // Result 0 is the Cancel answer, so no preset is written or removed between questions. The
        // window must be gone and its answer delivered before the next one opens, or
        // frontAlertWindow() could find the old one.
        dialog->exitModalState (0);
        ASSERT_TRUE (pumpUntil ([] { return frontAlertWindow() == nullptr; })) << title << " stayed open";
        deliverPending();
    };

    bar().showSaveDialog();
    checkDialog ("Save Preset");
    bar().showDeleteDialog();
    checkDialog ("Delete Preset");
    // "(none)" stands for no folder, so the target is "Mine" itself, which exists already and
    // makes the bar ask before replacing it.
    bar().saveWith ("(none)", "Mine");
    checkDialog ("Replace Preset");
}

TEST_F (PopupLookTest, MenusAndTheFileChooserDrawInTheInstrumentsLook)
{
    // The zoom menu: built by the editor without a look of its own.
    editor->createZoomMenu().showMenuAsync (juce::PopupMenu::Options());
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }))
        << "the zoom menu never opened; open modal: " << juce::ModalComponentManager::getInstance()->getNumModalComponents();
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    EXPECT_NE (dynamic_cast<AcidLookAndFeel*> (&menu->getLookAndFeel()), nullptr);
    EXPECT_EQ (menu->findColour (juce::PopupMenu::backgroundColourId), Palette::popup);
    // Dismissing a menu takes effect through later messages, so the count of modal components is
    // waited for rather than read at once.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
        << "the zoom menu stayed open";

    // Export MIDI's file chooser: the framework's own where the system offers none.
    editor->showSequencerPage (true);
    ASSERT_NE (editor->getSequencerPage(), nullptr);
    editor->getSequencerPage()->onExportMidi (1);
    // The system's own dialog is not a component on the JUCE desktop, so there is nothing to find
    // or photograph. The menu checks above have already run by then.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own file chooser is used here";
    ASSERT_TRUE (pumpUntil ([] { return onDesktop<juce::FileChooserDialogBox>() != nullptr; }))
        << "Export MIDI opened no file chooser";
    auto* chooser = onDesktop<juce::FileChooserDialogBox>();
    EXPECT_NE (dynamic_cast<AcidLookAndFeel*> (&chooser->getLookAndFeel()), nullptr);
    const auto picture = chooser->createComponentSnapshot (chooser->getLocalBounds().reduced (2));
    // Samples a spot of bare background near the bottom edge. The snapshot leaves out a 2 pixel
    // rim, so a 500 by 400 chooser gives a 496 by 396 picture and the pixel (248, 390).
    const auto background = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() - 6);
    EXPECT_EQ (background.getARGB(), Palette::popup.getARGB()) << "not the framework's blue-grey";
    // Closes the chooser as cancelled and lets its answer arrive while the editor and the
    // sequencer page still exist.
    chooser->exitModalState (0);
    deliverPending();
}

TEST_F (PopupLookTest, TheOutputTooltipShowsOnScreenInTheLinesItIsLaidOutIn)
{
    const auto windows = findAll<juce::TooltipWindow> (*editor);
    ASSERT_EQ (windows.size(), 1u);
    auto& window = *windows.front();
    const juce::String tip = "Output level. A limiter and soft clip stop anything going over 0 dB";

    // Shows the tip directly, so the test does not depend on a mouse position or the hover delay.
    window.displayTip (editor->getScreenBounds().getCentre(), tip);
    ASSERT_TRUE (pumpUntil ([&window] { return window.isShowing(); })) << "the tip never showed";

    const auto lines = AcidLookAndFeel::tooltipLines (tip);
    // The large area keeps the bounds from being cut or moved to fit, and just the size is
    // compared, so the empty position does not matter.
    const auto expected = editor->getLookAndFeel().getTooltipBounds (tip, {}, { 0, 0, 4000, 4000 });
    EXPECT_EQ (window.getWidth(), expected.getWidth());
    EXPECT_EQ (window.getHeight(), expected.getHeight());
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, AcidLookAndFeel::tooltipFont().getStringWidthFloat (line));
    EXPECT_NEAR ((float) window.getWidth(), widest + 14.0f, 2.0f) << "as wide as its widest even line";

    // The painted tip holds as many bands of text as it has lines, each inside the window.
    const auto picture = window.createComponentSnapshot (window.getLocalBounds());
    const auto isText = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 170; };
    // Counts how often a row with text follows one without. Text in rows 4 to 13 and 18 to 27
    // gives two bands; lines without a clear row between them would merge into one.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        bool textInRow = false;
        // Stops at the first light pixel, as one is enough to make the row a text row.
        for (int x = 0; x < picture.getWidth() && ! textInRow; ++x)
            textInRow = isText (picture.getPixelAt (x, y));
        bands += (textInRow && ! inBand) ? 1 : 0;
        inBand = textInRow;
    }
    EXPECT_EQ (bands, lines.size()) << "two even lines, \"0 dB\" together on the second";
}
