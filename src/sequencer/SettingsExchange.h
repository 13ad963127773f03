#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Hands a value from one writer thread (the editor, a state restore) to one reader thread (the
// audio thread) without a lock: three slots, the writer fills the free one and swaps it with the
// "latest" slot; the reader swaps the latest into its own slot when it is new. Neither side ever
// waits, and the reader always sees a whole value.
template <typename T>
class SettingsExchange
{
public:
    explicit SettingsExchange (const T& initial = T {})
    {
        slots.fill (initial);
    }

    // Writer side: publish a new value.
    void publish (const T& value) noexcept
    {
        slots[static_cast<size_t> (writeSlot)] = value;
        const uint32_t previous = latest.exchange (static_cast<uint32_t> (writeSlot) | freshFlag, std::memory_order_acq_rel);
        writeSlot = static_cast<int> (previous & slotMask);
    }

    // Reader side: the newest value published, or the one it had.
    const T& read() noexcept
    {
        if ((latest.load (std::memory_order_relaxed) & freshFlag) != 0)
        {
            const uint32_t previous = latest.exchange (static_cast<uint32_t> (readSlot), std::memory_order_acq_rel);
            readSlot = static_cast<int> (previous & slotMask);
        }
        return slots[static_cast<size_t> (readSlot)];
    }

private:
    static constexpr uint32_t freshFlag = 4u;
    static constexpr uint32_t slotMask = 3u;

    std::array<T, 3> slots {};
    std::atomic<uint32_t> latest { 1u };
    int writeSlot = 2; // the writer's own
    int readSlot = 0;  // the reader's own
};
