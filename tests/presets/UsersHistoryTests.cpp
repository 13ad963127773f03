// The undo history is the user's: what the host and the controllers do to the sound never enters
// it, never joins a step of the user's and never takes the redo steps away.
#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

using presets_test::FreshHomeTest;

namespace
{
float plain (BrelvanixProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
float normalised (BrelvanixProcessor& p, const char* id) { return p.apvts.getParameter (id)->getValue(); }

// As a control of the editor sets it: one step of the user's.
void userSets (BrelvanixProcessor& p, const char* id, float value)
{
    auto& parameter = *p.apvts.getParameter (id);
    EditHistory::UserGesture (p.apvts, parameter).record ([&parameter, value]
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    });
}

// Runs on a thread of the host's own and waits for it.
void onHostThread (const std::function<void()>& work)
{
    std::thread host (work);
    host.join();
}

// A host's automation of one parameter: value after value, as a host sets them, each followed by
// the value-tree state's write into its tree (what its timer does on the message thread).
void automate (BrelvanixProcessor& p, const char* id, std::initializer_list<float> values, bool fromHostThread)
{
    auto& parameter = *p.apvts.getParameter (id);
    const auto run = [&parameter, values] { for (const auto v : values) parameter.setValueNotifyingHost (v); };
    if (fromHostThread)
        onHostThread (run);
    else
        run();
    p.apvts.copyState();
}

// What the history holds, to compare before and after something that must leave it alone.
struct HistoryFigures
{
    juce::StringArray undoSteps, redoSteps;
    int actionsInLastStep = 0;
    int bytes = 0;

    static HistoryFigures of (BrelvanixProcessor& p)
    {
        return { p.undoManager.getUndoDescriptions(), p.undoManager.getRedoDescriptions(),
                 p.undoManager.getNumActionsInCurrentTransaction(), p.undoManager.getNumberOfUnitsTakenUpByStoredCommands() };
    }
    bool operator== (const HistoryFigures& o) const
    {
        return undoSteps == o.undoSteps && redoSteps == o.redoSteps && actionsInLastStep == o.actionsInLastStep && bytes == o.bytes;
    }
};

std::ostream& operator<< (std::ostream& out, const HistoryFigures& f)
{
    return out << f.undoSteps.size() << " undo steps, " << f.redoSteps.size() << " redo steps, " << f.actionsInLastStep
               << " actions in the last step, " << f.bytes << " bytes";
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

struct Automation
{
    const char* what;
    const char* parameter;
    bool fromHostThread;
};
} // namespace

TEST_F (FreshHomeTest, AfterAnUndoTheHostsAutomationLeavesTheRedoAndRedoBringsBackTheUsersValue)
{
    const Automation cases[] {
        { "the same parameter from the host's thread", ParamIDs::cutoff, true },
        { "another parameter from the host's thread", ParamIDs::resonance, true },
        { "the same parameter on the message thread", ParamIDs::cutoff, false },
        { "another parameter on the message thread", ParamIDs::resonance, false },
    };

    for (const auto& automation : cases)
    {
        BrelvanixProcessor p;
        const auto cutoffBefore = normalised (p, ParamIDs::cutoff);
        userSets (p, ParamIDs::cutoff, 0.98f);
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        ASSERT_FLOAT_EQ (normalised (p, ParamIDs::cutoff), cutoffBefore);
        const auto figures = HistoryFigures::of (p);

        automate (p, automation.parameter, { 0.2f, 0.3f, 0.441f }, automation.fromHostThread);

        EXPECT_EQ (HistoryFigures::of (p), figures) << automation.what;
        ASSERT_TRUE (EditHistory::canRedo (p.apvts)) << automation.what;
        ASSERT_TRUE (EditHistory::redo (p.apvts));
        EXPECT_FLOAT_EQ (normalised (p, ParamIDs::cutoff), 0.98f) << automation.what << ": the user's value";
        EXPECT_FALSE (EditHistory::canRedo (p.apvts));

        // Automated again after the user's edit: undo puts back the value the edit began from.
        automate (p, automation.parameter, { 0.441f }, automation.fromHostThread);
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        EXPECT_FLOAT_EQ (normalised (p, ParamIDs::cutoff), cutoffBefore) << automation.what;
        EXPECT_FALSE (EditHistory::canUndo (p.apvts)) << automation.what << ": the automation made no step";
    }
}

TEST_F (FreshHomeTest, AControllerMovedDuringTheUsersDragStaysOutOfItsStep)
{
    BrelvanixProcessor p;
    p.prepareToPlay (48000.0, 256);
    ControllerMap map;
    ControllerBinding binding;
    binding.controller = 21;
    binding.parameter = ParamIDs::indexOf (ParamIDs::resonance);
    ASSERT_TRUE (map.bind (binding, ParamIDs::count));
    p.getControllers().setMap (map);

    const auto moveController = [&p] (int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, value), 0);
        p.processBlock (buffer, midi);
        p.getControllers().deliverMoves(); // what its timer does on the message thread
    };

    // A drag of the cutoff knob, with the controller turned between its moves.
    auto& cutoff = *p.apvts.getParameter (ParamIDs::cutoff);
    const auto cutoffBefore = cutoff.getValue();
    const auto resonanceBefore = normalised (p, ParamIDs::resonance);
    {
        EditHistory::UserGesture drag (p.apvts, cutoff);
        drag.begin();
        cutoff.beginChangeGesture();
        for (int i = 1; i <= 5; ++i)
        {
            cutoff.setValueNotifyingHost (cutoffBefore + 0.05f * (float) i);
            moveController (20 * i);
        }
        cutoff.endChangeGesture();
        drag.end();
    }
    const auto cutoffAfter = cutoff.getValue();
    const auto resonanceMoved = normalised (p, ParamIDs::resonance);
    ASSERT_FLOAT_EQ (resonanceMoved, 100.0f / 127.0f);
    ASSERT_NE (resonanceMoved, resonanceBefore);

    // More controller moves after the drag, and the history's timer flushes.
    moveController (7);
    p.apvts.copyState();
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray (cutoff.getName (64))) << "one step: the drag";

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (cutoff.getValue(), cutoffBefore);
    EXPECT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 7.0f / 127.0f) << "the controller's value stays";
    EXPECT_FALSE (EditHistory::canUndo (p.apvts));

    moveController (90);
    ASSERT_TRUE (EditHistory::redo (p.apvts)) << "the controller left the redo step";
    EXPECT_FLOAT_EQ (cutoff.getValue(), cutoffAfter);
    EXPECT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 90.0f / 127.0f);
}

TEST_F (FreshHomeTest, AStateRestoredBetweenUndoAndRedoLeavesTheHistoryAndEveryKindOfStepStillWorks)
{
    struct Kind
    {
        const char* name;
        std::function<void (BrelvanixProcessor&)> edit;
        std::function<void (BrelvanixProcessor&)> expectEdited;
    };

    SequencerSettings edited;
    edited.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", edited.pattern));
    edited.generator.seed = 4242;

    writeFile ("User.bxpreset", "<Brelvanix flavour=\"sour\"><PARAM id=\"cutoff\" value=\"1234.5\"/><Unknown foo=\"bar\"/></Brelvanix>");

    const std::vector<Kind> kinds {
        { "a knob's step", [] (BrelvanixProcessor& p) { userSets (p, ParamIDs::tilt, 0.9f); },
          [] (BrelvanixProcessor& p) { EXPECT_FLOAT_EQ (normalised (p, ParamIDs::tilt), 0.9f); } },
        { "a preset load", [] (BrelvanixProcessor& p) { ASSERT_TRUE (p.presetManager.loadPreset ("User")); },
          [] (BrelvanixProcessor& p)
          {
              EXPECT_NEAR (plain (p, ParamIDs::cutoff), 1234.5f, 0.01f);
              EXPECT_FLOAT_EQ (plain (p, ParamIDs::tilt), 0.0f) << "not in the file: its default";
              EXPECT_EQ (p.presetManager.getCurrentPresetName(), "User");
              EXPECT_TRUE (p.apvts.copyState().getChildWithName ("Unknown").isValid());
              EXPECT_FALSE (p.presetManager.soundDiffersFromPreset());
          } },
        { "a sequencer edit", [&edited] (BrelvanixProcessor& p) { p.setSequencerSettings (edited, "Random pattern"); },
          [&edited] (BrelvanixProcessor& p) { EXPECT_EQ (p.getSequencerSettings(), edited); } },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);

        // The state the host restores: another sound, with a pattern of its own.
        juce::MemoryBlock restored;
        {
            BrelvanixProcessor other;
            other.apvts.getParameter (ParamIDs::tilt)->setValueNotifyingHost (0.2f);
            other.apvts.getParameter (ParamIDs::resonance)->setValueNotifyingHost (0.3f);
            auto pattern = edited;
            pattern.generator.seed = 7;
            pattern.pattern = PatternGenerator::transposed (pattern.pattern, 2);
            other.setSequencerSettings (pattern);
            other.presetManager.setCurrentPresetName ("Host's");
            other.getStateInformation (restored);
        }

        BrelvanixProcessor p;
        userSets (p, ParamIDs::distMix, 0.25f);
        kind.edit (p);
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        const auto figures = HistoryFigures::of (p);

        onHostThread ([&p, &restored] { p.setStateInformation (restored.getData(), (int) restored.getSize()); });
        EXPECT_EQ (HistoryFigures::of (p), figures) << "the restore is no step and leaves the history";
        EXPECT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 0.3f);
        EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Host's");

        // Redo and undo find their place in the restored tree.
        ASSERT_TRUE (EditHistory::redo (p.apvts));
        kind.expectEdited (p);
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        ASSERT_TRUE (EditHistory::undo (p.apvts));
        EXPECT_FLOAT_EQ (normalised (p, ParamIDs::distMix), 1.0f) << "the first step's own value back";
        EXPECT_FALSE (EditHistory::canUndo (p.apvts));
        ASSERT_TRUE (EditHistory::redo (p.apvts));
        EXPECT_FLOAT_EQ (normalised (p, ParamIDs::distMix), 0.25f);
        ASSERT_TRUE (EditHistory::redo (p.apvts));
        kind.expectEdited (p);
    }
}

TEST_F (FreshHomeTest, AnHourOfAutomationOfTwoParametersAddsNothingToTheHistory)
{
    // One value per parameter for every 10 ms block for an hour: 720,000 changes from the host's
    // thread, while the message thread writes the parameters into the tree as the value-tree
    // state's timer does (here as fast as it can, not 50 times a second).
    constexpr int blocks = 360000;

    BrelvanixProcessor p;
    userSets (p, ParamIDs::cutoff, 0.7f);
    userSets (p, ParamIDs::resonance, 0.2f);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    p.apvts.copyState();
    const auto before = HistoryFigures::of (p);
    const auto residentBefore = residentKilobytes();

    std::atomic<bool> done { false };
    std::thread host ([&p, &done]
    {
        auto& cutoff = *p.apvts.getParameter (ParamIDs::cutoff);
        auto& resonance = *p.apvts.getParameter (ParamIDs::resonance);
        for (int i = 0; i < blocks; ++i)
        {
            cutoff.setValueNotifyingHost ((float) (i % 1000) / 1000.0f);
            resonance.setValueNotifyingHost ((float) ((i * 7) % 1000) / 1000.0f);
        }
        done = true;
    });
    int flushes = 0;
    while (! done)
    {
        p.apvts.copyState();
        ++flushes;
    }
    host.join();
    p.apvts.copyState();

    const auto after = HistoryFigures::of (p);
    std::cout << "history before: " << before << "; after " << 2 * blocks << " automated changes and " << flushes
              << " flushes: " << after << "; resident " << residentBefore << " kB -> " << residentKilobytes() << " kB\n";
    EXPECT_GT (flushes, 0);
    EXPECT_EQ (after, before);

    ASSERT_TRUE (EditHistory::redo (p.apvts));
    EXPECT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 0.2f);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FALSE (EditHistory::canUndo (p.apvts));
}

TEST_F (FreshHomeTest, TheHistoryIsBoundedAndKeepsItsNewestSteps)
{
    BrelvanixProcessor p;
    constexpr int edits = 30000;
    auto& tilt = *p.apvts.getParameter (ParamIDs::tilt);
    for (int i = 0; i < edits; ++i)
        EditHistory::UserGesture (p.apvts, tilt).record ([&tilt, i] { tilt.setValueNotifyingHost ((float) (i % 2)); });

    const auto steps = p.undoManager.getUndoDescriptions().size();
    const auto bytes = p.undoManager.getNumberOfUnitsTakenUpByStoredCommands();
    std::cout << edits << " knob steps: the history keeps " << steps << " of them in " << bytes << " bytes\n";
    EXPECT_LE (bytes, EditHistory::maxBytes);
    EXPECT_GE (steps, EditHistory::minSteps);
    EXPECT_LT (steps, edits);

    // A load on top of them all is one step that undoes, however full the history.
    writeFile ("Big.bxpreset", "<Brelvanix><PARAM id=\"tilt\" value=\"5\"/></Brelvanix>");
    ASSERT_TRUE (p.presetManager.loadPreset ("Big"));
    EXPECT_LE (p.undoManager.getNumberOfUnitsTakenUpByStoredCommands(), EditHistory::maxBytes);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (tilt.getValue(), 1.0f);
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (tilt.getValue(), 0.0f);
}

TEST_F (FreshHomeTest, ABindingLearnedIsOneStepAndTheControllersMovesAreNone)
{
    BrelvanixProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto defaults = p.getControllers().getMap();
    const auto resonance = ParamIDs::indexOf (ParamIDs::resonance);
    const auto send = [&p] (int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        p.processBlock (buffer, midi);
        p.getControllers().deliverMoves(); // what its timer does on the message thread
    };

    userSets (p, ParamIDs::cutoff, 0.3f);
    p.getControllers().startLearning (resonance);
    send (33, 10);
    const auto learned = p.getControllers().getMap();
    ASSERT_NE (learned, defaults);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Learn controller");

    // The learned controller moves its parameter, which is no step.
    const auto figures = HistoryFigures::of (p);
    for (int value : { 40, 80, 120 })
        send (33, value);
    ASSERT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 120.0f / 127.0f);
    EXPECT_EQ (HistoryFigures::of (p), figures);

    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_EQ (p.getControllers().getMap(), defaults);
    EXPECT_FLOAT_EQ (normalised (p, ParamIDs::resonance), 120.0f / 127.0f) << "the controller's move stays";
    ASSERT_TRUE (EditHistory::undo (p.apvts));
    EXPECT_FLOAT_EQ (normalised (p, ParamIDs::cutoff), p.apvts.getParameter (ParamIDs::cutoff)->getDefaultValue());
    ASSERT_TRUE (EditHistory::redo (p.apvts));
    ASSERT_TRUE (EditHistory::redo (p.apvts));
    EXPECT_EQ (p.getControllers().getMap(), learned);
}
