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

// The player ends a slid note on the very tick the next one starts: moved a little later (see
// patternToTicks), then everything in tick order.
inline void overlapSlides (std::vector<TickedNote>& events, int64_t totalTicks, int ticksPerQuarter)
{
    const int64_t overlap = std::max (1, ticksPerQuarter / 32);
    for (size_t i = 1; i < events.size(); ++i)
    {
        const TickedNote& start = events[i - 1];
        TickedNote& end = events[i];
        if (end.on || ! start.on || start.tick != end.tick || start.note == end.note)
            continue;
        int64_t nextEnd = totalTicks;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (! events[j].on && events[j].note == start.note)
            {
                nextEnd = events[j].tick;
                break;
            }
        end.tick += std::min (overlap, (nextEnd - end.tick) / 2);
    }
    std::stable_sort (events.begin(), events.end(), [] (const TickedNote& a, const TickedNote& b) { return a.tick < b.tick; });
}

// The notes a pattern plays over a number of 4/4 bars from beat 0, as the player would play them
// with each tick taken as one sample: same gates, ties, slides and swing. The player ends a slid
// note on the very tick the next one starts (after its note-on); a file keeps events of one tick
// in no reliable order, so here the slid note ends a little later (a 128th note, or half the
// next note if that is shorter), which every DAW shows and plays back as overlapping notes.
// Every note still sounding at the end is ended on the last tick.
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

    overlapSlides (events, totalTicks, ticksPerQuarter);
    return events;
}

