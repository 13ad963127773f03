// The pattern bank as a DAW meets it: slots switched by the DAW's notes exactly at the chosen
// boundary, keys that transpose beside the selecting keys, and a chain that follows the
// transport across a loop and a jump; all from a project's state block, compared with the same
// notes played as MIDI by an instance whose sequencer is off.
#include "host/HostedInstrumentTree.h"
#include "host/Vst3Module.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr int sixteenth = 6000; // at 120 bpm
constexpr int beat = 4 * sixteenth;
constexpr const char* sixteenC = "C C C C C C C C C C C C C C C C";

// A transport at 120 bpm whose position may jump: from `jumpAt` on it reads `jumpTo` beats there.
struct Transport : juce::AudioPlayHead
{
    juce::int64 sample = 0;
    juce::int64 jumpAt = std::numeric_limits<juce::int64>::max();
    double jumpTo = 0.0;

    double beatAt (juce::int64 s) const
    {
        return s < jumpAt ? (double) s / beat : jumpTo + (double) (s - jumpAt) / beat;
    }
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        info.setTimeInSamples (sample);
        info.setPpqPosition (beatAt (sample));
        return info;
    }
};


void addPattern (juce::XmlElement& e, const char* steps, int root)
{
    e.setAttribute ("steps", steps);
    e.setAttribute ("length", 16);
    e.setAttribute ("rate", 1);
    e.setAttribute ("swing", 0.5);
    e.setAttribute ("gate", 0.5);
    e.setAttribute ("root", root);
}

// Renders from the transport's position in blocks of `block`, the MIDI given by sample.
std::vector<float> render (juce::AudioPluginInstance& plugin, Transport& transport, int samples, int block,
                           const juce::MidiMessageSequence& midi = {})
{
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
            const auto at = (juce::int64) e->message.getTimeStamp() - transport.sample;
            if (at >= 0 && at < n)
                events.addEvent (e->message, (int) at);
        }
        plugin.processBlock (buffer, events);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        transport.sample += n;
    }
    return left;
}

struct HostedBank : HostedBrelvanix
{
    // An instance whose project holds the sequencer (A1: note 48 on every sixteenth) and a bank
    // with A2 (note 55 on every sixteenth), set up as `bank` says.
    std::unique_ptr<juce::AudioPluginInstance> bankedInstance (int block, const std::function<void (juce::XmlElement&)>& bank)
    {
        auto instance = create (rate, block);
        if (instance == nullptr)
            return instance;
        auto tree = instrumentTreeOf (*instance);
        EXPECT_NE (tree, nullptr);
        if (tree == nullptr)
            return {};
        auto* sequencer = tree->createNewChildElement ("SEQUENCER");
        sequencer->setAttribute ("enabled", 1);
        addPattern (*sequencer, sixteenC, 48);
        auto* element = tree->createNewChildElement ("PATTERNBANK");
        addPattern (*element->createNewChildElement ("SLOT"), sixteenC, 48);
        element->getChildElement (0)->setAttribute ("name", "A1");
        auto* a2 = element->createNewChildElement ("SLOT");
        a2->setAttribute ("name", "A2");
        addPattern (*a2, sixteenC, 55);
        bank (*element);
        setInstrumentTree (*instance, *tree);
        settle();
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> reference (int block)
    {
        auto instance = create (rate, block);
        return instance;
    }

    void prepare (juce::AudioPluginInstance& instance, Transport& transport, int block)
    {
        instance.setPlayHead (&transport);
        instance.prepareToPlay (rate, block);
        settle();
    }

    // The notes of a line of sixteenths on the samples given, each held for half its step, at the
    // sequencer's plain velocity; the pitch from the step's sample.
    static juce::MidiMessageSequence sixteenths (const std::vector<juce::int64>& starts, const std::function<int (juce::int64)>& noteAt)
    {
        juce::MidiMessageSequence midi;
        for (const auto s : starts)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, noteAt (s), (juce::uint8) 95), (double) s);
            midi.addEvent (juce::MidiMessage::noteOff (1, noteAt (s)), (double) (s + sixteenth / 2));
        }
        midi.sort();
        midi.updateMatchedPairs();
        return midi;
    }

    static float worstDifference (const std::vector<float>& a, const std::vector<float>& b, float& loudest)
    {
        float worst = 0.0f;
        loudest = 0.0f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        {
            worst = std::max (worst, std::abs (a[i] - b[i]));
            loudest = std::max (loudest, std::abs (b[i]));
        }
        return worst;
    }
};
} // namespace

TEST_F (HostedBank, ANoteQueuesASlotThatTakesOverExactlyAtTheBoundaryAtTwoBlockSizesBesideTransposition)
{
    // D3 held from the start transposes everything two up; A2's selecting key (C#-1, note 13)
    // goes down a little after beat 1.3 and is let go soon after.
    const juce::int64 keyAt = (juce::int64) (1.3 * beat) + 17;
    const struct
    {
        const char* boundary;
        juce::int64 switchAt;
    } cases[] = {
        { "step", 6 * sixteenth },
        { "beat", 2 * beat },
        { "bar", 4 * beat },
        { "patternEnd", 4 * beat },
    };
    const int length = 6 * beat;
    for (const int block : { 512, 100 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.boundary) + ", blocks of " + juce::String (block));
            auto banked = bankedInstance (block, [&] (juce::XmlElement& bank) {
                bank.setAttribute ("boundary", c.boundary);
                bank.setAttribute ("selectByNote", 1);
            });
            ASSERT_NE (banked, nullptr);
            Transport transport;
            prepare (*banked, transport, block);
            const int latency = banked->getLatencySamples();

            juce::MidiMessageSequence keys;
            keys.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0.0);
            keys.addEvent (juce::MidiMessage::noteOn (1, 13, (juce::uint8) 100), (double) keyAt);
            keys.addEvent (juce::MidiMessage::noteOff (1, 13), (double) (keyAt + 700));
            const auto played = render (*banked, transport, length + latency, block, keys);

            std::vector<juce::int64> starts;
            for (juce::int64 s = 0; s < length; s += sixteenth)
                starts.push_back (s);
            auto plain = reference (block);
            ASSERT_NE (plain, nullptr);
            Transport referenceTransport;
            prepare (*plain, referenceTransport, block);
            const auto expected = render (*plain, referenceTransport, length + latency, block,
                                          sixteenths (starts, [&] (juce::int64 s) { return (s < c.switchAt ? 48 : 55) + 2; }));

            float loudest = 0.0f;
            EXPECT_LE (worstDifference (played, expected, loudest), 1.0e-6f)
                << "the switch is off its boundary, or a selecting key sounded or transposed";
            EXPECT_GT (loudest, 0.05f);
            banked->releaseResources();
            plain->releaseResources();
        }
}

TEST_F (HostedBank, AChainFollowsTheTransportAcrossALoopAndAJumpIntoItsMiddle)
{
    // A1 twice, then A2: twelve beats that loop. The transport plays 14 beats (across the
    // chain's end), then jumps back to beat 5 (into A1's second pass) and plays 10 more.
    const int played14 = 14 * beat;
    const auto pitchAtBeat = [] (double b) {
        const double within = b - 12.0 * std::floor (b / 12.0 + 1.0e-9);
        return within < 8.0 - 1.0e-9 ? 48 : 55;
    };
    for (const int block : { 480, 320 })
    {
        SCOPED_TRACE (block);
        auto banked = bankedInstance (block, [] (juce::XmlElement& bank) {
            bank.setAttribute ("chainOn", 1);
            bank.setAttribute ("chain", "A1x2,A2");
        });
        ASSERT_NE (banked, nullptr);
        Transport transport;
        transport.jumpAt = played14;
        transport.jumpTo = 5.0;
        prepare (*banked, transport, block);
        const int latency = banked->getLatencySamples();
        const int length = played14 + 10 * beat;
        const auto played = render (*banked, transport, length + latency, block);

        std::vector<juce::int64> starts;
        for (juce::int64 s = 0; s < length; s += sixteenth)
            starts.push_back (s);
        auto plain = reference (block);
        ASSERT_NE (plain, nullptr);
        Transport referenceTransport;
        prepare (*plain, referenceTransport, block);
        const auto expected = render (*plain, referenceTransport, length + latency, block,
                                      sixteenths (starts, [&] (juce::int64 s) { return pitchAtBeat (transport.beatAt (s)); }));

        float loudest = 0.0f;
        EXPECT_LE (worstDifference (played, expected, loudest), 1.0e-6f) << "a slot or a step is off the chain's place";
        EXPECT_GT (loudest, 0.05f);
        banked->releaseResources();
        plain->releaseResources();
    }
}

TEST_F (HostedBank, AFullBankSurvivesIntoANewInstanceAndAMalformedOneHarmsNothingElse)
{
    auto banked = bankedInstance (512, [] (juce::XmlElement& bank) {
        bank.setAttribute ("current", "A1");
        bank.setAttribute ("boundary", "beat");
        bank.setAttribute ("chain", "A2x3,A1");
        for (int slot = 2; slot < 16; ++slot)
        {
            auto* child = bank.createNewChildElement ("SLOT");
            child->setAttribute ("name", juce::String::charToString ((juce::juce_wchar) ('A' + slot / 8)) + juce::String (1 + slot % 8));
            child->setAttribute ("label", "Part " + juce::String (slot));
            addPattern (*child, "C . C+ Da _ Gs F", 36 + slot);
        }
    });
    ASSERT_NE (banked, nullptr);
    const auto saved = instrumentTreeOf (*banked);
    ASSERT_NE (saved, nullptr);
    const auto* element = saved->getChildByName ("PATTERNBANK");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumChildElements(), 16);
    EXPECT_EQ (element->getStringAttribute ("chain"), "A2x3,A1");

    auto restored = create (rate, 512);
    ASSERT_NE (restored, nullptr);
    setInstrumentTree (*restored, *saved);
    settle();
    const auto again = instrumentTreeOf (*restored);
    ASSERT_NE (again, nullptr);
    ASSERT_NE (again->getChildByName ("PATTERNBANK"), nullptr);
    EXPECT_TRUE (again->getChildByName ("PATTERNBANK")->isEquivalentTo (element, false));

    // A bank element with hostile slots beside a parameter and the sequencer: the slots are
    // refused alone; the parameter, the sequencer and the other slots are taken.
    auto hostile = std::make_unique<juce::XmlElement> (*saved);
    auto* bank = hostile->getChildByName ("PATTERNBANK");
    bank->getChildElement (3)->setAttribute ("name", "Z9");
    bank->getChildElement (4)->setAttribute ("steps", juce::String::repeatedString ("C ", 500));
    bank->createNewChildElement ("SLOT")->setAttribute ("name", "B8"); // B8 a second time
    auto* cutoff = hostile->getChildByAttribute ("id", "cutoff");
    ASSERT_NE (cutoff, nullptr);
    cutoff->setAttribute ("value", 1234.0);
    auto target = create (rate, 512);
    ASSERT_NE (target, nullptr);
    setInstrumentTree (*target, *hostile);
    settle();
    const auto taken = instrumentTreeOf (*target);
    ASSERT_NE (taken, nullptr);
    EXPECT_NEAR (taken->getChildByAttribute ("id", "cutoff")->getDoubleAttribute ("value"), 1234.0, 0.01);
    EXPECT_EQ (taken->getChildByName ("SEQUENCER")->getIntAttribute ("enabled"), 1);
    const auto* takenBank = taken->getChildByName ("PATTERNBANK");
    ASSERT_NE (takenBank, nullptr);
    EXPECT_EQ (takenBank->getStringAttribute ("chain"), "A2x3,A1");
    EXPECT_NE (takenBank->getChildByAttribute ("name", "A7"), nullptr) << "the other slots are taken";
}
