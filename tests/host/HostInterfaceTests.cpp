// The instrument as a DAW sees it through JUCE's VST 3 hosting: description, parameters, buses,
// tail, rendering with MIDI and the state calls.
#include "host/Vst3Module.h"

#include <cmath>

namespace
{
// One row of the table below. Rows are matched by position against the host's list, so inserting
// or moving a row shifts the comparison for the rows after it. Both texts must match exactly, unit
// and sign included.
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// Host order, display names and the text each default shows.
const ExpectedParameter expectedParameters[] = {
    { "Wave", "Saw" }, { "Octave", "0" }, { "Tune", "0 st" }, { "Fine", "0.0 ct" },
    { "Sub Level", "0%" }, { "Sub Wave", "Square" }, { "Sub Octave", "-1 oct" }, { "Sub FM", "0%" },
    { "Sub FM Filter Env", "0%" }, { "Filter Mode", "LP 24" }, { "Cutoff", "420 Hz" }, { "Resonance", "65%" },
    { "Env Amount", "+55%" }, { "Key Follow", "30%" }, { "Accent", "50%" }, { "Filter Attack", "1 ms" },
    { "Filter Decay", "250 ms" }, { "Filter Sustain", "0%" }, { "Filter Release", "150 ms" },
    { "Amp Attack", "1 ms" }, { "Amp Decay", "600 ms" }, { "Amp Sustain", "100%" }, { "Amp Release", "25 ms" },
    { "Velocity > Level", "20%" }, { "Voice Mode", "Mono" }, { "Glide Mode", "Both" }, { "Glide Time", "60 ms" },
    { "Legato Slide", "On" }, { "Bend Range", "2 st" }, { "Mod Wheel > Cutoff", "50%" },
    { "Distortion Mode", "Off" }, { "Distortion Drive", "40%" }, { "Distortion Tone", "75%" },
    { "Distortion Mix", "100%" }, { "Tilt", "0.0 dB" }, { "Tilt Pivot", "800 Hz" }, { "Delay Sync", "On" },
    { "Delay Sync Time", "1/8D" }, { "Delay Time", "375 ms" }, { "Delay Feedback", "35%" },
    { "Delay Tone", "4 kHz" }, { "Delay Ping-Pong", "On" }, { "Delay Mix", "0%" }, { "Output", "0.0 dB" },
    { "LFO Wave", "Triangle" }, { "LFO Rate", "2.0 Hz" }, { "LFO Sync", "On" }, { "LFO Sync Rate", "1 bar" },
    { "LFO Depth", "50%" }, { "LFO Retrigger", "Off" }, { "LFO > Cutoff", "Off" }, { "LFO > Resonance", "Off" },
    { "LFO > Drive", "Off" }, { "LFO > Cutoff Invert", "Off" }, { "LFO > Resonance Invert", "Off" },
    { "LFO > Drive Invert", "Off" },
};

// Runs a single processBlock call and hands back its output. Event positions in the MIDI buffer
// count from the start of this block, and the plug-in has to be prepared before the call.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new AudioBuffer holds uninitialised memory; without the clear, samples the plug-in leaves
    // untouched could fail or pass the finite check by chance.
    buffer.clear();
    plugin.processBlock (buffer, midi);
    return buffer;
}

// A single NaN or infinity in either channel gives false. A buffer of zero samples gives true, so
// for an empty block the check only shows that the call returned.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST_F (HostedBrelvanix, DescriptionNamesTheInstrument)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Brelvanix");
    EXPECT_EQ (d.manufacturerName, "Ostrevane Works");
    EXPECT_EQ (d.version, "0.2.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (HostedBrelvanix, ListsEveryParameterInOrderWithItsDefaultTextThenBypass)
{
    const auto parameters = visibleParameters (*plugin);
    constexpr int count = (int) std::size (expectedParameters);
    // The extra one is the bypass parameter behind the table's rows. This is an ASSERT because the
    // loop and the last check index by position and must not run past a shorter list.
    ASSERT_EQ (parameters.size(), count + 1);
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (expectedParameters[i].name);
        EXPECT_EQ (parameters[i]->getName (100), expectedParameters[i].name);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expectedParameters[i].defaultText);
    }
    EXPECT_EQ (plugin->getBypassParameter(), parameters[count]);
}

TEST_F (HostedBrelvanix, AcceptsOnlyAStereoOutput)
{
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);

    auto layout = plugin->getBusesLayout();
    // getChannelSet returns a reference into the local layout, so the assignment edits this copy
    // only; the plug-in sees it when the layout is passed to the calls below.
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
    EXPECT_FALSE (plugin->setBusesLayout (layout));

    layout.getChannelSet (false, 0) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));
    // The supported check only asks, so two channels here mean the refused mono layout left the
    // bus as it was.
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);
}

TEST_F (HostedBrelvanix, ReportsTailMidiAndASingleEmptyProgram)
{
    // Worked through: 0.025 × ln(10000) / 4.6 is about 0.05006 s, plus 0.25 gives 0.30006 s, or
    // 14402.7 samples at 48 kHz. The tolerance of one sample leaves room for rounding to a whole
    // sample either way.
    plugin->prepareToPlay (48000.0, 512);
    // The default sound's release and the safety margin, in whole samples (no echo: the delay is off).
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.025 * std::log (1.0e4) / 4.6 + 0.25, 1.0 / 48000.0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_LE (plugin->getNumPrograms(), 1);
    // Index 5 lies outside the at most one program allowed above; neither this call nor the rename
    // may change what is read back.
    plugin->setCurrentProgram (5);
    plugin->changeProgramName (0, "Renamed");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
    EXPECT_TRUE (plugin->getProgramName (0).isEmpty());
    plugin->releaseResources();
}

TEST_F (HostedBrelvanix, RendersBlocksWithNotesAndSurvivesEmptyAndChangingBlocks)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    // Both events fall inside the 512 samples, so the one block covers the silence before the
    // note, its start and its release.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 69), 300);
    auto block = render (*plugin, midi, 512);
    EXPECT_TRUE (allFinite (block));

    // No size exceeds the 512 samples prepared for, and nothing is prepared again in between. Each
    // round starts note 60 without a note-off, so the key is struck again while still held.
    for (int size : { 0, 1, 7, 512, 33 })
    {
        juce::MidiBuffer more;
        more.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
        EXPECT_TRUE (allFinite (render (*plugin, more, size))) << size;
    }
    plugin->releaseResources();
}

TEST_F (HostedBrelvanix, StateCallsRoundTripAndIgnoreGarbage)
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // JUCE's binary XML starts with eight bytes, a marker and a length, so a larger block has
    // content behind its header.
    EXPECT_GT (state.getSize(), 8u);

    const char garbage[] = "not a state block at all";
    plugin->setStateInformation (garbage, (int) sizeof (garbage));
    plugin->setStateInformation (nullptr, 0);

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    // The comparison is byte for byte, so it also relies on two saves of unchanged settings giving
    // identical blocks.
    EXPECT_EQ (after, state);
}

TEST_F (HostedBrelvanix, TypedTextReadsAsTheParameterShowsIt)
{
    const auto parameters = visibleParameters (*plugin);
    const auto byName = [&parameters] (const juce::String& name) -> juce::AudioProcessorParameter&
    {
        for (auto* p : parameters)
            if (p->getName (100) == name)
                return *p;
        // The lambda returns a reference and has no null to give; GoogleTest reports the exception
        // as a failure of this test, with the missing name in its message.
        throw std::runtime_error ("no parameter " + name.toStdString());
    };

    // What the host reads back for the typed text, shown as the instrument shows it.
    const auto typed = [] (juce::AudioProcessorParameter& p, const juce::String& text)
    { return p.getText (p.getValueForText (text), 100); };

    auto& cutoff = byName ("Cutoff");
    // The text goes to a normalised value and back to text without setting the parameter. The
    // cutoff reads a bare number as hertz and "k" as thousands, so "1000" comes back as "1 kHz"
    // and "3k" as "3 kHz".
    EXPECT_EQ (typed (cutoff, "2 kHz"), "2 kHz");
    EXPECT_EQ (typed (cutoff, "3k"), "3 kHz");
    EXPECT_EQ (typed (cutoff, "1000"), "1 kHz");
    EXPECT_EQ (typed (byName ("Resonance"), "80"), "80%");
    EXPECT_EQ (typed (byName ("Amp Release"), "25"), "25 ms");
    EXPECT_EQ (typed (byName ("Env Amount"), "-30"), "-30%");
    EXPECT_EQ (typed (byName ("Filter Mode"), "bp"), "BP");
    EXPECT_EQ (typed (byName ("Legato Slide"), "off"), "Off");

    // A text that is no value gives the current value back.
    cutoff.setValueNotifyingHost (0.7f);
    // Both sides are normalised from 0 to 1, and with the cutoff moved to 0.7 first, an unreadable
    // text that fell back to zero would fail here.
    EXPECT_NEAR (cutoff.getValueForText ("abc"), cutoff.getValue(), 1.0e-6f);
}
