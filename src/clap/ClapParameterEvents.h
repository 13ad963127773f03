#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Parameter news for the host (a value, or the begin or end of a gesture), queued where it
// happens and sent as CLAP output events by the next process or flush. One thread writes, one reads;
// the room is fixed, so neither side allocates or waits. News that finds the queue full is dropped
// (the host still hears the value with the next change).
struct ClapParameterNews
{
    enum Kind : uint8_t
    {
        value,
        gestureBegin,
        gestureEnd
    };
    Kind kind = value;
    uint32_t index = 0;
    double plainValue = 0.0;
};

template <size_t capacity>
class ClapParameterNewsQueue
{
public:
    bool push (const ClapParameterNews& news) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 == 0)
            return false;
        items[(size_t) scope.startIndex1] = news;
        return true;
    }

    template <typename Receiver>
    void drain (Receiver&& receiver) noexcept
    {
        const auto ready = fifo.getNumReady();
        const auto scope = fifo.read (ready);
        for (int i = 0; i < scope.blockSize1; ++i)
            receiver (items[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            receiver (items[(size_t) (scope.startIndex2 + i)]);
    }

    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

private:
    juce::AbstractFifo fifo { (int) capacity };
    std::array<ClapParameterNews, capacity> items {};
};
