// The factory bank as instances write it: from the bank alone, whatever the live state holds, and
// checked once per process for a preset folder rather than by every instance a host creates.
#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"
#include "presets/ControllerState.h"
#include "presets/EditHistory.h"
#include "presets/FactoryPresets.h"
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"

#include <map>
#include <memory>
#include <thread>
#include <vector>

using presets_test::FreshHomeTest;

namespace
{
using FileBytes = std::map<juce::String, juce::MemoryBlock>;

// Every file below the folder, by its path relative to it.
FileBytes filesIn (const juce::File& folder)
{
    FileBytes files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        EXPECT_TRUE (file.loadFileAsData (files[file.getRelativePathFrom (folder)]));
    return files;
}

juce::File factoryFile (const juce::File& presetFolder, const juce::String& name)
{
    return presetFolder.getChildFile ("Factory/" + name + ".bxpreset");
}

SequencerSettings sequencerOnWithAPattern()
{
    SequencerSettings s;
    s.enabled = true;
    s.running = true;
    EXPECT_TRUE (makeFactoryPattern (factoryPatterns[3].name, s.pattern));
    return s;
}

ControllerBinding cutoffOnController (int controller)
{
    ControllerBinding b;
    b.controller = controller;
    b.parameter = ControllerLink::indexOf (ParamIDs::cutoff);
    return b;
}

void setPlain (BrelvanixProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

class FactoryInstallTest : public FreshHomeTest
{
protected:
    // Another empty application-data folder for the rest of the test, as a new user has it, at a
    // path no earlier test of the process has used (the test's own home may have been an earlier
    // test's, and the process remembers the folders whose bank it has checked).
    void useAnotherHome()
    {
#ifdef _WIN32
        brelvanix::test::useFreshApplicationData();
#else
        const auto other = home.getChildFile ("home-" + juce::Uuid().toString());
        ASSERT_TRUE (other.createDirectory().wasOk());
        setenv ("HOME", other.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", other.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        presetFolder = other.getChildFile (".config/Ostrevane Works/Brelvanix/Presets");
#endif
        ASSERT_FALSE (presetFolder.exists());
    }

    // A project's state with everything a live state can hold besides the values: the sequencer on
    // and running with a pattern, controller bindings, the editor's zoom, high quality, the preset
    // name, an element and an attribute of a newer build; then a bindings element, another unknown
    // element and the zoom put straight into the live tree, as no reader of this build would.
    static void fillTheLiveState (BrelvanixProcessor& p)
    {
        ControllerMap map;
        ASSERT_TRUE (map.bind (cutoffOnController (74), ControllerLink::numParameters));
        p.getControllers().setMap (map);
        p.setSequencerSettings (sequencerOnWithAPattern());
        setPlain (p, ParamIDs::cutoff, 5000.0f);
        setPlain (p, ParamIDs::distMode, 3.0f);
        p.editorZoomPercent = 150;
        p.setOscillatorQuality (OscillatorQuality::high);

        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("fromANewerBuild", "1");
        xml->createNewChildElement ("NEWER_ELEMENT")->createNewChildElement ("INSIDE")->setAttribute ("x", "1");
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        p.setStateInformation (block.getData(), (int) block.getSize());

        {
            const juce::ScopedLock hold (EditHistory::treeWriteLock());
            p.apvts.state.appendChild (ControllerState::toTree (map), nullptr);
            p.apvts.state.appendChild (juce::ValueTree ("ANOTHER_UNKNOWN_ELEMENT"), nullptr);
            p.apvts.state.setProperty ("editorZoom", 150, nullptr);
        }

        const auto live = p.apvts.copyState();
        ASSERT_TRUE (p.getSequencerSettings().enabled);
        ASSERT_TRUE (live.getChildWithName (SequencerState::elementType).isValid());
        ASSERT_TRUE (live.getChildWithName (ControllerState::elementType).isValid());
        ASSERT_TRUE (live.getChildWithName ("NEWER_ELEMENT").isValid());
        ASSERT_TRUE (live.hasProperty ("fromANewerBuild"));
        ASSERT_TRUE (live.hasProperty ("presetName"));
    }

    // How many factory files the process opened while `action` ran.
    template <typename Action>
    static int factoryFilesOpenedBy (Action&& action)
    {
        const auto before = PresetManager::factoryFilesOpened();
        action();
        return PresetManager::factoryFilesOpened() - before;
    }
};

//==============================================================================
TEST_F (FactoryInstallTest, RestoreWritesTheBankByteForByteAsAFreshInstallWhateverTheLiveStateHolds)
{
    FileBytes restored;
    {
        BrelvanixProcessor p;
        fillTheLiveState (p);

        // Something for the restore to do: a changed file and a missing one.
        const auto changed = factoryFile (presetFolder, "Bass/Knock Acid");
        ASSERT_TRUE (changed.replaceWithText (changed.loadFileAsString().replace ("value=\"500", "value=\"900")));
        ASSERT_TRUE (factoryFile (presetFolder, "Leads/Screamer").deleteFile());

        ASSERT_EQ (p.presetManager.restoreFactoryPresets (getFactoryPresets()), 0);
        EXPECT_TRUE (p.getSequencerSettings().enabled) << "the restore leaves the live sound alone";
        restored = filesIn (presetFolder.getChildFile ("Factory"));
    }

    useAnotherHome();
    BrelvanixProcessor fresh;
    const auto installed = filesIn (presetFolder.getChildFile ("Factory"));

    ASSERT_EQ (installed.size(), getFactoryPresets().size());
    ASSERT_EQ (restored.size(), installed.size());
    for (const auto& [path, bytes] : installed)
    {
        ASSERT_EQ (restored.count (path), 1u) << path;
        EXPECT_EQ (restored[path], bytes) << path << " differs from a fresh install's";
    }

    // And what the files hold: the bank's version, the file format's, and one element per
    // parameter, nothing else.
    for (const auto& preset : getFactoryPresets())
    {
        const auto xml = juce::parseXML (factoryFile (presetFolder, preset.name));
        ASSERT_NE (xml, nullptr) << preset.name;
        EXPECT_EQ (xml->getNumAttributes(), 2) << preset.name;
        EXPECT_EQ (xml->getStringAttribute ("factoryVersion"), juce::String (PresetManager::factoryVersion));
        EXPECT_TRUE (xml->hasAttribute ("formatVersion")) << preset.name;
        EXPECT_EQ (xml->getNumChildElements(), ParamIDs::count) << preset.name;
        for (const auto* child : xml->getChildIterator())
            EXPECT_TRUE (child->hasTagName ("PARAM")) << preset.name << ": " << child->getTagName();
    }
}

TEST_F (FactoryInstallTest, EveryRestoredFactoryPresetLoadsWithThePatternLeftAsItIs)
{
    BrelvanixProcessor p;
    fillTheLiveState (p);
    ASSERT_EQ (p.presetManager.restoreFactoryPresets (getFactoryPresets()), 0);

    for (const auto& preset : getFactoryPresets())
    {
        p.setSequencerSettings (sequencerOnWithAPattern());
        const auto before = p.getSequencerSettings();
        ASSERT_TRUE (before.enabled);

        ASSERT_TRUE (p.presetManager.loadPreset ("Factory/" + preset.name)) << preset.name;
        EXPECT_EQ (p.getSequencerSettings(), before) << preset.name << " carries no pattern: the one playing stays";
        const auto live = p.apvts.copyState();
        EXPECT_TRUE (live.getChildWithName (SequencerState::elementType).isValid()) << preset.name;
        EXPECT_FALSE (live.getChildWithName ("NEWER_ELEMENT").isValid()) << preset.name;
        EXPECT_FALSE (live.getChildWithName ("ANOTHER_UNKNOWN_ELEMENT").isValid()) << preset.name;
    }
}

TEST_F (FactoryInstallTest, TheFirstInstallOfAnInstanceWithALiveStateWritesTheFreshInstallsFiles)
{
    // A host may restore a project into an instance before another instance of the process is
    // created in a new user's folder: that install too writes from the bank alone.
    FileBytes fromThisProcess;
    {
        BrelvanixProcessor p;
        fillTheLiveState (p);
        useAnotherHome();
        ASSERT_TRUE (p.presetManager.installFactoryPresets (getFactoryPresets()));
        fromThisProcess = filesIn (presetFolder.getChildFile ("Factory"));
    }

    useAnotherHome();
    BrelvanixProcessor fresh;
    EXPECT_EQ (filesIn (presetFolder.getChildFile ("Factory")), fromThisProcess);
}

//==============================================================================
TEST_F (FactoryInstallTest, ASecondInstanceOpensNoFactoryFile)
{
    useAnotherHome();
    std::unique_ptr<BrelvanixProcessor> one, two;
    EXPECT_EQ (factoryFilesOpenedBy ([&one] { one = std::make_unique<BrelvanixProcessor>(); }),
               (int) getFactoryPresets().size())
        << "a new user's bank is written, nothing read";
    ASSERT_EQ (filesIn (presetFolder).size(), getFactoryPresets().size());

    // A check would rewrite this file: the next instance never looks at it.
    const auto damaged = factoryFile (presetFolder, "FX/Crushed Acid");
    ASSERT_TRUE (damaged.replaceWithText ("not a preset"));

    EXPECT_EQ (factoryFilesOpenedBy ([&two] { two = std::make_unique<BrelvanixProcessor>(); }), 0);
    EXPECT_EQ (damaged.loadFileAsString(), "not a preset");

    // A third, after the other two are gone, neither.
    one.reset();
    two.reset();
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor three; }), 0);

    // The user's own restore puts it right.
    BrelvanixProcessor four;
    ASSERT_EQ (four.presetManager.restoreFactoryPresets (getFactoryPresets()), 0);
    EXPECT_TRUE (four.presetManager.loadPreset ("Factory/FX/Crushed Acid"));
}

// Under Wine every test of the process shares one application-data folder (emptied before each),
// whose bank an earlier test has already had checked: the tests that need a folder new to the
// process are built only on the other systems.
#ifndef _WIN32
TEST_F (FactoryInstallTest, TheFirstInstanceInAFolderChecksEveryFileOnce)
{
    useAnotherHome();
    {
        BrelvanixProcessor first;
    }
    const auto installed = filesIn (presetFolder);

    // A folder the process has not seen yet, with the bank of an earlier build in it.

    useAnotherHome();
    for (const auto& [path, bytes] : installed)
    {
        const auto text = bytes.toString().replace ("factoryVersion=\"" + juce::String (PresetManager::factoryVersion) + "\"",
                                              "factoryVersion=\"" + juce::String (PresetManager::factoryVersion - 1) + "\"");
        ASSERT_TRUE (presetFolder.getChildFile (path).create().wasOk());
        ASSERT_TRUE (presetFolder.getChildFile (path).replaceWithText (text, false, false, nullptr));
    }

    // Each earlier file is read, then written anew.
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), 2 * (int) getFactoryPresets().size());
    EXPECT_EQ (filesIn (presetFolder), installed);
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), 0);
}
#endif

TEST_F (FactoryInstallTest, AFactoryFileThatWentMissingComesBackWithTheNextInstanceAndNothingElseIsOpened)
{
    BrelvanixProcessor first;
    const auto installed = filesIn (presetFolder);
    ASSERT_TRUE (factoryFile (presetFolder, "Bass/Rumble Sub").deleteFile());

    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor second; }), 1) << "the missing file written, no other opened";
    EXPECT_EQ (filesIn (presetFolder), installed);

    // The whole folder gone: the next instance puts the bank back.
    ASSERT_TRUE (presetFolder.deleteRecursively());
    BrelvanixProcessor third;
    EXPECT_EQ (filesIn (presetFolder), installed);
}

#ifndef _WIN32
TEST_F (FactoryInstallTest, AnInstallThatCouldNotCompleteIsCheckedAgainByTheNextInstance)
{
    useAnotherHome();
    // A folder where one of the files belongs: that file cannot be written.
    const auto blocked = factoryFile (presetFolder, "Bass/Rumble Sub");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    const auto bankSize = (int) getFactoryPresets().size();

    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), bankSize);
    EXPECT_FALSE (blocked.existsAsFile());

    // The others are read again, the blocked one tried again.
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), bankSize);

    ASSERT_TRUE (blocked.deleteRecursively());
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), bankSize);
    EXPECT_TRUE (blocked.existsAsFile());
    EXPECT_EQ (factoryFilesOpenedBy ([] { BrelvanixProcessor p; }), 0) << "the bank is whole now";
}
#endif

TEST_F (FactoryInstallTest, InstancesCreatedOnSeveralThreadsAtOnceWriteTheBankOnce)
{
    useAnotherHome();
    constexpr int instances = 8;
    std::vector<std::unique_ptr<BrelvanixProcessor>> processors (instances);

    const auto opened = factoryFilesOpenedBy ([&processors]
    {
        std::vector<std::thread> threads;
        for (auto& p : processors)
            threads.emplace_back ([&p] { p = std::make_unique<BrelvanixProcessor>(); });
        for (auto& t : threads)
            t.join();
    });

    // One of them wrote the bank while the others waited; they then found every file in place.
    EXPECT_EQ (opened, (int) getFactoryPresets().size());
    const auto written = filesIn (presetFolder);
    ASSERT_EQ (written.size(), getFactoryPresets().size()) << "no temporary file left behind";
    for (const auto& preset : getFactoryPresets())
        EXPECT_TRUE (processors.back()->presetManager.loadPreset ("Factory/" + preset.name)) << preset.name;
    processors.clear();

    useAnotherHome();
    BrelvanixProcessor fresh;
    EXPECT_EQ (filesIn (presetFolder), written);
}
