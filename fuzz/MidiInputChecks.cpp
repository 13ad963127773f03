/*
 * Loads one input as MIDI data twice, first without a given tempo and then at 120, and returns the
 * first broken rule as text, or an empty string. Each reading is judged by its time, then by an
 * empty sequence if refused, or by the number and order of its events and the file's tempo if
 * accepted.
 */
#include "MidiInputChecks.h"

#include "MidiLoading.h"

#include <chrono>
#include <cmath>
#include <optional>

namespace hostile_input
{
juce::String checkMidiLoading (const uint8_t* data, size_t size)
{
    // Far beyond what reading any input takes, even instrumented by the sanitizers.
    constexpr auto timeLimit = std::chrono::seconds (5);

    for (const auto tempo : { std::optional<double>(), std::optional<double> (120.0) })
    {
        const auto started = std::chrono::steady_clock::now();
        const auto loaded = loadMidiData (data, size, tempo, "input.mid");
        const auto took = std::chrono::steady_clock::now() - started;
        const juce::String reading (tempo ? "at a fixed tempo" : "at its own tempo");

        if (took > timeLimit)
            return "reading " + reading + " took "
                   + juce::String (std::chrono::duration<double> (took).count(), 1) + " s";

        if (loaded.error.isNotEmpty())
        {
            if (loaded.sequence.getNumEvents() != 0)
                return "refused " + reading + " but kept " + juce::String (loaded.sequence.getNumEvents()) + " events";
            // Ends only this round; the other tempo is still tried.
            continue;
        }

        if (loaded.sequence.getNumEvents() > mostMidiEvents)
            return "read " + juce::String (loaded.sequence.getNumEvents()) + " events " + reading;

        double previous = 0.0;
        for (const auto* e : loaded.sequence)
        {
            const auto time = e->message.getTimeStamp();
            // Equal times pass, so chords are fine. As previous starts at 0, a first event before
            // 0 s fails.
            if (! std::isfinite (time) || time < previous)
                return "an event " + reading + " at " + juce::String (time) + " s after one at " + juce::String (previous) + " s";
            previous = time;
        }

        // A file without a tempo passes.
        if (loaded.fileTempo && ! (std::isfinite (*loaded.fileTempo) && *loaded.fileTempo > 0.0))
            return "a tempo of " + juce::String (*loaded.fileTempo) + " bpm";
    }

    return {};
}
} // namespace hostile_input
