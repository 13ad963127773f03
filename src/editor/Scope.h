#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class BrelvanixProcessor;

namespace brelvanix::ui
{

// An oscilloscope of the final output: the last 1024 samples the processor published, drawn as a
// glowing trace of 512 points that starts at the first rising zero crossing and is scaled to its
// own peak, so a steady tone stands still and a quiet one still fills the view.
class Scope : public juce::Component
{
public:
    static constexpr int ringSize = 1024;
    static constexpr int tracePoints = 512;
    using Snapshot = std::array<float, ringSize>;

    explicit Scope (BrelvanixProcessor&);

    void paint (juce::Graphics&) override;

    // Copies the ring oldest first (the oldest sample sits at the write position) and returns the
    // largest magnitude in it. A torn read across two blocks is accepted: it is only drawn.
    static float copyRing (const std::array<std::atomic<float>, ringSize>& ring, int writePos, Snapshot& out);

    // The first i in 1 ... 511 with s[i - 1] <= 0 < s[i]; 0 when there is none.
    static int findTrigger (const Snapshot& s);

    // Pixels per unit of signal: the peak reaches 42 % of the height from the centre line, with the
    // gain held once the peak falls below 0.08.
    static float traceGain (float peak, float height);

    // Fills path with the trace of a snapshot whose largest magnitude is peak, for a view of the
    // given size.
    static void buildTrace (juce::Path& path, const Snapshot& s, float peak, float width, float height);

private:
    BrelvanixProcessor& processor;
    Snapshot snapshot {};
    juce::Path trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};

} // namespace brelvanix::ui
