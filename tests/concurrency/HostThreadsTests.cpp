// A host drives the instrument from several threads at once: the audio thread renders blocks while
// another thread saves and restores the whole state (as hosts do when a project is saved, reloaded
// or undone), an automation thread moves parameters, and the message thread loads, saves, steps and
// deletes presets and opens and closes the editor. Built with ThreadSanitizer
// (scripts/run-sanitizer-tests.sh) any data race among them ends the program; in every build the
// sound stays finite and bounded and the instrument is left in one consistent state.
//
// A gesture that ends on the message thread while the host restores a state meets the restore's
// locks in the other order unless the instrument records the gesture after the parameter's own
// callback has returned; ThreadSanitizer reports such an inversion the first time both orders have
// happened, whether or not the threads actually deadlock.
//
// Each scenario runs for BRELVANIX_STRESS_SECONDS seconds (3 unless set; longer runs find rarer
// interleavings).
#include "common/MessagePump.h"
#include "editor/BrelvanixEditor.h"
#include "editor/DesktopSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/PluginEntry.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "presets/SequencerState.h"
#include "sequencer/PatternGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sched.h>
#include <thread>
#include <vector>

using namespace brelvanix::test;

namespace
{
std::chrono::milliseconds scenarioLength()
{
    double seconds = 3.0;
    if (const char* text = std::getenv ("BRELVANIX_STRESS_SECONDS"))
        seconds = juce::jlimit (0.1, 3600.0, juce::String (text).getDoubleValue());
    return std::chrono::milliseconds ((long long) (seconds * 1000.0));
}

juce::MemoryBlock stateOf (BrelvanixProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The parameter values and the preset name a state block carries.
struct StateContents
{
    std::map<juce::String, double> values;
    juce::String presetName;
};

StateContents contentsOf (const juce::MemoryBlock& block)
{
    StateContents contents;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
    {
        contents.presetName = xml->getStringAttribute ("presetName");
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            contents.values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    }
    return contents;
}

// The threads a host runs beside its message thread, each calling in a loop until stopped.
class HostThreads
{
public:
    explicit HostThreads (BrelvanixProcessor& p) : processor (p)
    {
        // Blocks the state thread restores besides the ones it has just saved: a fresh instance's,
        // one from another plug-in and one that is not a state block at all (both refused).
        restorable.push_back (stateOf (processor));
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeOtherSynth"), restorable.emplace_back());
        restorable.push_back (restorable.front());
        static_cast<char*> (restorable.back().getData())[0] ^= 0x5a;

        threads.emplace_back ([this] { renderAudio(); });
        threads.emplace_back ([this] { saveAndRestoreState(); });
        threads.emplace_back ([this] { automateParameters(); });
    }

    ~HostThreads() { stop(); }

    void stop()
    {
        running = false;
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

    std::atomic<long> blocksRendered { 0 }, samplesOutOfBounds { 0 }, stateCalls { 0 }, parameterMoves { 0 };

private:
    void renderAudio()
    {
        constexpr int maxBlock = 512;
        juce::AudioBuffer<float> storage (2, maxBlock);
        juce::MidiBuffer midi;
        juce::Random random (1);

        for (long block = 0; running; ++block)
        {
            // Block sizes change from call to call, as they do in hosts; the view allocates nothing.
            const int length = 1 + random.nextInt (maxBlock);
            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, length);

            midi.clear();
            if (block % 6 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (24), (juce::uint8) (40 + random.nextInt (87))),
                               random.nextInt (length));
            if (block % 6 == 3)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 0);
            if (block % 24 == 20)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), length - 1);
            // Knobs of a controller: the default bindings' controllers and one nothing answers.
            if (block % 3 == 1)
            {
                static constexpr int knobs[] = { 74, 71, 73, 72, 75, 5, 20 };
                for (int k = 0; k < 4; ++k)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, knobs[random.nextInt (7)], random.nextInt (128)),
                                   random.nextInt (length));
            }

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    if (const auto x = buffer.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                        ++samplesOutOfBounds;

            ++blocksRendered;
        }
    }

    void saveAndRestoreState()
    {
        for (size_t i = 0; running; ++i)
        {
            auto saved = stateOf (processor);
            const auto& block = i % 2 == 0 ? saved : restorable[(i / 2) % restorable.size()];
            processor.setStateInformation (block.getData(), (int) block.getSize());
            ++stateCalls;
            pause();
        }
    }

    void automateParameters()
    {
        const auto& parameters = processor.getParameters();
        juce::Random random (2);

        while (running)
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            ++parameterMoves;
            pause();
        }
    }

    // The state and automation threads take the locks the message thread needs as well; a short
    // breath between their calls keeps them from starving it (a host's threads do not spin either).
    static void pause() { std::this_thread::sleep_for (std::chrono::microseconds (100)); }

    BrelvanixProcessor& processor;
    std::vector<juce::MemoryBlock> restorable;
    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
};

// One preset-bar action on the message thread, as a user clicking through the library would.
void usePresetLibrary (BrelvanixProcessor& processor, const juce::StringArray& factoryNames, juce::Random& random)
{
    auto& presets = processor.presetManager;
    const auto take = "Stress/Take " + juce::String (random.nextInt (3));

    switch (random.nextInt (9))
    {
        case 0: presets.loadNextPreset(); break;
        case 1: presets.loadPreviousPreset(); break;
        case 2: presets.savePreset (take); break;
        case 3: presets.loadPreset (take); break;
        case 4: presets.deletePreset (take); break;
        case 5: presets.resetToInit(); break;
        case 6:
        {
            // The sequencer's page at work: its settings go into the tree and on to the audio thread.
            SequencerSettings settings = processor.getSequencerSettings();
            settings.enabled = random.nextBool();
            settings.generator.seed = (uint32_t) random.nextInt (1000);
            settings.pattern = PatternGenerator::generate (settings.generator);
            processor.setSequencerSettings (settings);
            break;
        }
        default: presets.loadPreset (factoryNames[random.nextInt (factoryNames.size())]); break;
    }
}

// Drives the message thread's side for the scenario's length while the host threads run, then
// stops them and checks what they left behind.
void runScenario (bool withEditor)
{
    BrelvanixProcessor processor (PluginEntry::openEditor);
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto& presets = processor.presetManager;
    const auto factoryNames = presets.getAllPresets();
    ASSERT_GE (factoryNames.size(), 25);

    const bool onScreen = withEditor && haveDisplay();
    if (onScreen)
    {
        juce::Desktop::getInstance().getDisplays(); // loads Xlib, so that its error handler can be replaced
        ignoreXErrors();
    }

    long presetActions = 0, editorsOpened = 0;
    juce::Random random (3);
    HostThreads host (processor);

    // An editor that shows costs a full repaint, which is slow under a sanitizer; however short the
    // scenario, the editor opens and closes a few times.
    constexpr long minimumOpenings = 3;
    const auto end = std::chrono::steady_clock::now() + scenarioLength();
    const auto timeLeft = [&end] { return std::chrono::steady_clock::now() < end; };

    while (timeLeft() || (withEditor && editorsOpened < minimumOpenings))
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        if (withEditor)
        {
            // The host's path: the processor makes the editor, the host shows it and deletes it.
            editor.reset (processor.createEditorIfNeeded());
            ASSERT_NE (dynamic_cast<BrelvanixEditor*> (editor.get()), nullptr);
            if (onScreen)
            {
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
            ++editorsOpened;
        }

        // While it is open the user clicks through presets and turns knobs; timer ticks, parameter
        // updates from the other threads and repaints run in between.
        for (int i = 0; i < 5; ++i)
        {
            usePresetLibrary (processor, factoryNames, random);
            ++presetActions;

            // Now and then the user learns a controller for a control (the knobs above bind it).
            if (random.nextInt (8) == 0)
                processor.getControllers().startLearning (random.nextInt (ParamIDs::count));

            if (editor != nullptr)
            {
                auto sliders = findAll<juce::Slider> (*editor);
                auto* slider = sliders[(size_t) random.nextInt ((int) sliders.size())];
                slider->setValue (slider->getMinimum() + random.nextDouble() * (slider->getMaximum() - slider->getMinimum()),
                                  juce::sendNotificationSync);
            }

            pumpMessages (2);
        }

        if (editor != nullptr && ! onScreen)
        {
            EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds(), false, 0.25f).isValid());
        }

        editor.reset();
        pumpMessages (2);
    }

    host.stop();
    ASSERT_TRUE (deliverPending());

    std::cout << host.blocksRendered.load() << " blocks, " << host.stateCalls.load() << " state calls, "
              << host.parameterMoves.load() << " parameter moves, " << presetActions << " preset actions, "
              << editorsOpened << " editors opened\n";

    // Every thread got its turns: the scenario really ran them against each other.
    EXPECT_GT (host.blocksRendered.load(), 0);
    EXPECT_GT (host.stateCalls.load(), 0);
    EXPECT_GT (host.parameterMoves.load(), 0);
    EXPECT_GT (presetActions, 0);
    EXPECT_EQ (editorsOpened >= minimumOpenings, withEditor);

    EXPECT_EQ (host.samplesOutOfBounds.load(), 0) << "non-finite samples or samples beyond full scale";

    // Whatever order the threads ran in, every parameter holds a value of its own range, and one
    // more save and restore keeps every value and the preset name.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto plain = processor.apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (plain) && plain >= range.start && plain <= range.end)
            << ranged->paramID << " = " << plain;
    }

    const auto before = stateOf (processor);
    processor.setStateInformation (before.getData(), (int) before.getSize());
    const auto after = contentsOf (stateOf (processor));
    const auto expected = contentsOf (before);
    EXPECT_EQ (after.values.size(), (size_t) processor.getParameters().size());
    EXPECT_EQ (after.values, expected.values);
    EXPECT_EQ (after.presetName, expected.presetName);
}
// The message thread's side of gestures while the host threads restore states: the editor's own
// controls begin and end them (a knob dragged, a choice picked, a switch clicked), and the
// parameters are driven directly as any attachment does. Every gesture ends while a restore may be
// taking the same locks.
void runGestureScenario()
{
    BrelvanixProcessor processor (PluginEntry::openEditor);
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<BrelvanixEditor*> (editor.get()), nullptr);
    const auto sliders = findAll<juce::Slider> (*editor);
    const auto combos = findAll<juce::ComboBox> (*editor);
    const auto buttons = findAll<juce::Button> (*editor);
    std::vector<juce::Button*> toggles;
    for (auto* button : buttons)
        if (button->getClickingTogglesState())
            toggles.push_back (button);
    ASSERT_FALSE (sliders.empty());
    ASSERT_FALSE (combos.empty());
    ASSERT_FALSE (toggles.empty());

    const auto& parameters = processor.getParameters();
    juce::Random random (4);
    long gestures = 0;
    HostThreads host (processor);

    const auto end = std::chrono::steady_clock::now() + scenarioLength();
    // However short the scenario, enough gestures end for every path to have been taken a few times.
    while (std::chrono::steady_clock::now() < end || gestures < 200)
    {
        switch (random.nextInt (4))
        {
            case 0:
            {
                auto* slider = sliders[(size_t) random.nextInt ((int) sliders.size())];
                const juce::Slider::ScopedDragNotification drag (*slider);
                for (int i = 0; i < 3; ++i)
                    slider->setValue (slider->getMinimum() + random.nextDouble() * (slider->getMaximum() - slider->getMinimum()),
                                      juce::sendNotificationSync);
                break;
            }
            case 1:
            {
                auto* combo = combos[(size_t) random.nextInt ((int) combos.size())];
                combo->setSelectedItemIndex (random.nextInt (combo->getNumItems()), juce::sendNotificationSync);
                break;
            }
            case 2:
                toggles[(size_t) random.nextInt ((int) toggles.size())]->triggerClick();
                break;
            default:
            {
                auto* parameter = parameters[random.nextInt (parameters.size())];
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                break;
            }
        }
        ++gestures;
        pumpMessages (1);
    }

    host.stop();
    ASSERT_TRUE (deliverPending());
    std::cout << gestures << " gestures, " << host.stateCalls.load() << " state calls\n";

    EXPECT_GT (host.stateCalls.load(), 0);
    EXPECT_EQ (host.samplesOutOfBounds.load(), 0) << "non-finite samples or samples beyond full scale";

    // The history still works after all that: one more gesture is one step, and undoing it brings
    // the value back.
    ASSERT_TRUE (deliverPending());
    auto* parameter = parameters[0];
    const auto before = parameter->getValue();
    EditHistory::UserGesture (processor.apvts, *parameter).record ([parameter, before]
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (before > 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    });
    ASSERT_TRUE (deliverPending());
    ASSERT_TRUE (EditHistory::undo (processor.apvts));
    EXPECT_FLOAT_EQ (parameter->getValue(), before);
}

// Keeps the calling thread, and the threads it starts, on the one CPU it runs on. They then take
// turns only where the scheduler preempts one: a read that slips out of a lock is caught between
// the release and the read far more often than on several CPUs.
class OnOneCpu
{
public:
    OnOneCpu()
    {
        CPU_ZERO (&before);
        const int cpu = sched_getcpu();
        pinned = cpu >= 0 && sched_getaffinity (0, sizeof before, &before) == 0;
        if (pinned)
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET ((size_t) cpu, &one);
            pinned = sched_setaffinity (0, sizeof one, &one) == 0;
        }
    }

    ~OnOneCpu()
    {
        if (pinned)
            sched_setaffinity (0, sizeof before, &before);
    }

    OnOneCpu (const OnOneCpu&) = delete;
    OnOneCpu& operator= (const OnOneCpu&) = delete;

private:
    cpu_set_t before;
    bool pinned = false;
};

// The sequencer's page edits its pattern while the host restores states: each edit reads the
// settings back from the tree that a restore replaces on the host's thread.
void runSequencerScenario()
{
    const OnOneCpu oneCpu;
    BrelvanixProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::Random random (5);
    long edits = 0;
    HostThreads host (processor);

    const auto end = std::chrono::steady_clock::now() + scenarioLength();
    while (std::chrono::steady_clock::now() < end || edits < 500)
    {
        SequencerSettings settings = processor.getSequencerSettings();
        settings.enabled = random.nextBool();
        settings.generator.seed = (uint32_t) random.nextInt (1000);
        settings.pattern = PatternGenerator::generate (settings.generator);
        processor.setSequencerSettings (settings, "Edit pattern", random.nextBool());
        ++edits;
        if (edits % 8 == 0)
            pumpMessages (1);
    }

    host.stop();
    ASSERT_TRUE (deliverPending());
    std::cout << edits << " pattern edits, " << host.stateCalls.load() << " state calls\n";

    EXPECT_GT (host.stateCalls.load(), 0);
    EXPECT_EQ (host.samplesOutOfBounds.load(), 0) << "non-finite samples or samples beyond full scale";

    // Whichever came last, the sequencer plays what the tree holds.
    SequencerSettings inTree;
    const auto element = processor.apvts.state.getChildWithName (SequencerState::elementType);
    if (element.isValid())
    {
        ASSERT_TRUE (SequencerState::fromTree (element, inTree));
    }
    EXPECT_TRUE (processor.getSequencerSettings() == inTree);
}

// Hosts delete instances on a thread of their own. Each round the message thread makes an
// instance with bound controllers; a host thread renders blocks that move them until the message
// thread's timer is delivering the moves (gestures open), and deletes the instance while that
// callback is still running: the first delivery to the cutoff holds the message thread inside the
// callback until the host has begun the deletion, and the callback then goes on delivering the
// other parameters' moves. The message thread keeps pumping meanwhile, as a host's does.
void runTeardownScenario()
{
    // Counts the moves the message thread delivers to the cutoff, and holds the chosen one.
    struct Deliveries : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> count { 0 };
        std::atomic<bool> hostDeleting { false };
        int holdAt = 1;

        void parameterValueChanged (int, float) override
        {
            if (++count == holdAt)
                while (! hostDeleting.load())
                    std::this_thread::yield();
        }
        void parameterGestureChanged (int, bool) override {}
    };

    static constexpr int knobs[] = { 20, 21, 22 };
    static constexpr const char* bound[] = { ParamIDs::cutoff, ParamIDs::resonance, ParamIDs::distDrive };

    long rounds = 0, blocks = 0;
    juce::Random random (6);
    const auto end = std::chrono::steady_clock::now() + scenarioLength();
    while (std::chrono::steady_clock::now() < end || rounds < 30)
    {
        auto processor = std::make_unique<BrelvanixProcessor>();
        processor->setPlayConfigDetails (0, 2, 48000.0, 256);
        processor->prepareToPlay (48000.0, 256);
        ControllerMap map;
        for (int k = 0; k < 3; ++k)
        {
            ControllerBinding binding;
            binding.controller = knobs[k];
            binding.parameter = ControllerLink::indexOf (bound[k]);
            ASSERT_TRUE (map.bind (binding, ParamIDs::count));
        }
        processor->getControllers().setMap (map);

        // Outlives the instance: its gestures end as it goes.
        Deliveries deliveries;
        deliveries.holdAt = 1 + random.nextInt (3);
        processor->getParameters()[ControllerLink::indexOf (ParamIDs::cutoff)]->addListener (&deliveries);

        const auto seed = random.nextInt();
        std::atomic<bool> deleted { false };
        std::atomic<long> blocksRendered { 0 };
        std::thread host ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random moves (seed);
            while (deliveries.count.load() < deliveries.holdAt)
            {
                // Every knob in every block: each delivery moves all three parameters.
                midi.clear();
                for (int e = 0; e < 6; ++e)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, knobs[e % 3], moves.nextInt (128)), moves.nextInt (256));
                processor->processBlock (buffer, midi);
                ++blocksRendered;
                std::this_thread::yield();
            }
            deliveries.hostDeleting = true;
            processor.reset();
            deleted = true;
        });

        const bool done = pumpUntil ([&deleted] { return deleted.load(); });
        host.join();
        ASSERT_TRUE (done) << "round " << rounds << ": the instance was never deleted";
        blocks += blocksRendered.load();
        ++rounds;
    }

    std::cout << rounds << " instances deleted on a host thread inside their timer's callback, after " << blocks
              << " blocks\n";
    EXPECT_GE (rounds, 30);
}
} // namespace

TEST (HostThreads, GesturesEndOnTheMessageThreadWhileTheHostRestoresStates)
{
    runGestureScenario();
}

TEST (HostThreads, StateAutomationAndPresetsAgainstTheAudioThread)
{
    runScenario (false);
}

TEST (HostThreads, SequencerEditsWhileTheHostRestoresStates)
{
    runSequencerScenario();
}

TEST (HostThreads, EditorOpensAndClosesMeanwhile)
{
    runScenario (true);
}

TEST (HostThreads, InstancesDeletedOnAHostThreadWhileTheirControllersMove)
{
    runTeardownScenario();
}
