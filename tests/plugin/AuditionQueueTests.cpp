/*
 * Checks the queue that carries on-screen keyboard notes to the audio processing. The first two
 * tests push messages and empty the queue through drained(), comparing what comes out with what
 * push() accepted. The last one goes through a whole processor, where processBlock() takes the
 * queued note along with the host's MIDI.
 */
#include "plugin/AuditionQueue.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<juce::MidiMessage> drained (AuditionQueue& queue)
{
    std::vector<juce::MidiMessage> messages;
    // The callback gets raw bytes; MidiMessage copies them, so the collected messages stay valid
    // after drain() returns.
    queue.drain ([&messages] (const juce::uint8* data, int numBytes) { messages.emplace_back (data, numBytes, 0.0); });
    return messages;
}
} // namespace

TEST (AuditionQueue, DeliversNotesOnceInTheOrderPlayed)
{
    AuditionQueue queue;
    EXPECT_TRUE (queue.push (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)));
    EXPECT_TRUE (queue.push (juce::MidiMessage::noteOff (1, 48)));
    EXPECT_TRUE (queue.push (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127)));

    const auto messages = drained (queue);
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getNoteNumber(), 48);
    EXPECT_EQ (messages[0].getVelocity(), 100);
    EXPECT_TRUE (messages[1].isNoteOff());
    EXPECT_EQ (messages[2].getChannel(), 2);
    EXPECT_TRUE (drained (queue).empty()) << "each message once";
}

TEST (AuditionQueue, AFullQueueDropsNotesInsteadOfWaiting)
{
    AuditionQueue queue;
    int accepted = 0;
    // Ten pushes more than the capacity force refusals; i % 128 keeps the note numbers within
    // MIDI's 0 to 127.
    for (int i = 0; i < AuditionQueue::capacity + 10; ++i)
        accepted += queue.push (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 90)) ? 1 : 0;

    EXPECT_LT (accepted, AuditionQueue::capacity + 10);
    // Exactly the accepted notes come out, so a refused push leaves nothing behind. This drain
    // also makes the room the last push below relies on.
    EXPECT_EQ ((int) drained (queue).size(), accepted);

    // Longer messages are not notes of the keyboard: refused.
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x00, 0x06, 0x01, 0xf7 };
    EXPECT_FALSE (queue.push (juce::MidiMessage (sysex, (int) sizeof (sysex))));
    EXPECT_TRUE (queue.push (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90))) << "room again after draining";
}

TEST (AuditionQueue, NotesJoinTheBlocksOwnMidi)
{
    BrelvanixProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.apvts.getParameter ("voiceMode")->setValueNotifyingHost (1.0f); // Poly

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi); // the voice mode takes effect

    // Queued without a sample position, unlike the device's note at sample 100; both must sound
    // after the same block.
    processor.auditionNotes.push (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100));
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 100);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getVoiceManager().countSounding(), 2) << "the keyboard's note and the device's";
}
