// The sequencer as the editor around its page shows it: the lamp in the SEQ button, and what stays
// in sight while the page is open.

#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"
#include "sequencer/FactoryPatterns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace brelvanix::test;

namespace
{
void tick (BrelvanixEditor& editor)
{
    ((juce::Timer&) editor).timerCallback();
}

// Two colours alike but for the smoothing of an edge.
bool looksLike (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= 12;
}

class SequencerInEditor : public ::testing::Test
{
protected:
    SequencerInEditor()
    {
        processor.setPlayConfigDetails (0, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    // No host position here: the run switch starts the sequencer's own clock.
    void play (bool running)
    {
        auto settings = processor.getSequencerSettings();
        if (! makeFactoryPattern (factoryPatterns.front().name, settings.pattern))
            ADD_FAILURE() << "no factory pattern";
        settings.enabled = true;
        settings.running = running;
        processor.setSequencerSettings (settings);
        for (int i = 0; i < 8; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
        tick (*editor);
    }

    brelvanix::ui::HeaderPanel& header() { return *findAll<brelvanix::ui::HeaderPanel> (*editor).front(); }

    // The colour at the middle of the SEQ button's lamp, as the window shows it.
    juce::Colour lampColour()
    {
        const auto lamp = header().getSequencerLampArea().getCentre().roundToInt();
        return editor->createComponentSnapshot ({ lamp.x, lamp.y, 1, 1 }, false).getPixelAt (0, 0);
    }

    BrelvanixProcessor processor;
    std::unique_ptr<BrelvanixEditor> editor = std::make_unique<BrelvanixEditor> (processor);
};
} // namespace

TEST_F (SequencerInEditor, TheSeqButtonsLampIsLitWhileTheSequencerPlaysOnEitherPage)
{
    for (const auto pageShown : { false, true })
    {
        // The SEQ button is lit itself while the page shows: the dark lamp looks different there.
        editor->showSequencerPage (pageShown);
        play (false);
        ASSERT_LT (processor.getSequencerStep(), 0);
        const auto unlit = lampColour();
        EXPECT_FALSE (looksLike (unlit, Palette::hot));

        play (true);
        ASSERT_GE (processor.getSequencerStep(), 0) << "the sequencer plays";
        EXPECT_TRUE (header().isSequencerLampLit());
        EXPECT_TRUE (looksLike (lampColour(), Palette::hot)) << (pageShown ? "sequencer page" : "main page");

        // Stopped, or switched off, the lamp goes out.
        play (false);
        EXPECT_FALSE (header().isSequencerLampLit());
        EXPECT_EQ (lampColour(), unlit);

        play (true);
        auto off = processor.getSequencerSettings();
        off.enabled = false;
        processor.setSequencerSettings (off);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        tick (*editor);
        EXPECT_EQ (lampColour(), unlit);
        play (false);
    }
}

// With the page open the level meter, the scope and the voice LEDs (and the LFO with its lamp) stay
// where they are, uncovered, in a real window, and come back to nothing when it closes.
TEST_F (SequencerInEditor, TheOutputPanelStaysInSightWithThePageShown)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    ASSERT_TRUE (openOnScreen (*editor));

    auto& design = controlLayer (*editor);
    auto& meter = *findAll<brelvanix::ui::Meter> (*editor).front();
    auto& scope = *findAll<brelvanix::ui::Scope> (*editor).front();
    auto& output = *findAll<brelvanix::ui::OutputPanel> (*editor).front();
    auto& lfo = *findAll<brelvanix::ui::LfoPanel> (*editor).front();
    const auto outputBefore = output.getSectionBounds();

    editor->showSequencerPage (true);
    auto* page = editor->getSequencerPage();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (deliverPending());
    const auto pageArea = boundsInDesign (*editor, *page);
    EXPECT_EQ (pageArea.getWidth(), brelvanix::ui::SequencerPage::pageWidth);
    EXPECT_EQ (pageArea.getHeight(), brelvanix::ui::SequencerPage::pageHeight);

    for (auto* shown : std::initializer_list<juce::Component*> { &meter, &scope, &output, &lfo })
    {
        EXPECT_TRUE (shown->isShowing()) << typeid (*shown).name();
        auto area = boundsInDesign (*editor, *shown);
        if (auto* panel = dynamic_cast<brelvanix::ui::SectionPanel*> (shown))
            area = panel->getSectionBounds(); // without its glow
        EXPECT_FALSE (area.intersects (pageArea)) << typeid (*shown).name() << " is under the page";
        // What the mouse finds there is the thing itself, not the page.
        auto* hit = design.getComponentAt (area.getCentre());
        EXPECT_TRUE (hit == shown || shown->isParentOf (hit)) << typeid (*shown).name();
    }
    EXPECT_EQ (output.getSectionBounds(), outputBefore) << "the output panel stays where it is";

    // The voice LEDs along the output panel's foot are outside the page too.
    const auto ledRow = juce::Rectangle<int> (outputBefore.getX() + 8, outputBefore.getBottom() - 18, 90, 14);
    EXPECT_FALSE (ledRow.intersects (pageArea));

    // The sections under the page are hidden, none else; closing the page brings them all back.
    int hidden = 0;
    for (auto* panel : findAll<brelvanix::ui::SectionPanel> (*editor))
    {
        EXPECT_EQ (panel->isVisible(), ! pageArea.intersects (panel->getSectionBounds())) << panel->getName();
        hidden += panel->isVisible() ? 0 : 1;
    }
    EXPECT_EQ (hidden, 6);

    editor->showSequencerPage (false);
    for (auto* panel : findAll<brelvanix::ui::SectionPanel> (*editor))
        EXPECT_TRUE (panel->isShowing());
}

// The pattern menu reads the name of the factory pattern that is loaded, also when the page opens
// again or a preset brings the pattern; once the pattern is changed it offers the factory patterns.
TEST_F (SequencerInEditor, ThePatternMenuShowsTheLoadedFactoryPatternsName)
{
    editor->showSequencerPage (true);
    auto* page = editor->getSequencerPage();
    ASSERT_NE (page, nullptr);
    const auto name = [&] { return editor->getSequencerPage()->patternBox.getText(); };

    const juce::String second (std::string (factoryPatterns[1].name));
    page->patternBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (name(), second);

    // Closed and opened again, the page still names it.
    editor->showSequencerPage (false);
    editor->showSequencerPage (true);
    EXPECT_EQ (name(), second);

    // Loaded from elsewhere (a preset, a restored project) while the page is open.
    auto settings = processor.getSequencerSettings();
    ASSERT_TRUE (makeFactoryPattern ("Slide City", settings.pattern));
    processor.setSequencerSettings (settings);
    tick (*editor);
    EXPECT_EQ (name(), "Slide City");

    // An edited pattern is no factory pattern any more.
    editor->getSequencerPage()->upButton.triggerClick();
    ASSERT_TRUE (deliverPending()); // a button's click runs from a message it posts
    EXPECT_NE (editor->getSequencerPage()->getSettings().pattern, settings.pattern);
    EXPECT_TRUE (name().isEmpty()) << "the box shows its prompt";
    EXPECT_EQ (editor->getSequencerPage()->patternBox.getTextWhenNothingSelected(), "Factory patterns");
    EXPECT_EQ (editor->getSequencerPage()->patternBox.getSelectedItemIndex(), -1);
}

// Export MIDI writes the tempo the host plays at, read while the host's audio thread renders (each
// block works the tempo out before it publishes it, so a read never catches a stand-in).
TEST_F (SequencerInEditor, ExportMidiWritesTheHostsTempo)
{
    struct HostAt137 : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (137.0);
            info.setPpqPosition (0.0);
            return info;
        }
    } head;
    processor.setPlayHead (&head);

    std::atomic<bool> rendering { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        while (rendering)
        {
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });
    ASSERT_TRUE (pumpUntil ([&blocks] { return blocks.load() > 0; }));

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("export", ".mid");
    std::vector<double> written;
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE (editor->writePatternMidi (1, file));
        juce::FileInputStream in (file);
        juce::MidiFile midiFile;
        ASSERT_TRUE (midiFile.readFrom (in));
        juce::MidiMessageSequence tempos;
        midiFile.findAllTempoEvents (tempos);
        ASSERT_EQ (tempos.getNumEvents(), 1);
        written.push_back (60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote());
    }
    rendering = false;
    audio.join();
    processor.setPlayHead (nullptr);
    file.deleteFile();

    for (const auto bpm : written)
        EXPECT_NEAR (bpm, 137.0, 0.001);
}
