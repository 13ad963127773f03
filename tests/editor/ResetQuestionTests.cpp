// The Standalone's "Reset to default state" asks first, and its lighter answer resets the sound
// alone, as one undo step, keeping the pattern and the history.
#include "editor/AcidLookAndFeel.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/ResetQuestion.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "sequencer/FactoryPatterns.h"

#include <gtest/gtest.h>

using namespace brelvanix::test;
using brelvanix::ui::ResetQuestion;

// The window is built with a null parent and never shown modally: its name and button texts are
// read straight from the component tree.
TEST (ResetQuestionDialog, OffersTheSoundAloneFirstAndEverythingOnlyByItsOwnButton)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display";
    const auto window = ResetQuestion::create (nullptr);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Reset to Default State");
    juce::StringArray buttons;
    for (auto* b : findAll<juce::TextButton> (*window))
        buttons.add (b->getButtonText());
    // The arrays compare by position, so the order of the buttons counts as well as their texts.
    EXPECT_EQ (buttons, juce::StringArray ({ "Reset Sound", "Reset Everything", "Cancel" }));
}

TEST (ResetQuestionDialog, ReturnResetsTheSoundEscapeNothingAndEitherKeepsThePatternAndHistory)
{
    if (! readyDesktop())
        GTEST_SKIP() << "no display";
    const struct { int key; ResetQuestion::Choice expected; } keys[] = {
        { juce::KeyPress::escapeKey, ResetQuestion::cancel },
        { juce::KeyPress::returnKey, ResetQuestion::resetSound },
    };
    for (const auto& k : keys)
    {
        // Each key gets a fresh processor, so the second round starts with its own pattern, cutoff
        // and undo history.
        BrelvanixProcessor processor;
        SequencerSettings line;
        line.enabled = true;
        ASSERT_TRUE (makeFactoryPattern ("Slide City", line.pattern));
        processor.setSequencerSettings (line, "Load pattern Slide City");
        auto* cutoff = processor.apvts.getParameter ("cutoff");
        cutoff->beginChangeGesture();
        // The value is normalised, 0 to 1, and well off the default, so a reset shows. The checks
        // below compare it on the same scale.
        cutoff->setValueNotifyingHost (0.9f);
        cutoff->endChangeGesture();
        // Taken after both edits, so that the comparison below covers the whole history before the
        // question.
        const auto steps = processor.undoManager.getUndoDescriptions();

        juce::Component over;
        over.setBounds (100, 100, 600, 400);
        over.addToDesktop (0);
        over.setVisible (true);

        // Empty until the callback runs, which tells "not answered yet" apart from the answer
        // cancel.
        std::optional<ResetQuestion::Choice> answer;
        // The callback holds the locals by reference, and the answer comes only after the key
        // press below, so answer and processor must outlive the dialog.
        ResetQuestion::ask (&over, [&] (ResetQuestion::Choice c)
        {
            answer = c;
            if (c == ResetQuestion::resetSound)
                ResetQuestion::resetTheSound (processor.presetManager);
        });
        ASSERT_TRUE (pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (dialog, nullptr);
        // The call goes through Component because AlertWindow declares its override protected. It
        // is virtual, so the dialog's own key handling still runs.
        EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (k.key)));
        ASSERT_TRUE (pumpUntil ([&] { return answer.has_value(); }));
        EXPECT_EQ (*answer, k.expected);

        EXPECT_EQ (processor.getSequencerSettings(), line) << "the pattern stays";
        const auto now = processor.undoManager.getUndoDescriptions();
        if (k.expected == ResetQuestion::cancel)
        {
            EXPECT_NEAR (cutoff->getValue(), 0.9f, 1.0e-6f);
            EXPECT_EQ (now, steps);
        }
        else
        {
            EXPECT_NEAR (cutoff->getValue(), cutoff->getDefaultValue(), 1.0e-6f);
            EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Init");
            ASSERT_EQ (now.size(), steps.size() + 1) << "one step more, the history before it kept";
            // Descriptions come newest first, so the older ones are matched from the end: with 2
            // steps before and 3 now, old 0 and 1 are compared with new 1 and 2.
            for (int i = 0; i < steps.size(); ++i)
                EXPECT_EQ (now[now.size() - steps.size() + i], steps[i]);
            // The undo must bring the cutoff back to 0.9 in a single step, with the pattern still
            // the same.
            ASSERT_TRUE (EditHistory::undo (processor.apvts));
            EXPECT_NEAR (cutoff->getValue(), 0.9f, 1.0e-6f) << "and Ctrl+Z undoes it";
            EXPECT_EQ (processor.getSequencerSettings(), line);
        }
        over.removeFromDesktop();
    }
}
