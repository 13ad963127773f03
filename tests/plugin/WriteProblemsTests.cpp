/*
 * Checks how failed writes of the settings and controller bindings files are held until the editor
 * asks for them. Two tests drive a whole processor while a folder blocks the file it writes, then
 * look at its writeProblems; the last feeds a bare WriteProblems by hand. A failure becomes
 * pending, take hands the messages over and empties the list, and a later success of the same
 * thing withdraws its message.
 */
#include "plugin/BrelvanixProcessor.h"
#include "plugin/WriteProblemFixtures.h"
#include "plugin/WriteProblems.h"
#include "presets/ControllerState.h"

#include <gtest/gtest.h>

#include <functional>

using namespace brelvanix::test;

namespace
{
juce::File settingsFileOf (BrelvanixProcessor& p) { return p.getUserSettingsFile(); }
juce::File bindingsFileOf (BrelvanixProcessor& p) { return ControllerState::userFileBeside (p.presetManager.getPresetFolder()); }
} // namespace

TEST (WriteProblems, EachFailedWriteOfTheUsersFilesWaitsForTheEditorAndAWorkingOneClearsIt)
{
    // The number passed to write makes each call's value differ from the one before it:
    // controllers 20 to 23, pickup on, off, on, off, and tempos 100 to 103.
    const struct
    {
        const char* name;
        std::function<juce::File (BrelvanixProcessor&)> fileOf;
        std::function<void (BrelvanixProcessor&, int)> write; // the n-th write of its kind
        const char* says;
    } cases[] = {
        { "a MIDI learn", bindingsFileOf,
          [] (BrelvanixProcessor& p, int n) { p.getControllers().setMapByUser (oneBinding (20 + n)); },
          "The MIDI controller assignments could not be saved" },
        { "the pickup choice", settingsFileOf, [] (BrelvanixProcessor& p, int n) { p.setControllerPickup (n % 2 == 0); },
          "The choice of controller pickup could not be saved" },
        { "the own tempo", settingsFileOf, [] (BrelvanixProcessor& p, int n) { p.setOwnTempo (100.0 + n, true); },
          "The choice of the instrument's own tempo could not be saved" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so a message left by one case cannot be counted in the
        // next.
        BrelvanixProcessor processor;
        ASSERT_FALSE (processor.writeProblems.hasPending());
        const auto file = c.fileOf (processor);
        {
            // This inner scope sets how long the file stays blocked: its end removes the folder,
            // which the write with number 3 needs in order to succeed.
            BlockedWrite blocked (file);
            c.write (processor, 0);
            c.write (processor, 1); // the same thing failing again is one message
            ASSERT_TRUE (processor.writeProblems.hasPending());
            const auto messages = processor.writeProblems.take();
            ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("\n");
            EXPECT_TRUE (messages[0].startsWith (c.says)) << messages[0];
            EXPECT_TRUE (messages[0].contains (file.getFullPathName())) << messages[0];
            EXPECT_FALSE (processor.writeProblems.hasPending()) << "taken once";

            // Taking the message does not silence later failures. This one is left untaken on
            // purpose, so that the working write below has something to clear.
            c.write (processor, 2);
            EXPECT_TRUE (processor.writeProblems.hasPending());
        }
        // The folder out of the way: the next write works, and there is nothing left to tell.
        c.write (processor, 3);
        EXPECT_FALSE (processor.writeProblems.hasPending());
        EXPECT_TRUE (file.existsAsFile());
    }
}

TEST (WriteProblems, BindingsThatCannotBeSavedStillWorkAndTravelWithTheProject)
{
    BrelvanixProcessor processor;
    BlockedWrite blocked (bindingsFileOf (processor));
    const auto learned = oneBinding (74);
    processor.getControllers().setMapByUser (learned);
    EXPECT_TRUE (processor.writeProblems.hasPending());
    EXPECT_EQ (processor.getControllers().getMap(), learned);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The bindings path is still blocked here, so the reopened processor can have the learned map
    // only from the state, not from the file.
    BrelvanixProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reopened.getControllers().getMap(), learned);
}

TEST (WriteProblems, SeveralThingsAreToldTogetherOldestFirst)
{
    WriteProblems problems;
    const juce::File file ("/nowhere/Brelvanix.settings");
    problems.failed (WriteProblems::Kind::setting, file, "the editor's zoom");
    problems.failed (WriteProblems::Kind::controllerBindings, file);
    problems.failed (WriteProblems::Kind::setting, file, "the default oscillator quality");
    // A success clears by kind and name together: the zoom's message goes, the oscillator
    // quality's stays although both are settings. Of the two left, the bindings failed first and
    // so come first.
    problems.succeeded (WriteProblems::Kind::setting, "the editor's zoom");
    const auto messages = problems.take();
    ASSERT_EQ (messages.size(), 2);
    EXPECT_TRUE (messages[0].startsWith ("The MIDI controller assignments")) << messages[0];
    EXPECT_TRUE (messages[1].startsWith ("The choice of the default oscillator quality")) << messages[1];
}
