#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"

using presets_test::FreshHomeTest;

namespace
{
class PresetUndoTest : public FreshHomeTest
{
protected:
    float plain (BrelvanixProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
    void setPlain (BrelvanixProcessor& p, const char* id, float value)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    // As a control of the editor sets it: one step of the user's.
    void userSets (BrelvanixProcessor& p, const char* id, float value)
    {
        EditHistory::UserGesture (p.apvts, *p.apvts.getParameter (id)).record ([&] { setPlain (p, id, value); });
    }
};
} // namespace

TEST_F (PresetUndoTest, ALoadIsOneStepThatUndoesValuesNameAndTheFilesOtherElements)
{
    BrelvanixProcessor p;
    userSets (p, ParamIDs::distMix, 0.3f);
    userSets (p, ParamIDs::tilt, 3.0f);
    p.presetManager.setCurrentPresetName ("Before");
    p.apvts.copyState();

    writeFile ("User.bxpreset", "<Brelvanix flavour=\"sour\"><PARAM id=\"cutoff\" value=\"1234.5\"/>"
                                "<PARAM id=\"tilt\" value=\"-2\"/><Unknown foo=\"bar\"/></Brelvanix>");
    ASSERT_TRUE (p.presetManager.loadPreset ("User"));
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::distMix), 1.0f) << "not in the file: its default";
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), -2.0f);
    EXPECT_NEAR (plain (p, ParamIDs::cutoff), 1234.5f, 0.01f);
    EXPECT_TRUE (p.apvts.copyState().getChildWithName ("Unknown").isValid());
    EXPECT_EQ (p.apvts.copyState().getProperty ("flavour").toString(), "sour");
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset());

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::distMix), 0.3f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), 3.0f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::cutoff), 420.0f);
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Before");
    EXPECT_FALSE (p.apvts.copyState().getChildWithName ("Unknown").isValid());
    EXPECT_FALSE (p.apvts.copyState().hasProperty ("flavour"));

    // The whole load was one step: the next undo takes back the change made before it, and the
    // one after that the first.
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::distMix), 0.3f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), 0.0f);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::distMix), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), 0.0f);
    EXPECT_FALSE (EditHistory::canUndo (p.apvts));
    ASSERT_TRUE (EditHistory::redo (p.apvts));
    ASSERT_TRUE (EditHistory::redo (p.apvts));

    ASSERT_TRUE (EditHistory::redo (p.apvts));
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "User");
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), -2.0f);
    EXPECT_TRUE (p.apvts.copyState().getChildWithName ("Unknown").isValid());
}

TEST_F (PresetUndoTest, AFailedLoadLeavesTheHistoryAlone)
{
    BrelvanixProcessor p;
    userSets (p, ParamIDs::cutoff, 777.0f);
    p.apvts.copyState();
    ASSERT_TRUE (EditHistory::canUndo (p.apvts));

    writeFile ("Bad.bxpreset", "<OtherSynth/>");
    EXPECT_FALSE (p.presetManager.loadPreset ("Bad"));
    EXPECT_FALSE (p.presetManager.loadPreset ("Missing"));
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::cutoff), 420.0f);
    EXPECT_FALSE (EditHistory::canUndo (p.apvts));
}

TEST_F (PresetUndoTest, AHostRestoreTakesTheRestoredSoundAsUneditedAndLeavesTheUsersHistoryAsItWas)
{
    BrelvanixProcessor source;
    setPlain (source, ParamIDs::cutoff, 900.0f);
    source.presetManager.setCurrentPresetName ("Leads/Screamer");
    source.presetManager.rememberLoadedSound(); // the sound as its preset's own, as after a save
    juce::MemoryBlock block;
    source.getStateInformation (block);

    // A host restores states for its own undo, its presets and its A/B switch: none of that is an
    // edit of the user's, and none of it may take the user's steps away.
    BrelvanixProcessor target;
    const auto resonanceBefore = plain (target, ParamIDs::resonance);
    userSets (target, ParamIDs::resonance, 0.1f);
    target.apvts.copyState();
    ASSERT_TRUE (target.presetManager.soundDiffersFromPreset());
    const auto steps = target.undoManager.getUndoDescriptions();

    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (plain (target, ParamIDs::cutoff), 900.0f, 0.01f);
    EXPECT_FALSE (target.presetManager.soundDiffersFromPreset());
    EXPECT_EQ (target.undoManager.getUndoDescriptions(), steps) << "the restore is no step and leaves the steps";
    EXPECT_FALSE (EditHistory::canRedo (target.apvts));

    // The user's step still puts back its own value, on the restored sound.
    ASSERT_TRUE (EditHistory::undo (target.apvts));
    EXPECT_FLOAT_EQ (plain (target, ParamIDs::resonance), resonanceBefore);
    EXPECT_NEAR (plain (target, ParamIDs::cutoff), 900.0f, 0.01f) << "the restored value stays";
    EXPECT_FALSE (EditHistory::canUndo (target.apvts));
}

TEST_F (PresetUndoTest, InitIsOneStepAndSavingMarksTheSoundAsThePresets)
{
    BrelvanixProcessor p;
    setPlain (p, ParamIDs::cutoff, 3000.0f);
    setPlain (p, ParamIDs::wave, 1.0f);
    p.apvts.copyState();
    EXPECT_TRUE (p.presetManager.soundDiffersFromPreset());

    p.presetManager.savePreset ("Mine");
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset());

    p.presetManager.resetToInit();
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::cutoff), 420.0f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::wave), 0.0f);
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Init");

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_NEAR (plain (p, ParamIDs::cutoff), 3000.0f, 0.1f);
    EXPECT_FLOAT_EQ (plain (p, ParamIDs::wave), 1.0f);
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Mine");
    // Undoing the reset must also bring back the comparison with "Mine", not just the values.
    EXPECT_FALSE (p.presetManager.soundDiffersFromPreset()) << "back to the saved sound";
}

TEST_F (PresetUndoTest, RedoSurvivesTheRecordingOfValuesThatReadBackAHairDifferent)
{
    // Undo puts a recorded value back through the parameter's range, which may read it back a
    // hair different; recorded again, that difference would be a new step and end the redo.
    BrelvanixProcessor p;
    auto& cutoff = *p.apvts.getParameter (ParamIDs::cutoff);
    auto& release = *p.apvts.getParameter (ParamIDs::aRelease);

    for (int i = 1; i < 200; ++i)
    {
        for (auto* parameter : { &cutoff, &release })
        {
            EditHistory::UserGesture (p.apvts, *parameter).record ([&] { parameter->setValueNotifyingHost ((float) i / 200.0f); });
            EditHistory::UserGesture (p.apvts, *parameter).record ([&] { parameter->setValueNotifyingHost ((float) (200 - i) / 200.0f); });
            p.apvts.copyState();

            ASSERT_TRUE (EditHistory::undo (p.apvts));
            p.apvts.copyState(); // what the recording timer does next
            ASSERT_TRUE (EditHistory::canRedo (p.apvts)) << parameter->getName (32) << " at " << i;
            ASSERT_TRUE (EditHistory::redo (p.apvts));
        }
    }
}
