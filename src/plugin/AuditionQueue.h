#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Notes played on the Standalone's on-screen keyboard, on their way from the message thread to the
// audio thread, where they join the block's MIDI at its start and take the same path as a device's
// notes. One writer (the message thread) and one reader (the audio thread); neither locks nor
// allocates. When the queue is full, a note is dropped rather than waited for.
class AuditionQueue
{
public:
    static constexpr int capacity = 256;

    // Message thread. False when the queue was full or the message is longer than three bytes.
    bool push (const juce::MidiMessage& message) noexcept
    {
        if (message.getRawDataSize() > 3)
            return false;

        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 != 1)
            return false;

        auto& event = events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        event = {};
        const auto* data = message.getRawData();
        for (int i = 0; i < message.getRawDataSize(); ++i)
            event.bytes[(size_t) i] = data[i];
        event.size = message.getRawDataSize();
        return true;
    }

    // Audio thread: hands every waiting message's bytes and size to handle, oldest first.
    template <typename Handler>
    void drain (Handler&& handle) noexcept
    {
        const auto ready = fifo.getNumReady();
        if (ready == 0)
            return;

        const auto scope = fifo.read (ready);
        const auto deliver = [&] (int start, int count)
        {
            for (int i = start; i < start + count; ++i)
            {
                const auto& e = events[(size_t) i];
                handle (static_cast<const juce::uint8*> (e.bytes.data()), e.size);
            }
        };
        deliver (scope.startIndex1, scope.blockSize1);
        deliver (scope.startIndex2, scope.blockSize2);
    }

private:
    struct Event
    {
        std::array<juce::uint8, 3> bytes {};
        int size = 0;
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events {};
};
