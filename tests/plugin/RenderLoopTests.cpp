// The render loop with the voice engine: sample-accurate MIDI, pedal, controllers and mode changes.
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Every test starts from a fresh processor prepared at 48 kHz for 512-sample blocks. The helpers
// feed MIDI through processBlock, and the checks then read both the rendered buffer and the voice
// engine's own state.
struct Loop : ::testing::Test
{
    BrelvanixProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };

    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    void set (const char* id, float plainValue)
    {
        // setValueNotifyingHost takes a normalised 0 to 1 value, so the plain value has to go
        // through the parameter's own range first.
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void run (juce::MidiBuffer& midi, int numSamples = 512)
    {
        // The last argument reuses the allocation and nothing is cleared, so old samples go into
        // processBlock and the processor has to overwrite them.
        buffer.setSize (2, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
    }

    void run (std::initializer_list<std::pair<juce::MidiMessage, int>> events, int numSamples = 512)
    {
        juce::MidiBuffer midi;
        // Positions are sample offsets within the block. Events at the same offset keep the order
        // of the list, which tests that put several events at 0 rely on.
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);
        run (midi, numSamples);
    }

    void silence (int numSamples = 512) { run ({}, numSamples); }

    const Voice& voice (int i) const { return processor.getVoiceManager().voices[(size_t) i]; }
    // A voice in its release still counts as sounding; it stops counting when the envelope reaches
    // Idle.
    bool sounding (int i) const { return voice (i).ampEnv.stage != EnvelopeStage::Idle; }
    bool releasing (int i) const { return voice (i).ampEnv.stage == EnvelopeStage::Release; }

    // Reads the left channel over the half-open range from..to, so neighbouring ranges such as
    // 0..162 and 162..166 share no sample.
    float peak (int from, int to) const
    {
        float m = 0.0f;
        for (int i = from; i < to; ++i)
            m = std::max (m, std::abs (buffer.getSample (0, i)));
        return m;
    }

    static juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    static juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
    static juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
};
} // namespace

TEST_F (Loop, WithNoVoicesTheBlockIsExactSilence)
{
    buffer.setSize (2, 512);
    // Filling the buffer with 0.7 first makes the test fail if the processor leaves its input in
    // place or adds to it.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.7f, 512);
    juce::MidiBuffer none;
    processor.processBlock (buffer, none);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f);
}

TEST_F (Loop, NoteStartsExactlyAtItsSamplePositionOnBothChannels)
{
    // The output limiter delays everything by its look-ahead, which the host compensates.
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 62);
    // With the note at 100 and a delay of 62, samples 0 to 161 must be exactly zero and the sound
    // must show within 162 to 165.
    run ({ { on (69), 100 } }, 256);
    EXPECT_EQ (peak (0, 100 + latency), 0.0f);
    // The oscillator's first value is its prepared start (0 for voice 0), so look at a few samples.
    EXPECT_GT (peak (100 + latency, 104 + latency), 0.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
    EXPECT_EQ (processor.activeVoiceCount.load(), 1);
}

TEST_F (Loop, EmptyBlocksAndEventsBeyondTheEndAreStillHandled)
{
    // A block of zero samples has no room for audio, yet its note-on must still reach the engine
    // and the voice count.
    run ({ { on (60), 0 } }, 0);
    EXPECT_TRUE (sounding (0));
    EXPECT_EQ (processor.activeVoiceCount.load(), 1);

    // Offset 700 lies past the 64 samples of this block; the note-off must take effect now, not be
    // dropped or kept for later.
    run ({ { off (60), 700 } }, 64);
    EXPECT_TRUE (releasing (0));

    run ({ { cc (120, 0), 3 } }, 0);
    EXPECT_FALSE (sounding (0));
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
}

TEST_F (Loop, SustainPedalHoldsReleasedKeysButNotHeldOnes)
{
    set (ParamIDs::voiceMode, 1.0f);
    // One short block lets the engine take up the new mode before the notes arrive, as a mode
    // change silences the voices.
    silence (16);
    run ({ { cc (64, 127), 0 }, { on (60), 1 }, { on (64), 2 }, { off (60), 3 } }, 64);
    EXPECT_TRUE (sounding (0));
    EXPECT_FALSE (releasing (0)) << "released key keeps sounding while the pedal is down";

    run ({ { cc (64, 0), 0 } }, 64);
    EXPECT_TRUE (releasing (0)) << "lifting the pedal releases the key that was let go";
    EXPECT_TRUE (sounding (1));
    EXPECT_FALSE (releasing (1)) << "a key still held keeps sounding";
    // The pedal's mark on the key must go with the lift, or the engine would still treat key 60 as
    // held by the pedal.
    EXPECT_FALSE (processor.getVoiceManager().sustained[60]);
}

TEST_F (Loop, ControllersEndNotesGentlyOrAtOnce)
{
    set (ParamIDs::voiceMode, 1.0f);
    silence (16);
    run ({ { on (60), 0 }, { on (64), 0 } }, 64);
    run ({ { cc (123, 0), 0 } }, 64);
    EXPECT_TRUE (releasing (0));
    EXPECT_TRUE (releasing (1));
    EXPECT_GT (peak (0, 64), 0.0f) << "all notes off lets the notes ring out";

    const int latency = processor.getLatencySamples();
    // The limiter still holds 62 samples rendered before the message. The block is longer by that
    // amount, so 64 samples remain to be checked once the old sound has drained.
    run ({ { cc (120, 0), 0 } }, 64 + latency);
    EXPECT_EQ (peak (latency, 64 + latency), 0.0f) << "all sound off silences at once";
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
}

TEST_F (Loop, ChangingTheVoiceModeSilencesEverythingWithoutRestarting)
{
    run ({ { on (60), 0 } });
    ASSERT_TRUE (sounding (0));
    set (ParamIDs::voiceMode, 1.0f);
    // The mode is taken up while a block renders. Key 60 is still down here, so silence also shows
    // that the held key does not start again.
    silence();
    EXPECT_EQ (peak (processor.getLatencySamples(), 512), 0.0f);
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_EQ (processor.getVoiceManager().voiceModeIndex, 1);
}

TEST_F (Loop, PolyModeSumsTheVoices)
{
    set (ParamIDs::voiceMode, 1.0f);
    silence (16);
    run ({ { on (48), 0 }, { on (55), 0 }, { on (60), 0 } });
    EXPECT_EQ (processor.activeVoiceCount.load(), 3);
    EXPECT_GT (peak (0, 512), 0.0f);
}

TEST_F (Loop, SecondPrepareForgetsNotesButKeepsModes)
{
    set (ParamIDs::voiceMode, 1.0f);
    set (ParamIDs::glideMode, 3.0f);
    run ({ { on (60), 0 }, { cc (64, 127), 0 } });
    // The new rate and block size clear voices and held keys, while the chosen modes and the pedal
    // position must outlive the call.
    processor.prepareToPlay (96000.0, 128);
    EXPECT_FALSE (sounding (0));
    EXPECT_FALSE (processor.getVoiceManager().keyDown[60]);
    EXPECT_EQ (processor.getVoiceManager().voiceModeIndex, 1);
    EXPECT_EQ (processor.getVoiceManager().glideModeIndex, 3);
    EXPECT_TRUE (processor.getVoiceManager().sustainPedal);
}

TEST_F (Loop, NonFiniteSoundNeverReachesTheOutputAndResetsTheEngine)
{
    // Distortion and delay are switched on because they come after the voices and could hold on to
    // a bad sample.
    set (ParamIDs::distMode, 1.0f);
    set (ParamIDs::delayMix, 0.5f);
    run ({ { on (48), 0 } });
    ASSERT_TRUE (sounding (0));

    // Poison the sounding voice's filter, as a numerical blow-up anywhere upstream would.
    auto& engine = const_cast<VoiceManager&> (processor.getVoiceManager());
    // Filter state feeds back into itself, so a NaN placed here would stay for good unless the
    // engine is reset.
    engine.voices[0].filter.ladder.z1 = std::numeric_limits<float>::quiet_NaN();
    for (int block = 0; block < 4; ++block)
    {
        silence();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << " sample " << i;
    }
    EXPECT_FALSE (sounding (0)) << "the voices were reset";
    EXPECT_FALSE (processor.getVoiceManager().keyDown[48]);

    // Afterwards the instrument plays normally, with no echo of the old note: the delay would
    // bring it back after 0.375 s, so listen for a whole second.
    for (int block = 0; block < 94; ++block)
    {
        // 94 blocks of 512 samples are 48128 samples, just over one second at 48 kHz.
        silence();
        ASSERT_EQ (peak (0, 512), 0.0f) << "delay and distortion start from silence, block " << block;
    }
    run ({ { on (48), 0 } });
    silence();
    EXPECT_GT (peak (0, 512), 0.01f);
}

TEST_F (Loop, LiftingThePedalInMonoReleasesWithoutSlidingToAnOlderKey)
{
    // Both keys are let go while the pedal is down, 64 before 60, so neither is physically held
    // when the pedal lifts.
    run ({ { cc (64, 127), 0 }, { on (64), 0 }, { off (64), 10 }, { on (60), 20 }, { off (60), 30 } }, 64);
    ASSERT_EQ (voice (0).targetNote, 60);
    run ({ { cc (64, 0), 0 } }, 64);
    EXPECT_TRUE (releasing (0));
    EXPECT_EQ (voice (0).targetNote, 60) << "the tail stays on the note that was sounding";
    EXPECT_TRUE (processor.getVoiceManager().noteStack.empty());
}

TEST_F (Loop, LiftingThePedalReturnsToAKeyThatIsStillHeld)
{
    // Key 64 stays down throughout and 60 is held by the pedal alone. Lifting it drops 60, and the
    // voice goes back to 64 without entering its release.
    run ({ { on (64), 0 }, { cc (64, 127), 1 }, { on (60), 2 }, { off (60), 3 } }, 64);
    run ({ { cc (64, 0), 0 } }, 64);
    EXPECT_FALSE (releasing (0));
    EXPECT_EQ (voice (0).targetNote, 64);
}
