#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The values a host sets on its audio thread (parameter events, a flush while it processes), on
// their way to the parameters' listeners (the editor's controls, the value-tree state), which hear
// of them on the main thread: JUCE calls those listeners under the parameter's listener lock, which
// the audio thread must never wait for.
//
// One slot per parameter, made before the audio thread runs: the audio thread posts into it
// without a lock or an allocation, and the main thread takes each parameter's newest value, so a
// flood of automation costs the listeners one call per parameter and turn, and each parameter's
// values reach them in the order the host sent them (the last one last).
class ClapHostValues
{
public:
    explicit ClapHostValues (size_t count = 0) : slots (std::make_unique<Slot[]> (count)), size (count) {}

    size_t count() const noexcept { return size; }

    // ---- audio thread (or whichever thread the host flushes on; one at a time)
    void post (size_t index, float normalised) noexcept
    {
        auto& slot = slots[index];
        slot.normalised.store (normalised, std::memory_order_relaxed);
        slot.posted.store (slot.posted.load (std::memory_order_relaxed) + 1, std::memory_order_release);
        anyPosted.store (true, std::memory_order_release);
    }

    // ---- main thread
    bool hasNews() const noexcept { return anyPosted.load (std::memory_order_acquire); }

    // Calls deliver (index) for every parameter posted since it was last delivered.
    template <typename Deliver>
    void deliverChanged (Deliver&& deliver)
    {
        if (! anyPosted.exchange (false, std::memory_order_acq_rel))
            return;
        for (size_t i = 0; i < size; ++i)
            if (slots[i].posted.load (std::memory_order_acquire) != slots[i].delivered)
                deliver (i);
    }

    // How many values the parameter has had posted, and the newest of them.
    uint32_t postedCount (size_t index) const noexcept { return slots[index].posted.load (std::memory_order_acquire); }
    float newest (size_t index) const noexcept { return slots[index].normalised.load (std::memory_order_relaxed); }
    // The listeners have heard of every value up to the count.
    void delivered (size_t index, uint32_t postedCountHeard) noexcept { slots[index].delivered = postedCountHeard; }
    // A delivery left for the next turn.
    void deliverLater() noexcept { anyPosted.store (true, std::memory_order_release); }

private:
    struct Slot
    {
        std::atomic<float> normalised { 0.0f };
        std::atomic<uint32_t> posted { 0 };
        uint32_t delivered = 0; // main thread
    };
    std::unique_ptr<Slot[]> slots;
    size_t size = 0;
    std::atomic<bool> anyPosted { false };
};
