// Hardware controllers through the processor: where a bound controller's message lands in the
// sound, what the host hears of it, and what the controllers the instrument already answers keep.
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/ControllerState.h"
#include "presets/PluginState.h"
#include "settings/UserSettings.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <string>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// Every test starts from the user's default bindings and ends leaving no file of its own behind.
juce::File userControllersFile()
{
    // The path depends on the preset folder, which only a processor can tell, so one is built for
    // the question and destroyed on return.
    BrelvanixProcessor probe;
    return ControllerState::userFileBeside (probe.presetManager.getPresetFolder());
}

// GoogleTest builds a new fixture for each test, so the file is gone before the body creates its
// first processor. The destructor runs after the body's processors are destroyed, and it also
// clears the pickup choice, which is kept in the user's settings and would otherwise carry over
// into later tests.
struct ControllerFixture : ::testing::Test
{
    ControllerFixture() { userControllersFile().deleteFile(); }
    ~ControllerFixture() override
    {
        userControllersFile().deleteFile();
        BrelvanixProcessor probe;
        // Only this one key is removed; the rest of the settings file belongs to the user and
        // stays.
        brelvanix::UserSettings (brelvanix::UserSettings::fileBeside (probe.presetManager.getPresetFolder())).remove ("controllerPickup");
    }
};

// The same index identifies a parameter in a binding and in the host's change callbacks, so the
// tests compare the two directly.
int indexOf (const char* id) { return ParamIDs::indexOf (id); }

// Range and inversion keep the struct's own defaults; a test that needs others changes them on the
// returned copy before binding it.
ControllerBinding bindingOf (int controller, const char* id, int channel = ControllerBinding::anyChannel)
{
    ControllerBinding b;
    b.controller = controller;
    b.parameter = indexOf (id);
    b.channel = channel;
    return b;
}

// Starts from an empty map and replaces the processor's whole map with it, so the default bindings
// are gone afterwards. A test that binds controller 21 this way, for instance, no longer has 74 on
// the cutoff.
void bind (BrelvanixProcessor& processor, std::initializer_list<ControllerBinding> bindings)
{
    ControllerMap map;
    for (const auto& b : bindings)
        EXPECT_TRUE (map.bind (b, ParamIDs::count));
    processor.getControllers().setMap (map);
}

// Gives the value in the parameter's own unit, such as 500 for a cutoff, whereas normalisedOf
// gives the host's 0 to 1 scale, on which a controller value v lands at v / 127.
float plainOf (BrelvanixProcessor& processor, const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
float normalisedOf (BrelvanixProcessor& processor, const char* id) { return processor.apvts.getParameter (id)->getValue(); }

// Runs exactly one processBlock and returns its left channel. The MIDI is copied because
// processBlock takes a buffer it may change, and callers reuse theirs. With numSamples 0 the
// result is an empty vector.
std::vector<float> render (BrelvanixProcessor& processor, const juce::MidiBuffer& midi, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    auto copy = midi;
    processor.processBlock (buffer, copy);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
}

// No note-off ever follows, so the note is still held in later blocks; tests that split or repeat
// blocks depend on that.
juce::MidiBuffer noteAtStart()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
    return midi;
}

// JUCE calls these from within the thread that changes the parameter. The tests deliver moves on
// their own thread, so the plain vector and counters need no locking.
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
    // Looked up by parameter, so the order of the map's entries does not matter; together with the
    // size check this rules out additional bindings.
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
    // Channel 7 is arbitrary and shows that the default binding is not tied to channel 1. The
    // value 127 gives 127 / 127 = 1.0, the top of the range.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (7, 74, 127), 10);
    render (processor, midi, 256);
    // Rendering alone leaves the parameter as it was. This call does the message thread's share by
    // hand, so no running message loop is needed.
    processor.getControllers().deliverMoves();
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::cutoff), 1.0f);
}

// The controller's message at sample 300 sounds exactly as if the host had split its block there
// and set the parameter in between.
TEST_F (ControllerFixture, ABoundControllerMovesItsParameterAtItsOwnSample)
{
    for (const char* id : { ParamIDs::cutoff, ParamIDs::output, ParamIDs::distDrive, ParamIDs::lfoRate })
    {
        // Three equal instruments: one moved by the controller, one whose block is cut at sample
        // 300, and one never moved, which shows what the sound would have been without the
        // message.
        BrelvanixProcessor withController, splitByHand, untouched;
        for (auto* p : { &withController, &splitByHand, &untouched })
        {
            p->prepareToPlay (48000.0, 1024);
            p->apvts.getParameter (ParamIDs::distMode)->setValueNotifyingHost (0.3f);
            // With the LFO acting on the cutoff, a change of its rate can be heard in the output,
            // which the check on differs needs for that parameter.
            p->apvts.getParameter (ParamIDs::lfoToCutoff)->setValueNotifyingHost (1.0f);
            p->apvts.getParameter (ParamIDs::lfoSync)->setValueNotifyingHost (0.0f);
        }
        bind (withController, { bindingOf (20, id) });

        auto midi = noteAtStart();
        // Value 20 becomes 20 / 127, about 0.157, the very number the split processor is given by
        // hand below.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 20), 300);
        const auto a = render (withController, midi, 1024);

        const auto first = render (splitByHand, noteAtStart(), 300);
        splitByHand.apvts.getParameter (id)->setValueNotifyingHost (20.0f / 127.0f);
        // 300 + 724 = 1024 samples, so both ways cover the same stretch. The second block carries
        // no MIDI because the note from the first is still held.
        const auto rest = render (splitByHand, {}, 724);

        const auto b = render (untouched, noteAtStart(), 1024);

        // Exact equality: up to the message the controller must leave no trace at all, not even a
        // rounding difference from splitting the block.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << id << " sample " << i;
        // Without this the test would also pass if neither the message nor the parameter had any
        // effect on the sound.
        bool differs = false;
        for (int i = 300; i < 1024; ++i)
        {
            const float byHand = rest[(size_t) (i - 300)];
            // From the message on, a tiny tolerance is allowed, since the two values reach the
            // sound by different routes.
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
    // A count that cannot occur is planted, so reading 1 afterwards proves that the empty block
    // wrote it and that it is not left over from the block before.
    processor.activeVoiceCount.store (-1);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 3), 0);
    // A block of zero samples has no room for the event at position 0, yet the move must not be
    // lost: 3 / 127 is still delivered below.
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
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + brelvanix::test::eventBoundMs;
    while (recorder.gesturesEnded == 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        juce::Thread::sleep (5);
        processor.getControllers().deliverMoves();
    }
    ASSERT_EQ (recorder.gesturesEnded, 1) << "the resting controller's gesture never ended";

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
    // Both go back to rest, so the zero wheel and the raised pedal checked after the channel 2
    // messages can only mean that those messages did not reach them.
    wheelAndPedal (1, 0);

    // Bound on channel 2, they are the bindings' there and the wheel and pedal elsewhere.
    bind (processor, { bindingOf (1, ParamIDs::cutoff, 2), bindingOf (64, ParamIDs::delayMix, 2) });
    // Value 127 would fully raise the wheel and press the pedal if it were not claimed; here it
    // has to end up as 1.0 in the two bound parameters.
    wheelAndPedal (2, 127);
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelPosition, 0.0f);
    EXPECT_FALSE (processor.getVoiceManager().sustainPedal);
    processor.getControllers().deliverMoves();
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::cutoff), 1.0f);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::delayMix), 1.0f);

    // The same controllers on channel 1 match no binding, so they act as wheel and pedal even
    // though the map holds their numbers.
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
        // Learning only arms the target; it stays armed until a controller message has been
        // rendered and deliverMoves has run.
        EXPECT_EQ (controllers.learningParameter(), target);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 0);
        // The note before it must not be learned, and of the two controllers in this block the
        // first, 33, wins. Channel 9 is dropped, because learning covers any channel unless asked
        // otherwise.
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
        // The learned map is already on disk after deliverMoves, not only once the processor is
        // destroyed.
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
        // Controller 90 is sent again, now with nothing armed, so tune must stay without a
        // binding.
        render (processor, second, 128);
        controllers.deliverMoves();
        EXPECT_EQ (controllers.getMap().find (indexOf (ParamIDs::tune)), nullptr);
    }

    // A new instance of the same user starts with what was learned.
    BrelvanixProcessor next;
    const auto map = next.getControllers().getMap();
    // Six defaults plus delayFeedback and tilt. Neither parameter nor its controller, 33 and 90,
    // was in the default map, so nothing was replaced.
    EXPECT_EQ (map.size(), 8);
    EXPECT_EQ (map.find (indexOf (ParamIDs::delayFeedback))->controller, 33);
    EXPECT_EQ (map.find (indexOf (ParamIDs::tilt))->channel, 4);
}

TEST_F (ControllerFixture, PickupIsTheUsersChoiceAndHoldsAFarKnob)
{
    {
        BrelvanixProcessor processor;
        EXPECT_FALSE (processor.getControllers().getPickup());
        // The choice is stored for the user, so the instance created after this scope starts with
        // it.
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
    // The parameter stands at 0.5. Values 0 and 30 (about 0.236) both lie below it, so the knob
    // has not yet reached the value and is ignored.
    turn (0);
    turn (30);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 0.5f);
    // Going from 30 to 80 (about 0.63) crosses 0.5, although no message hits it exactly; from here
    // the knob has hold of the parameter.
    turn (80); // passed the value
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 80.0f / 127.0f);
    // Once picked up, a jump back across the old value is followed at once.
    turn (10);
    EXPECT_FLOAT_EQ (normalisedOf (processor, ParamIDs::distMix), 10.0f / 127.0f);
}

TEST_F (ControllerFixture, BindingsTravelWithTheProjectButNeverWithPresets)
{
    juce::MemoryBlock block;
    {
        BrelvanixProcessor processor;
        // Channel, range and inversion all differ from what a default binding has, so a field lost
        // on the way through the state would show.
        auto binding = bindingOf (40, ParamIDs::subLevel, 3);
        binding.rangeMin = 0.25f;
        binding.rangeMax = 0.5f;
        binding.inverted = true;
        bind (processor, { binding });
        processor.getStateInformation (block);

        // This writes a real file into the user's preset folder, which is why each preset is
        // deleted again once it has been checked.
        processor.presetManager.savePreset ("Controllers Test");
        const auto preset = processor.presetManager.getFileForName ("Controllers Test").loadFileAsString();
        EXPECT_FALSE (preset.contains ("CONTROLLERS"));
        EXPECT_FALSE (preset.contains ("BINDING"));
        processor.presetManager.deletePreset ("Controllers Test");

        // A preset file that brings bindings of its own (made by hand, say) loads without them.
        const auto file = processor.presetManager.getFileForName ("Hand Made");
        file.replaceWithText (R"(<Brelvanix><PARAM id="cutoff" value="500"/>)"
                              R"(<CONTROLLERS><BINDING controller="9" parameter="tune"/></CONTROLLERS></Brelvanix>)");
        // Taken before loading, so that the comparison afterwards shows the file's controller 9
        // binding was not added.
        const auto bindings = processor.getControllers().getMap();
        ASSERT_TRUE (processor.presetManager.loadPreset ("Hand Made"));
        // Proves that the file was really read; unchanged bindings would mean little if the load
        // had done nothing.
        EXPECT_NEAR (plainOf (processor, ParamIDs::cutoff), 500.0f, 0.01f);
        EXPECT_EQ (processor.getControllers().getMap(), bindings);
        // Saving over the hand-made file must also drop its bindings, so they cannot survive as
        // unknown content carried along from the load.
        processor.presetManager.savePreset ("Hand Made");
        EXPECT_FALSE (file.loadFileAsString().contains ("CONTROLLERS"));
        processor.presetManager.deletePreset ("Hand Made");
    }

    BrelvanixProcessor restored;
    EXPECT_EQ (restored.getControllers().getMap().size(), 6); // the user's
    restored.setStateInformation (block.getData(), (int) block.getSize());
    const auto map = restored.getControllers().getMap();
    // The project's map replaces the user's six bindings and is not merged with them.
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
        // Makes a state that differs from the saved one only in lacking the bindings element.
        xml->deleteAllChildElementsWithTagName ("CONTROLLERS");
        juce::AudioProcessor::copyXmlToBinary (*xml, withoutBindings);
    }
    restored.setStateInformation (withoutBindings.getData(), (int) withoutBindings.getSize());
    EXPECT_EQ (restored.getControllers().getMap(), map);
}

namespace
{
juce::MemoryBlock projectWith (const juce::String& controllers)
{
    const auto text = juce::String (R"(<Brelvanix presetName="Project"><PARAM id="delayMix" value="0.625"/>)") + controllers
                      + "</Brelvanix>";
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}

std::unique_ptr<juce::XmlElement> controllersOf (BrelvanixProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (state == nullptr || state->getChildByName ("CONTROLLERS") == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement> (*state->getChildByName ("CONTROLLERS"));
}

bool holdsChild (const juce::XmlElement& element, const juce::XmlElement& child)
{
    for (const auto* c : element.getChildIterator())
        if (c->isEquivalentTo (&child, false))
            return true;
    return false;
}

// Entries a newer build may write that this one does not take: each among two it does take.
const char* const entriesNotTaken[] = {
    R"(<BINDING controller="120" parameter="cutoff"/>)",
    R"(<BINDING controller="7" parameter="warmth"/>)",
    R"(<BINDING controller="7" parameter="cutoff" channel="17"/>)",
    R"(<BINDING controller="7" parameter="cutoff" min="-0.5"/>)",
    R"(<BINDING controller="7" parameter="cutoff" max="nan"/>)",
    R"(<BINDING controller="7.5" parameter="cutoff"/>)",
    R"(<BINDING controller="7" parameter="cutoff" invert="2"/>)",
    R"(<KNOB controller="7" parameter="cutoff"/>)",
    R"(<BINDING parameter="cutoff"/>)",
    R"(<BINDING controller="999" parameter="cutoff"/>)",
    R"(<AFTERTOUCH parameter="cutoff"><CURVE points="0 0.5 1"/></AFTERTOUCH>)",
};
const juce::String takenEntries = R"(<BINDING controller="20" parameter="delayMix" channel="2"/>)"
                                  R"(<BINDING controller="21" parameter="resonance" curve="log"/>)";

ControllerMap takenMap()
{
    ControllerMap map;
    map.bind (bindingOf (20, ParamIDs::delayMix, 2), ParamIDs::count);
    map.bind (bindingOf (21, ParamIDs::resonance), ParamIDs::count);
    return map;
}
} // namespace

TEST_F (ControllerFixture, ABindingsElementThatIsNotOursIsRefusedAndTheRestOfTheStateStands)
{
    const juce::String notOurs[] = {
        R"(<CONTROLLERS/><CONTROLLERS/>)",
        "<CONTROLLERS>" + juce::String::repeatedString ("<KNOB/>", ControllerState::maxEntries + 1) + "</CONTROLLERS>",
    };
    for (const auto& element : notOurs)
    {
        BrelvanixProcessor processor;
        const auto before = processor.getControllers().getMap();
        const auto block = projectWith (element);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (processor.getControllers().getMap(), before) << element;
        EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::delayMix), 0.625f) << element;
        EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Project") << element;
    }
}

// A project's binding this build cannot take is skipped alone: the others are in force, and the
// project's next save writes it back as it came, also after the user learns another binding.
TEST_F (ControllerFixture, AProjectsBindingThisBuildCannotTakeIsSkippedAloneAndSavedBack)
{
    for (const char* entry : entriesNotTaken)
    {
        BrelvanixProcessor processor;
        const auto block = projectWith ("<CONTROLLERS>" + takenEntries + entry + "</CONTROLLERS>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.getControllers().getMap(), takenMap()) << entry;
        EXPECT_FLOAT_EQ (plainOf (processor, ParamIDs::delayMix), 0.625f) << entry;

        const auto odd = juce::parseXML (entry);
        auto saved = controllersOf (processor);
        ASSERT_NE (saved, nullptr) << entry;
        EXPECT_EQ (saved->getNumChildElements(), 3) << entry;
        EXPECT_TRUE (holdsChild (*saved, *odd)) << entry;
        // A binding that is as the project had it goes back with its unknown attributes.
        EXPECT_EQ (saved->getChildByAttribute ("parameter", "resonance")->getStringAttribute ("curve"), "log") << entry;

        auto learned = processor.getControllers().getMap();
        learned.bind (bindingOf (30, ParamIDs::tilt), ParamIDs::count);
        processor.getControllers().setMapByUser (learned);
        saved = controllersOf (processor);
        ASSERT_NE (saved, nullptr) << entry;
        EXPECT_EQ (saved->getNumChildElements(), 4) << entry;
        EXPECT_TRUE (holdsChild (*saved, *odd)) << entry;

        // Restored into another instance, the save gives the same bindings and the same element.
        BrelvanixProcessor again;
        juce::MemoryBlock next;
        processor.getStateInformation (next);
        again.setStateInformation (next.getData(), (int) next.getSize());
        EXPECT_EQ (again.getControllers().getMap(), learned) << entry;
        EXPECT_TRUE (controllersOf (again)->isEquivalentTo (saved.get(), false)) << entry;
    }

    // Two bindings for one parameter: the first is taken, the second is not kept (it would be
    // taken once the first was forgotten); a binding the user replaced is not kept either.
    BrelvanixProcessor processor;
    const auto block = projectWith (R"(<CONTROLLERS><BINDING controller="7" parameter="cutoff"/>)"
                                    R"(<BINDING controller="8" parameter="cutoff"/>)"
                                    R"(<BINDING controller="9" parameter="tilt" channel="40"/></CONTROLLERS>)");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_EQ (processor.getControllers().getMap().size(), 1);
    EXPECT_EQ (processor.getControllers().getMap()[0].controller, 7);
    EXPECT_EQ (controllersOf (processor)->getNumChildElements(), 2);
    auto learned = processor.getControllers().getMap();
    learned.bind (bindingOf (30, ParamIDs::tilt), ParamIDs::count);
    processor.getControllers().setMapByUser (learned);
    const auto saved = controllersOf (processor);
    ASSERT_EQ (saved->getNumChildElements(), 2);
    EXPECT_EQ (saved->getChildByAttribute ("parameter", "tilt")->getStringAttribute ("controller"), "30");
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

    const auto unread = file.getSiblingFile ("Brelvanix.controllers.unread");
    for (const char* text : { "", "<a><?p?>x</a>", "\xff\xfe", "<OTHER/>", "{\"bindings\": []}" })
    {
        file.replaceWithText (text);
        EXPECT_EQ (ControllerState::readUserFile (file), ControllerState::defaultMap()) << text;

        // The next write replaces it, keeping what it held beside it.
        juce::MemoryBlock held, kept;
        file.loadFileAsData (held);
        unread.deleteFile();
        ASSERT_TRUE (ControllerState::writeUserFile (map, file)) << text;
        EXPECT_EQ (ControllerState::readUserFile (file), map) << text;
        EXPECT_EQ (unread.existsAsFile(), held.getSize() > 0) << text;
        unread.loadFileAsData (kept);
        // Compared as bytes: JUCE compares two empty blocks through null pointers.
        const auto bytes = [] (const juce::MemoryBlock& block)
        { return block.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize()); };
        EXPECT_EQ (bytes (kept), bytes (held)) << text;
    }
    unread.deleteFile();
    ASSERT_TRUE (ControllerState::writeUserFile (map, file));
    EXPECT_FALSE (unread.exists()) << "a file that reads is never copied";
}

// The user's file from a newer build: a binding this build cannot take is skipped alone, the
// others are the user's, and a MIDI learn writes them back with it.
TEST_F (ControllerFixture, TheUserFileKeepsWhatThisBuildCannotTakeThroughALearn)
{
    const auto file = userControllersFile();
    for (const char* entry : entriesNotTaken)
    {
        ASSERT_TRUE (file.replaceWithText ("<CONTROLLERS>" + takenEntries + entry + "</CONTROLLERS>"));
        EXPECT_EQ (ControllerState::readUserFile (file), takenMap()) << entry;

        {
            BrelvanixProcessor processor;
            processor.prepareToPlay (48000.0, 128);
            EXPECT_EQ (processor.getControllers().getMap(), takenMap()) << entry;
            processor.getControllers().startLearning (indexOf (ParamIDs::tilt));
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 33, 10), 0);
            render (processor, midi, 128);
            processor.getControllers().deliverMoves();
            ASSERT_NE (processor.getControllers().getMap().find (indexOf (ParamIDs::tilt)), nullptr) << entry;
        }

        auto expected = takenMap();
        expected.bind (bindingOf (33, ParamIDs::tilt), ParamIDs::count);
        EXPECT_EQ (ControllerState::readUserFile (file), expected) << entry;
        const auto written = juce::parseXML (file);
        ASSERT_NE (written, nullptr) << entry;
        EXPECT_EQ (written->getNumChildElements(), 4) << entry;
        EXPECT_TRUE (holdsChild (*written, *juce::parseXML (entry))) << entry;
        EXPECT_EQ (written->getChildByAttribute ("parameter", "resonance")->getStringAttribute ("curve"), "log") << entry;
    }

    // An entry for a parameter the user binds here is replaced: the user's word on it.
    ASSERT_TRUE (file.replaceWithText (R"(<CONTROLLERS><BINDING controller="7" parameter="tilt" channel="40"/></CONTROLLERS>)"));
    ControllerMap map;
    map.bind (bindingOf (5, ParamIDs::tilt), ParamIDs::count);
    ASSERT_TRUE (ControllerState::writeUserFile (map, file));
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), 1);
    EXPECT_EQ (ControllerState::readUserFile (file), map);

    // Kept entries never take the file past what its reader takes.
    juce::String full ("<CONTROLLERS>");
    for (int i = 0; i < ControllerState::maxEntries; ++i)
        full << "<KNOB n=\"" << i << "\"/>";
    ASSERT_TRUE (file.replaceWithText (full + "</CONTROLLERS>"));
    EXPECT_TRUE (ControllerState::readUserFile (file).empty());
    ASSERT_TRUE (ControllerState::writeUserFile (map, file));
    EXPECT_EQ (juce::parseXML (file)->getNumChildElements(), ControllerState::maxEntries);
    EXPECT_EQ (ControllerState::readUserFile (file), map);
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
