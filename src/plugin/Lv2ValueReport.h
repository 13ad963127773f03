#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// JUCE's LV2 client sends an LV2 host a parameter's value (a patch:Set message on the plug-in's
// output port) only when the value changes while the client listens, and it ignores the host's
// patch:Get requests. A host that has just created the instrument or restored its state would never
// hear the values that stayed as they were, and shows them as 0. This object tells the processor's
// listeners every parameter's current value, so that the client reports all of them with the next
// block; and once more after the host has run a few blocks, since some hosts run a new instance once
// on their own (to measure its latency) and drop what it writes then. Made for the LV2 wrapper only.
class Lv2ValueReport : private juce::Timer
{
public:
    explicit Lv2ValueReport (juce::AudioProcessor& processor);
    ~Lv2ValueReport() override;

    // Any thread but the audio thread: the host's, as it creates, prepares or restores the instrument.
    void reportAll();

    // Audio thread, once per block: only counts.
    void blockRendered() noexcept { blocks.fetch_add (1, std::memory_order_relaxed); }

    static constexpr std::uint32_t blocksBeforeRepeat = 2;

private:
    void timerCallback() override;
    void tellListeners();

    juce::AudioProcessor& processor;
    std::atomic<std::uint32_t> blocks { 0 }, blocksAtReport { 0 };

    JUCE_DECLARE_NON_COPYABLE (Lv2ValueReport)
};
