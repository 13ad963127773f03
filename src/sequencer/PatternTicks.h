#pragma once

#include "sequencer/PatternPlayer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A note event on a MIDI file's tick grid.
struct TickedNote
{
    int64_t tick = 0;
    bool on = false;
    int note = 0;
    int velocity = 0;

    bool operator== (const TickedNote& o) const noexcept
    {
        return tick == o.tick && on == o.on && note == o.note && velocity == o.velocity;
    }
};

// The notes a pattern plays over a number of 4/4 bars from beat 0, exactly as the player would
// play them with each tick taken as one sample: same gates, ties, slides (overlapping notes) and
// swing. Every note still sounding at the end is ended on the last tick.
inline std::vector<TickedNote> patternToTicks (const Pattern& pattern, int bars, int ticksPerQuarter)
{
    struct Collector
    {
        std::vector<TickedNote>* out;
        int64_t tick = 0;
        void noteOn (int note, int velocity) { out->push_back ({ tick, true, note, velocity }); }
        void noteOff (int note) { out->push_back ({ tick, false, note, 0 }); }
    };

    std::vector<TickedNote> events;
    if (! pattern.isValid() || bars < 1 || ticksPerQuarter < 24 || ticksPerQuarter > 9600)
        return events;

    const int totalTicks = std::min (bars, 256) * 4 * ticksPerQuarter;
    PatternPlayer player;
    Collector sink { &events };
    const SequencerBlock block { true, 0.0, 1.0 / ticksPerQuarter, totalTicks, 0 };
    player.beginBlock (pattern, block, sink);
    for (int t = player.nextEventSample(); t < totalTicks; t = player.nextEventSample())
    {
        sink.tick = t;
        player.advanceTo (t, sink);
    }
    sink.tick = totalTicks;
    player.stop (sink);
    return events;
}
