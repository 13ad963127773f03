/*
 * Runs the whole processor as a host would and checks what it publishes afterwards: tempo, voice
 * parameters, note state and its answers to host queries. Most tests share a fixture prepared at
 * 48 kHz with 512-sample blocks. They set a play head, a parameter or MIDI, render a block, then
 * read the state back, because the new input only takes effect while a block renders. A play head
 * here is a local object that the processor only points to, so the tests detach it before they
 * end.
 */
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Reports whatever the test last stored. An empty bpm or ppq stays unset in the PositionInfo,
// which is how a host that does not know the value looks.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    juce::Optional<double> ppq;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

struct Prepared : ::testing::Test
{
    BrelvanixProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };

    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    void run (juce::MidiBuffer& midi, int numSamples = 512)
    {
        // The last argument reuses the storage already there, and nothing is cleared, so
        // processBlock may be handed the previous block's audio.
        buffer.setSize (2, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
    }

    void send (const juce::MidiMessage& message, int position = 0, int numSamples = 512)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, position);
        run (midi, numSamples);
    }
};
} // namespace

// The message thread (the editor, Export MIDI) reads the tempo while the audio thread renders: it
// only ever sees a block's finished tempo, never a value a block starts from.
TEST_F (Prepared, TheTempoIsPublishedWholeWhileBlocksRender)
{
    FixedPlayHead head;
    head.bpm = 137.0;
    processor.setPlayHead (&head);
    juce::MidiBuffer none;
    // One block before the thread starts publishes 137, so the reader cannot count the initial
    // tempo as a wrong value.
    run (none, 16);
    ASSERT_DOUBLE_EQ (processor.getTempoBpm(), 137.0);

    std::atomic<bool> rendering { true };
    std::thread audio ([this, &rendering]
    {
        juce::AudioBuffer<float> block (2, 8);
        juce::MidiBuffer midi;
        for (int i = 0; i < 200000 && rendering; ++i)
            processor.processBlock (block, midi);
        rendering = false;
    });
    long reads = 0, others = 0;
    while (rendering)
    {
        ++reads;
        if (processor.getTempoBpm() != 137.0)
            ++others;
    }
    // The thread uses both the processor and the play head, so it must end before the head is
    // detached.
    audio.join();
    processor.setPlayHead (nullptr);
    EXPECT_GT (reads, 0);
    EXPECT_EQ (others, 0) << "of " << reads << " reads";
}

TEST_F (Prepared, ClampsTheHostTempo)
{
    FixedPlayHead head;
    processor.setPlayHead (&head);
    // Finite tempos are clamped to 20 to 400, but NaN and infinity count as no tempo at all:
    // infinity gives 120, not 400. The missing tempo follows 133 on the same processor, which
    // shows that the last tempo is not held.
    const struct { juce::Optional<double> bpm; double expected; } cases[] = {
        { 999.0, 400.0 }, { 5.0, 20.0 }, { 133.0, 133.0 }, { juce::nullopt, 120.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 }, { std::numeric_limits<double>::infinity(), 120.0 },
    };
    for (const auto& c : cases)
    {
        head.bpm = c.bpm;
        juce::MidiBuffer none;
        run (none, 16);
        EXPECT_DOUBLE_EQ (processor.getTempoBpm(), c.expected);
    }
    processor.setPlayHead (nullptr);
    juce::MidiBuffer none;
    run (none, 16);
    EXPECT_DOUBLE_EQ (processor.getTempoBpm(), 120.0);
}

TEST_F (Prepared, NonFiniteHostPositionsAreIgnored)
{
    FixedPlayHead head;
    head.bpm = std::numeric_limits<double>::quiet_NaN();
    head.ppq = std::numeric_limits<double>::quiet_NaN();
    head.playing = true;
    processor.setPlayHead (&head);
    auto* sync = processor.apvts.getParameter (ParamIDs::lfoSync);
    sync->setValueNotifyingHost (1.0f);
    // Several blocks, because a NaN that got into a running phase or filter would stay there and
    // show later.
    for (int block = 0; block < 4; ++block)
        send (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    EXPECT_TRUE (std::isfinite (processor.lfoDisplayValue.load()));
    EXPECT_TRUE (std::isfinite (processor.getVoiceParams().filterResonance));
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f) << "still playing";
    processor.setPlayHead (nullptr);
}

TEST_F (Prepared, CutoffAndResonanceGlideOverExactlyTwentyMilliseconds)
{
    auto* resonance = processor.apvts.getParameter (ParamIDs::resonance);
    resonance->setValueNotifyingHost (0.0f);
    juce::MidiBuffer none;
    // 0.020 s at 48000 Hz is 960 samples. One block of 959 must leave the glide a single step
    // short, although it is longer than the 512 samples prepared for.
    run (none, 959);
    EXPECT_GT (processor.getVoiceParams().filterResonance, 0.0f) << "960 steps at 48 kHz, not 959";
    run (none, 1);
    // The comparison is exact: the last step must land on the target, not merely come close.
    EXPECT_EQ (processor.getVoiceParams().filterResonance, 0.0f);
}

TEST_F (Prepared, MalformedNoteNumbersAreIgnored)
{
    // With the pedal down, a release that slipped through could also leave a mark in sustained,
    // not just in keyDown.
    send (juce::MidiMessage::controllerEvent (1, 64, 127));
    juce::MidiBuffer midi;
    for (int note : { 128, 200, 255 })
    {
        // The raw constructor keeps the byte as given, where MidiMessage::noteOn would mask it to
        // seven bits. Masking in the processor would turn 200 into note 72, so the loop below
        // looks at all 128 keys.
        midi.addEvent (juce::MidiMessage (0x90, note, 100), 0);
        midi.addEvent (juce::MidiMessage (0x80, note, 0), 1);
    }
    run (midi);
    const auto& engine = processor.getVoiceManager();
    for (int n = 0; n < 128; ++n)
        ASSERT_FALSE (engine.keyDown[(size_t) n] || engine.sustained[(size_t) n]) << n;
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
}

TEST_F (Prepared, ReadsPitchBendFromBothDataBytes)
{
    // The position is (msb * 128 + lsb - 8192) / 8192. For 0x60 and 0x00 that is (12288 - 8192) /
    // 8192 = 0.5. The top value 16383 stops just short of 1, while 0 reaches -1 exactly.
    const struct { int lsb, msb; float position; } cases[] = {
        { 0x00, 0x40, 0.0f }, { 0x7F, 0x7F, 8191.0f / 8192.0f }, { 0x00, 0x00, -1.0f }, { 0x00, 0x60, 0.5f },
    };
    for (const auto& c : cases)
    {
        send (juce::MidiMessage (0xE3, c.lsb, c.msb), 10);
        EXPECT_FLOAT_EQ (processor.getVoiceParams().bendPosition, c.position);
        // The default bend range is 2 semitones.
        EXPECT_FLOAT_EQ (processor.getVoiceParams().bendSemitones, 2.0f * c.position);
    }
}

TEST_F (Prepared, WheelAndBendReturnToRestOnPrepare)
{
    send (juce::MidiMessage::controllerEvent (2, 1, 127));
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelPosition, 1.0f);
    EXPECT_FLOAT_EQ (processor.getVoiceParams().wheelOctaves, 0.5f * 1.0f * 4.0f);
    send (juce::MidiMessage::pitchWheel (1, 16383));

    processor.prepareToPlay (44100.0, 256);
    juce::MidiBuffer none;
    // The voice parameters are read after a block has run. Its 64 samples last about 1.5 ms, so
    // the exact zeros below also rule out a slow glide back to rest.
    run (none, 64);
    EXPECT_EQ (processor.getVoiceParams().wheelPosition, 0.0f);
    EXPECT_EQ (processor.getVoiceParams().wheelOctaves, 0.0f);
    EXPECT_EQ (processor.getVoiceParams().bendSemitones, 0.0f);
}

// Uses a processor that was never prepared, so these answers cannot depend on prepareToPlay. The
// expected tail is 0.025 * 9.21 / 4.6 + 0.25, about 0.3 s.
TEST (Processor, AnswersTheHostsQuestions)
{
    BrelvanixProcessor processor;
    EXPECT_EQ (processor.getName(), "Brelvanix");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    // The default sound's release (25 ms, ending the note at −80 dB after twice that) and no echo,
    // with the tail's safety margin (TailLengthTests covers the rest).
    EXPECT_NEAR (processor.getTailLengthSeconds(), 0.025 * std::log (1.0e4) / 4.6 + 0.25, 1.0e-6);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Choosing a program that does not exist and renaming the only one are both accepted without
    // effect.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // getChannelSet returns a reference, so each assignment below changes the main output of this
    // copy and leaves the rest of the layout as it was.
    auto layout = processor.getBusesLayout();
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));
}
