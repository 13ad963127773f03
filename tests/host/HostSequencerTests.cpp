// The pattern sequencer as a DAW meets it: switched on through a state block, following the host's
// transport, and kept in the project.
#include "host/HostedInstrumentTree.h"
#include "host/Vst3Module.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;             // a sixteenth (6000 samples at 120 bpm) starts inside blocks
constexpr int sixteenth = 6000;
// A line of sixteenths with rests, in the instrument's step notation: root C (note 48) throughout.
constexpr const char* steps = "C C . C C . C C C . C C . C C C";

// A DAW's transport at 120 bpm: playing or stopped, its position in beats following the samples.
struct Transport : juce::AudioPlayHead
{
    bool playing = true;
    juce::int64 sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / rate);
        info.setPpqPosition ((double) sample / rate * 2.0);
        return info;
    }
};


// Renders `samples` samples from the transport's current position on, the MIDI given by sample
// (counted from that position, which a stopped transport keeps).
std::vector<float> render (juce::AudioPluginInstance& plugin, Transport& transport, int samples,
                           const juce::MidiMessageSequence& midi = {})
{
    const auto from = transport.sample;
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < samples; done += block)
    {
        const int n = std::min (block, samples - done);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        juce::MidiBuffer events;
        for (const auto* e : midi)
        {
            const auto at = (juce::int64) e->message.getTimeStamp() - (from + done);
            if (at >= 0 && at < n)
                events.addEvent (e->message, (int) at);
        }
        plugin.processBlock (buffer, events);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        if (transport.playing)
            transport.sample += n;
    }
    return left;
}

struct HostedSequencer : HostedBrelvanix
{
    Transport transport;

    // An instance switched on through a state block written the way a project file would hold it:
    // the parameters as the instrument writes them, plus the sequencer's element.
    std::unique_ptr<juce::AudioPluginInstance> sequencedInstance()
    {
        auto instance = create (rate, block);
        if (instance == nullptr)
            return instance;
        auto tree = instrumentTreeOf (*instance);
        EXPECT_NE (tree, nullptr);
        if (tree == nullptr)
            return {};
        EXPECT_EQ (tree->getChildByName ("SEQUENCER"), nullptr) << "a new instance has its sequencer off";
        auto* sequencer = tree->createNewChildElement ("SEQUENCER");
        sequencer->setAttribute ("enabled", 1);
        sequencer->setAttribute ("steps", steps);
        sequencer->setAttribute ("length", 16);
        sequencer->setAttribute ("rate", 1); // sixteenths
        sequencer->setAttribute ("swing", 0.5);
        sequencer->setAttribute ("gate", 0.5);
        sequencer->setAttribute ("root", 48);
        setInstrumentTree (*instance, *tree);
        settle();
        return instance;
    }

    void prepare (juce::AudioPluginInstance& instance)
    {
        instance.setPlayHead (&transport);
        instance.prepareToPlay (rate, block);
        settle();
    }

    // The same line played from MIDI by an instance whose sequencer is off: note 48 at velocity 95
    // on each note step, held for half its step.
    static juce::MidiMessageSequence sameLineAsMidi (int bars, int note = 48)
    {
        juce::MidiMessageSequence midi;
        juce::StringArray tokens;
        tokens.addTokens (steps, " ", {});
        for (int k = 0; k < 16 * bars; ++k)
            if (tokens[k % 16] == "C")
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 95), k * sixteenth);
                midi.addEvent (juce::MidiMessage::noteOff (1, note), k * sixteenth + sixteenth / 2);
            }
        midi.sort();
        return midi;
    }
};
} // namespace

TEST_F (HostedSequencer, WithTheTransportPlayingNotesStartOnTheSixteenthGridAndNothingWhenStopped)
{
    auto sequenced = sequencedInstance();
    ASSERT_NE (sequenced, nullptr);
    prepare (*sequenced);
    const int latency = sequenced->getLatencySamples();
    ASSERT_GT (latency, 0);

    // Stopped: not a sample of sound.
    transport.playing = false;
    const auto stopped = render (*sequenced, transport, 48000);
    EXPECT_TRUE (std::all_of (stopped.begin(), stopped.end(), [] (float v) { return v == 0.0f; }));

    // Playing from beat 0 for two bars.
    transport.playing = true;
    transport.sample = 0;
    const int length = 2 * 16 * sixteenth;
    const auto played = render (*sequenced, transport, length + latency);

    // A DAW's own MIDI notes on the 16th grid, through an instance with the sequencer off.
    Transport referenceTransport;
    auto reference = create (rate, block);
    ASSERT_NE (reference, nullptr);
    reference->setPlayHead (&referenceTransport);
    reference->prepareToPlay (rate, block);
    settle();
    const auto fromMidi = render (*reference, referenceTransport, length + latency, sameLineAsMidi (2));

    // Silence until the first step's note comes through the look-ahead, sound from its sample on.
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (played[(size_t) i], 0.0f) << "sound before the first step at sample " << i;
    float start = 0.0f;
    for (int i = latency; i < latency + 4; ++i)
        start = std::max (start, std::abs (played[(size_t) i]));
    EXPECT_GT (start, 0.0f);

    // Every note where the MIDI notes on multiples of 6000 samples are: the same output throughout.
    float worst = 0.0f, loudest = 0.0f;
    for (size_t i = 0; i < played.size(); ++i)
    {
        worst = std::max (worst, std::abs (played[i] - fromMidi[i]));
        loudest = std::max (loudest, std::abs (fromMidi[i]));
    }
    EXPECT_GT (loudest, 0.05f);
    EXPECT_LE (worst, 1.0e-6f) << "difference " << worst
                               << ": the sequencer's notes are off the grid the MIDI notes are on";

    // Each rest lets the note before it ring out through its release; the step after a rest starts
    // a new note on its own sample, where the level leaps.
    for (int k : { 3, 6, 10, 13 })
    {
        const auto at = (size_t) (k * sixteenth + latency);
        float before = 0.0f, after = 0.0f;
        for (size_t i = at - 200; i < at; ++i)
            before = std::max (before, std::abs (played[i]));
        for (size_t i = at; i < at + 200; ++i)
            after = std::max (after, std::abs (played[i]));
        EXPECT_GT (after, 2.0f * before) << "no new note at step " << k;
    }

    // The third bar's first note has just started: stopping the transport now releases it, and
    // nothing new starts (a held note would go on at the full sustain level).
    transport.playing = false;
    const auto afterStop = render (*sequenced, transport, 3 * 48000);
    float late = 0.0f;
    for (size_t i = 2 * 48000; i < afterStop.size(); ++i)
        late = std::max (late, std::abs (afterStop[i]));
    EXPECT_LT (late, 1.0e-4f);
    sequenced->releaseResources();
    reference->releaseResources();
}

// Keys sound as with the sequencer off while the transport stands, and transpose the line while it
// plays: the same output as the plain instance given the key's notes, or the transposed line.
TEST_F (HostedSequencer, KeysSoundWithTheTransportStoppedAndTransposeTheLineWhileItPlays)
{
    auto sequenced = sequencedInstance();
    ASSERT_NE (sequenced, nullptr);
    prepare (*sequenced);
    Transport referenceTransport;
    auto reference = create (rate, block);
    ASSERT_NE (reference, nullptr);
    reference->setPlayHead (&referenceTransport);
    reference->prepareToPlay (rate, block);
    settle();
    const int latency = sequenced->getLatencySamples();

    auto worstDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        float worst = 0.0f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));
        return worst;
    };
    auto peakOf = [] (const std::vector<float>& v)
    {
        float peak = 0.0f;
        for (float x : v)
            peak = std::max (peak, std::abs (x));
        return peak;
    };

    // Stopped: a key held for half a second, then let go.
    transport.playing = false;
    referenceTransport.playing = false;
    juce::MidiMessageSequence key;
    key.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 1000);
    key.addEvent (juce::MidiMessage::noteOff (1, 65), 25000);
    const auto stoppedKey = render (*sequenced, transport, 48000, key);
    const auto plainKey = render (*reference, referenceTransport, 48000, key);
    EXPECT_GT (peakOf (stoppedKey), 0.05f) << "the key sounds with the transport stopped";
    EXPECT_LE (worstDifference (stoppedKey, plainKey), 1.0e-6f) << "as it does with the sequencer off";
    const auto silentAfter = render (*sequenced, transport, 3 * 48000);
    EXPECT_LT (peakOf ({ silentAfter.begin() + 2 * 48000, silentAfter.end() }), 1.0e-4f) << "and its release ends it";
    render (*reference, referenceTransport, 3 * 48000); // both instances with the same past

    // Playing from beat 0 with F3 held from the first sample: the line five semitones up, the key
    // itself silent.
    transport.playing = true;
    transport.sample = 0;
    referenceTransport.playing = true;
    referenceTransport.sample = 0;
    const int length = 16 * sixteenth;
    juce::MidiMessageSequence held;
    held.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 0);
    const auto transposed = render (*sequenced, transport, length + latency, held);
    const auto lineUp = render (*reference, referenceTransport, length + latency, sameLineAsMidi (1, 48 + 5));
    EXPECT_GT (peakOf (lineUp), 0.05f);
    EXPECT_LE (worstDifference (transposed, lineUp), 1.0e-6f) << "the held key transposes the line and plays no note of its own";
    sequenced->releaseResources();
    reference->releaseResources();
}

TEST_F (HostedSequencer, TheSequencerAndItsPatternSurviveIntoANewInstance)
{
    auto sequenced = sequencedInstance();
    ASSERT_NE (sequenced, nullptr);
    const auto savedTree = instrumentTreeOf (*sequenced);
    ASSERT_NE (savedTree, nullptr);
    const auto* savedElement = savedTree->getChildByName ("SEQUENCER");
    ASSERT_NE (savedElement, nullptr);
    EXPECT_EQ (savedElement->getIntAttribute ("enabled"), 1);
    EXPECT_EQ (savedElement->getIntAttribute ("length"), 16);
    EXPECT_TRUE (savedElement->getStringAttribute ("steps").startsWith (steps)) << savedElement->getStringAttribute ("steps");

    juce::MemoryBlock state;
    sequenced->getStateInformation (state);
    auto restored = create (rate, block);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    settle();

    const auto restoredTree = instrumentTreeOf (*restored);
    ASSERT_NE (restoredTree, nullptr);
    const auto* restoredElement = restoredTree->getChildByName ("SEQUENCER");
    ASSERT_NE (restoredElement, nullptr);
    EXPECT_TRUE (restoredElement->isEquivalentTo (savedElement, false))
        << restoredElement->toString() << "\n" << savedElement->toString();

    // And it plays: the same bar from both instances.
    prepare (*sequenced);
    const auto first = render (*sequenced, transport, 16 * sixteenth);
    Transport second;
    restored->setPlayHead (&second);
    restored->prepareToPlay (rate, block);
    settle();
    const auto again = render (*restored, second, 16 * sixteenth);
    EXPECT_GT (*std::max_element (again.begin(), again.end()), 0.05f);
    EXPECT_EQ (first, again);
    sequenced->releaseResources();
    restored->releaseResources();
}
