// Hardware controllers through the processor: where a bound controller's message lands in the
// sound, what the host hears of it, and what the controllers the instrument already answers keep.
#include "plugin/BrelvanixProcessor.h"
#include "presets/ControllerState.h"
#include "presets/PluginState.h"
#include "settings/UserSettings.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// Every test starts from the user's default bindings and ends leaving no file of its own behind.
juce::File userControllersFile()
{
    BrelvanixProcessor probe;
    return ControllerState::userFileBeside (probe.presetManager.getPresetFolder());
}

struct ControllerFixture : ::testing::Test
{
    ControllerFixture() { userControllersFile().deleteFile(); }
    ~ControllerFixture() override
    {
        userControllersFile().deleteFile();
        BrelvanixProcessor probe;
        brelvanix::UserSettings (brelvanix::UserSettings::fileBeside (probe.presetManager.getPresetFolder())).remove ("controllerPickup");
    }
};

int indexOf (const char* id) { return ParamIDs::indexOf (id); }

ControllerBinding bindingOf (int controller, const char* id, int channel = ControllerBinding::anyChannel)
{
    ControllerBinding b;
    b.controller = controller;
    b.parameter = indexOf (id);
    b.channel = channel;
    return b;
}

void bind (BrelvanixProcessor& processor, std::initializer_list<ControllerBinding> bindings)
{
    ControllerMap map;
    for (const auto& b : bindings)
        EXPECT_TRUE (map.bind (b, ParamIDs::count));
    processor.getControllers().setMap (map);
}

float plainOf (BrelvanixProcessor& processor, const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
float normalisedOf (BrelvanixProcessor& processor, const char* id) { return processor.apvts.getParameter (id)->getValue(); }

std::vector<float> render (BrelvanixProcessor& processor, const juce::MidiBuffer& midi, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    auto copy = midi;
    processor.processBlock (buffer, copy);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
}

juce::MidiBuffer noteAtStart()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
    return midi;
}

struct Recorder : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    int gesturesBegun = 0, gesturesEnded = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
};
} // namespace

TEST_F (ControllerFixture, AFreshUserHasTheDefaultMap)
{
    BrelvanixProcessor processor;
    const auto map = processor.getControllers().getMap();
    const std::pair<int, const char*> expected[] = { { 74, "cutoff" }, { 71, "resonance" }, { 73, "aAttack" },
                                                     { 72, "aRelease" }, { 75, "fDecay" }, { 5, "glideTime" } };
    ASSERT_EQ (map.size(), 6);
    for (const auto& [controller, id] : expected)
    {
        const auto* binding = map.find (indexOf (id));
        ASSERT_NE (binding, nullptr) << id;
        EXPECT_EQ (binding->controller, controller) << id;
        EXPECT_EQ (binding->channel, ControllerBinding::anyChannel);
        EXPECT_EQ (binding->rangeMin, 0.0f);
        EXPECT_EQ (binding->rangeMax, 1.0f);
        EXPECT_FALSE (binding->inverted);
    }

    // CC 74 on any channel moves the cutoff; the host hears of it from the message thread.
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (7, 74, 127), 10);
    render (processor, midi, 256);
    processor.getControllers().deliverMoves();
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::cutoff), 1.0f);
}

// The controller's message at sample 300 sounds exactly as if the host had split its block there
// and set the parameter in between.
TEST_F (ControllerFixture, ABoundControllerMovesItsParameterAtItsOwnSample)
{
    for (const char* id : { ParamIDs::cutoff, ParamIDs::output, ParamIDs::distDrive, ParamIDs::lfoRate })
    {
        BrelvanixProcessor withController, splitByHand, untouched;
        for (auto* p : { &withController, &splitByHand, &untouched })
        {
            p->prepareToPlay (48000.0, 1024);
            p->apvts.getParameter (ParamIDs::distMode)->setValueNotifyingHost (0.3f);
            p->apvts.getParameter (ParamIDs::lfoToCutoff)->setValueNotifyingHost (1.0f);
            p->apvts.getParameter (ParamIDs::lfoSync)->setValueNotifyingHost (0.0f);
        }
        bind (withController, { bindingOf (20, id) });

        auto midi = noteAtStart();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 20), 300);
        const auto a = render (withController, midi, 1024);

        const auto first = render (splitByHand, noteAtStart(), 300);
        splitByHand.apvts.getParameter (id)->setValueNotifyingHost (20.0f / 127.0f);
        const auto rest = render (splitByHand, {}, 724);

        const auto b = render (untouched, noteAtStart(), 1024);

        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << id << " sample " << i;
        bool differs = false;
        for (int i = 300; i < 1024; ++i)
        {
            const float byHand = rest[(size_t) (i - 300)];
            ASSERT_NEAR (a[(size_t) i], byHand, 1e-6f) << id << " sample " << i;
            differs = differs || a[(size_t) i] != b[(size_t) i];
        }
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (a[(size_t) i], first[(size_t) i]);
        EXPECT_TRUE (differs) << id;
    }
}

TEST_F (ControllerFixture, AnEmptyBlockOfBoundControllersStillCountsTheVoices)
{
    BrelvanixProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    render (processor, noteAtStart(), 64);
    ASSERT_EQ (processor.activeVoiceCount.load(), 1);
    processor.activeVoiceCount.store (-1);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 3), 0);
    render (processor, midi, 0);
    EXPECT_EQ (processor.activeVoiceCount.load(), 1);
    processor.getControllers().deliverMoves();
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::cutoff), 3.0f / 127.0f);
}

TEST_F (ControllerFixture, TheHostSeesTheMoveInsideAGestureAndTheSoundFollowsTheParameterAgain)
{
    BrelvanixProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    bind (processor, { bindingOf (21, ParamIDs::resonance) });
    Recorder recorder;
    processor.addListener (&recorder);
    const int index = indexOf (ParamIDs::resonance);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 100);
    render (processor, midi, 256);
    render (processor, {}, 2048); // past the resonance's 20 ms glide

    // Before the message thread has run, the sound already uses the value; the parameter not yet.
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::resonance), 0.65f); // the default
    EXPECT_FLOAT_EQ (processor.getVoiceParams().filterResonance, 64.0f / 127.0f);
    EXPECT_TRUE (recorder.changes.empty());

    processor.getControllers().deliverMoves();
    ASSERT_EQ (recorder.changes.size(), 1u); // a flood within one tick reaches the host as its latest value
    EXPECT_EQ (recorder.changes[0].first, index);
    EXPECT_FLOAT_EQ (recorder.changes[0].second, 64.0f / 127.0f);
    EXPECT_EQ (recorder.gesturesBegun, 1);
    EXPECT_EQ (recorder.gesturesEnded, 0);

    // The controller rests: its gesture ends after a while (polled, with a generous bound).
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    while (recorder.gesturesEnded == 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        juce::Thread::sleep (5);
        processor.getControllers().deliverMoves();
    }
    EXPECT_EQ (recorder.gesturesEnded, 1);

    // From now on the parameter rules again: the host's automation moves the sound.
    processor.apvts.getParameter (ParamIDs::resonance)->setValueNotifyingHost (0.25f);
    render (processor, {}, 256);
    render (processor, {}, 2048);
    EXPECT_NEAR (processor.getVoiceParams().filterResonance, 0.25f, 1e-6f);
    processor.removeListener (&recorder);
}

TEST_F (ControllerFixture, WheelAndPedalKeepTheirMeaningUntilBound)
{
    BrelvanixProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    // Wheel and pedal on a channel, all the way up or down.
    auto wheelAndPedal = [&processor] (int channel, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 1, value), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, value), 0);
        render (processor, midi, 64);
    };

    wheelAndPedal (1, 127);
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelPosition, 1.0f);
    EXPECT_TRUE (processor.getVoiceManager().sustainPedal);
    wheelAndPedal (1, 0);

    // Bound on channel 2, they are the bindings' there and the wheel and pedal elsewhere.
    bind (processor, { bindingOf (1, ParamIDs::cutoff, 2), bindingOf (64, ParamIDs::delayMix, 2) });
    wheelAndPedal (2, 127);
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelPosition, 0.0f);
    EXPECT_FALSE (processor.getVoiceManager().sustainPedal);
    processor.getControllers().deliverMoves();
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::cutoff), 1.0f);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::delayMix), 1.0f);

    wheelAndPedal (1, 127);
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelPosition, 1.0f);
    EXPECT_TRUE (processor.getVoiceManager().sustainPedal);
}

TEST_F (ControllerFixture, LearningBindsTheNextControllerAndKeepsItForTheUser)
{
    {
        BrelvanixProcessor processor;
        processor.prepareToPlay (48000.0, 128);
        auto& controllers = processor.getControllers();
        const int target = indexOf (ParamIDs::delayFeedback);
        controllers.startLearning (target);
        EXPECT_EQ (controllers.learningParameter(), target);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (9, 33, 10), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (9, 34, 10), 6);
        render (processor, midi, 128);
        controllers.deliverMoves();

        EXPECT_EQ (controllers.learningParameter(), -1);
        const auto map = controllers.getMap();
        const auto* binding = map.find (target);
        ASSERT_NE (binding, nullptr);
        EXPECT_EQ (binding->controller, 33);
        EXPECT_EQ (binding->channel, ControllerBinding::anyChannel);
        EXPECT_TRUE (userControllersFile().existsAsFile());

        // Learning on one channel takes the message's channel.
        controllers.startLearning (indexOf (ParamIDs::tilt), true);
        juce::MidiBuffer second;
        second.addEvent (juce::MidiMessage::controllerEvent (4, 90, 10), 0);
        render (processor, second, 128);
        controllers.deliverMoves();
        EXPECT_EQ (controllers.getMap().find (indexOf (ParamIDs::tilt))->channel, 4);

        // Cancelled, nothing is learned.
        controllers.startLearning (indexOf (ParamIDs::tune));
        controllers.cancelLearning();
        render (processor, second, 128);
        controllers.deliverMoves();
        EXPECT_EQ (controllers.getMap().find (indexOf (ParamIDs::tune)), nullptr);
    }

    // A new instance of the same user starts with what was learned.
    BrelvanixProcessor next;
    const auto map = next.getControllers().getMap();
    EXPECT_EQ (map.size(), 8);
    EXPECT_EQ (map.find (indexOf (ParamIDs::delayFeedback))->controller, 33);
    EXPECT_EQ (map.find (indexOf (ParamIDs::tilt))->channel, 4);
}

TEST_F (ControllerFixture, PickupIsTheUsersChoiceAndHoldsAFarKnob)
{
    {
        BrelvanixProcessor processor;
        EXPECT_FALSE (processor.getControllers().getPickup());
        processor.setControllerPickup (true);
    }
    BrelvanixProcessor processor;
    EXPECT_TRUE (processor.getControllers().getPickup());
    processor.prepareToPlay (48000.0, 64);
    bind (processor, { bindingOf (22, ParamIDs::distMix) });
    processor.apvts.getParameter (ParamIDs::distMix)->setValueNotifyingHost (0.5f);

    auto turn = [&processor] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, value), 0);
        render (processor, midi, 64);
        processor.getControllers().deliverMoves();
    };
    turn (0);
    turn (30);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 0.5f);
    turn (80); // passed the value
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 80.0f / 127.0f);
    turn (10);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 10.0f / 127.0f);
}

TEST_F (ControllerFixture, BindingsTravelWithTheProjectButNeverWithPresets)
{
    juce::MemoryBlock block;
    {
        BrelvanixProcessor processor;
        auto binding = bindingOf (40, ParamIDs::subLevel, 3);
        binding.rangeMin = 0.25f;
        binding.rangeMax = 0.5f;
        binding.inverted = true;
        bind (processor, { binding });
        processor.getStateInformation (block);

        processor.presetManager.savePreset ("Controllers Test");
        const auto preset = processor.presetManager.getFileForName ("Controllers Test").loadFileAsString();
        EXPECT_FALSE (preset.contains ("CONTROLLERS"));
        EXPECT_FALSE (preset.contains ("BINDING"));
        processor.presetManager.deletePreset ("Controllers Test");

        // A preset file that brings bindings of its own (made by hand, say) loads without them.
        const auto file = processor.presetManager.getFileForName ("Hand Made");
        file.replaceWithText (R"(<Brelvanix><PARAM id="cutoff" value="500"/>)"
                              R"(<CONTROLLERS><BINDING controller="9" parameter="tune"/></CONTROLLERS></Brelvanix>)");
        const auto bindings = processor.getControllers().getMap();
        ASSERT_TRUE (processor.presetManager.loadPreset ("Hand Made"));
        EXPECT_NEAR (plainOf (processor, ParamIDs::cutoff), 500.0f, 0.01f);
        EXPECT_EQ (processor.getControllers().getMap(), bindings);
        processor.presetManager.savePreset ("Hand Made");
        EXPECT_FALSE (file.loadFileAsString().contains ("CONTROLLERS"));
        processor.presetManager.deletePreset ("Hand Made");
    }

    BrelvanixProcessor restored;
    EXPECT_EQ (restored.getControllers().getMap().size(), 6); // the user's
    restored.setStateInformation (block.getData(), (int) block.getSize());
    const auto map = restored.getControllers().getMap();
    ASSERT_EQ (map.size(), 1);
    EXPECT_EQ (map[0].controller, 40);
    EXPECT_EQ (map[0].channel, 3);
    EXPECT_EQ (map[0].parameter, indexOf (ParamIDs::subLevel));
    EXPECT_EQ (map[0].rangeMin, 0.25f);
    EXPECT_EQ (map[0].rangeMax, 0.5f);
    EXPECT_TRUE (map[0].inverted);
    // A project's bindings are not the user's: a new instance still starts with the user's.
    EXPECT_FALSE (userControllersFile().existsAsFile());

    // A state without bindings keeps those in force.
    juce::MemoryBlock withoutBindings;
    {
        BrelvanixProcessor other;
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        xml->deleteAllChildElementsWithTagName ("CONTROLLERS");
        juce::AudioProcessor::copyXmlToBinary (*xml, withoutBindings);
    }
    restored.setStateInformation (withoutBindings.getData(), (int) withoutBindings.getSize());
    EXPECT_EQ (restored.getControllers().getMap(), map);
}

TEST_F (ControllerFixture, AMalformedBindingsElementIsRefusedAndTheRestOfTheStateStands)
{
    const char* malformed[] = {
        R"(<CONTROLLERS><BINDING controller="120" parameter="cutoff"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="nothing"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff" channel="17"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff" min="-0.5"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff" max="nan"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7.5" parameter="cutoff"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff" invert="2"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff"/><BINDING controller="8" parameter="cutoff"/></CONTROLLERS>)",
        R"(<CONTROLLERS><KNOB controller="7" parameter="cutoff"/></CONTROLLERS>)",
        R"(<CONTROLLERS><BINDING parameter="cutoff"/></CONTROLLERS>)",
        R"(<CONTROLLERS/><CONTROLLERS/>)",
    };
    for (const char* element : malformed)
    {
        BrelvanixProcessor processor;
        const auto before = processor.getControllers().getMap();
        const auto text = juce::String (R"(<Brelvanix presetName="Project"><PARAM id="delayMix" value="0.625"/>)") + element
                          + "</Brelvanix>";
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (processor.getControllers().getMap(), before) << element;
        EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::delayMix), 0.625f) << element;
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Project") << element;
    }
}

TEST_F (ControllerFixture, TheUserFileRoundTripsAndAMalformedOneGivesTheDefaults)
{
    const auto file = userControllersFile();
    ControllerMap map;
    auto b = bindingOf (119, ParamIDs::lfoInvDrive, 16);
    b.rangeMin = 1.0f;
    b.rangeMax = 0.0f;
    ASSERT_TRUE (map.bind (b, ParamIDs::count));
    ASSERT_TRUE (map.bind (bindingOf (0, ParamIDs::wave), ParamIDs::count));
    ASSERT_TRUE (ControllerState::writeUserFile (map, file));
    EXPECT_EQ (ControllerState::readUserFile (file), map);

    ASSERT_TRUE (ControllerState::writeUserFile (ControllerMap(), file)); // "Forget all" stays forgotten
    EXPECT_TRUE (ControllerState::readUserFile (file).empty());

    for (const char* text : { "", "<CONTROLLERS><BINDING controller=\"999\" parameter=\"cutoff\"/></CONTROLLERS>",
                              "<a><?p?>x</a>", "\xff\xfe", "<OTHER/>" })
    {
        file.replaceWithText (text);
        EXPECT_EQ (ControllerState::readUserFile (file), ControllerState::defaultMap()) << text;
    }
}

// The delivery timer runs while there is something to deliver: bindings to watch, a learning
// request, a gesture still open. An instance without any costs the message thread nothing.
TEST_F (ControllerFixture, TheDeliveryTimerRunsOnlyWhileThereIsSomethingToDeliver)
{
    using namespace brelvanix::test;
    {
        BrelvanixProcessor withDefaults;
        EXPECT_TRUE (withDefaults.getControllers().isWatching()) << "the default bindings are watched";
    }

    ASSERT_TRUE (ControllerState::writeUserFile (ControllerMap(), userControllersFile()));
    BrelvanixProcessor processor;
    auto& link = processor.getControllers();
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (link.getMap().empty());
    EXPECT_FALSE (link.isWatching()) << "no bindings, nothing learned: no timer";

    juce::MidiBuffer knob;
    knob.addEvent (juce::MidiMessage::controllerEvent (1, 20, 90), 0);
    render (processor, knob, 64);
    EXPECT_FALSE (link.isWatching()) << "an unbound controller starts nothing";

    // Learning watches for the controller, and the binding it makes keeps the timer.
    link.startLearning (indexOf (ParamIDs::cutoff));
    EXPECT_TRUE (link.isWatching());
    render (processor, knob, 64);
    ASSERT_TRUE (pumpUntil ([&link] { return ! link.getMap().empty(); })) << "learning completes on the timer";
    EXPECT_TRUE (link.isWatching());

    // The binding moves its parameter inside a gesture; when the map is emptied meanwhile, the
    // timer still ends that gesture, and then stops.
    Recorder recorder;
    processor.addListener (&recorder);
    render (processor, knob, 64);
    ASSERT_TRUE (pumpUntil ([&recorder] { return recorder.gesturesBegun == 1; }));
    link.setMap (ControllerMap());
    EXPECT_TRUE (link.isWatching()) << "a gesture is open";
    ASSERT_TRUE (pumpUntil ([&link] { return ! link.isWatching(); })) << "the timer stops once nothing is left";
    EXPECT_EQ (recorder.gesturesEnded, 1);
    processor.removeListener (&recorder);

    // A learning request that is cancelled lets the timer stop again.
    link.startLearning (indexOf (ParamIDs::resonance));
    EXPECT_TRUE (link.isWatching());
    link.cancelLearning();
    ASSERT_TRUE (pumpUntil ([&link] { return ! link.isWatching(); }));

    // A project's bindings, restored on a host's thread, start it from there.
    ControllerMap restored;
    ASSERT_TRUE (restored.bind (bindingOf (21, ParamIDs::resonance), ParamIDs::count));
    std::thread host ([&link, &restored] { link.setMap (restored); });
    host.join();
    EXPECT_TRUE (link.isWatching());
}

// A host may delete the instrument on a thread of its own. One that never watched anything is
// gone without the message thread (which here is blocked, joining that thread); one whose timer
// runs holds the message thread still while it stops it and ends its gestures.
TEST_F (ControllerFixture, TeardownOnAHostThread)
{
    using namespace brelvanix::test;
    ASSERT_TRUE (ControllerState::writeUserFile (ControllerMap(), userControllersFile()));
    {
        auto unbound = std::make_unique<BrelvanixProcessor>();
        ASSERT_FALSE (unbound->getControllers().isWatching());
        std::thread host ([&unbound] { unbound.reset(); });
        host.join();
        EXPECT_EQ (unbound, nullptr);
    }

    auto bound = std::make_unique<BrelvanixProcessor>();
    bind (*bound, { bindingOf (20, ParamIDs::cutoff) });
    bound->prepareToPlay (48000.0, 256);
    Recorder recorder;
    bound->addListener (&recorder);
    juce::MidiBuffer knob;
    knob.addEvent (juce::MidiMessage::controllerEvent (1, 20, 90), 0);
    render (*bound, knob, 64);
    ASSERT_TRUE (pumpUntil ([&recorder] { return recorder.gesturesBegun == 1; }));
    ASSERT_TRUE (bound->getControllers().isWatching());

    std::atomic<bool> deleted { false };
    // The gesture still open ends with the instrument; the listener hears it.
    std::thread host ([&bound, &deleted]
    {
        bound.reset();
        deleted = true;
    });
    EXPECT_TRUE (pumpUntil ([&deleted] { return deleted.load(); })) << "the message thread, pumping, lets the teardown through";
    host.join();
    EXPECT_EQ (recorder.gesturesEnded, 1);
}
