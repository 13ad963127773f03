// A hardware controller through a real VST 3 host: the host hands its MIDI controllers to the
// instrument as the hidden controller parameters (JUCE's MIDI-controller emulation), the instrument
// turns them back into control changes, and a bound one moves its parameter, which the host hears
// of as an edit inside a gesture, as it would record automation from it.
#include "host/Vst3Module.h"

namespace
{
struct EditRecorder : juce::AudioProcessorParameter::Listener
{
    std::vector<float> values;
    int gesturesBegun = 0, gesturesEnded = 0;
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gesturesBegun : gesturesEnded); }
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : HostedBrelvanix::visibleParameters (plugin))
        if (p->getName (64) == name)
            return p;
    return nullptr;
}
} // namespace

TEST_F (HostedBrelvanix, AControllerThroughTheHostMovesItsBoundParameterAndTheHostSeesTheEdit)
{
    // A fresh user's bindings: CC 74 moves the cutoff.
    auto* cutoff = parameterNamed (*plugin, "Cutoff");
    ASSERT_NE (cutoff, nullptr);
    EditRecorder edits;
    cutoff->addListener (&edits);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    auto play = [&] (int value, int controller = 74)
    {
        juce::MidiBuffer midi;
        if (value >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 100);
        buffer.clear();
        plugin->processBlock (buffer, midi);
    };

    play (127);
    play (-1); // the emulation may deliver a change with the next block

    // Blocks go on while the message thread hands the move to the host.
    auto playUntil = [&] (auto&& done)
    {
        return settleUntil ([&]
        {
            play (-1);
            return done();
        });
    };
    EXPECT_TRUE (playUntil ([&] { return std::abs (cutoff->getValue() - 1.0f) <= 1e-6f; }))
        << "the host still shows the cutoff at " << cutoff->getValue();
    EXPECT_FLOAT_EQ (cutoff->getValue(), 1.0f);
    EXPECT_GE (edits.gesturesBegun, 1);
    ASSERT_FALSE (edits.values.empty());
    EXPECT_FLOAT_EQ (edits.values.back(), 1.0f);

    // Lower, and the gesture ends once the knob rests.
    play (0);
    play (-1);
    EXPECT_TRUE (playUntil ([&] { return std::abs (cutoff->getValue()) <= 1e-6f && edits.gesturesEnded >= edits.gesturesBegun; }))
        << "cutoff " << cutoff->getValue() << ", gestures " << edits.gesturesBegun << " begun, " << edits.gesturesEnded << " ended";
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.0f);
    EXPECT_EQ (edits.gesturesEnded, edits.gesturesBegun);

    // An unbound controller moves nothing of the instrument's.
    std::vector<float> before;
    for (auto* p : visibleParameters (*plugin))
        before.push_back (p->getValue());
    // As many blocks and rounds of the link's and the host's timers as a bound one needs to arrive.
    play (90, 20);
    for (int i = 0; i < 5; ++i)
    {
        play (-1);
        settle();
    }
    const auto after = visibleParameters (*plugin);
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i]->getValue(), before[(size_t) i]) << after[i]->getName (64);
    cutoff->removeListener (&edits);
    plugin->releaseResources();
}
