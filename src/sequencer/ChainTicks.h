#pragma once

#include "sequencer/PatternTicks.h"
#include "sequencer/SequencerEngine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// One pass of a bank's chain from beat 0 on a MIDI file's tick grid, played by the very engine the
// instrument plays it with (each tick taken as one sample), slides overlapping as in patternToTicks.
// Every note still sounding at the end is ended on the last tick, which `endTick` receives. Empty
// for a bank with no chain, an invalid one or a grid out of range; a chain longer than maxBeats
// gives its first maxBeats.
inline std::vector<TickedNote> chainToTicks (const PatternBank& bank, int ticksPerQuarter, int64_t& endTick,
                                             double maxBeats = 1024.0)
{
    struct Collector
    {
        std::vector<TickedNote>* out;
        int64_t tick = 0;
        void noteOn (int note, int velocity) { out->push_back ({ tick, true, note, velocity }); }
        void noteOff (int note) { out->push_back ({ tick, false, note, 0 }); }
    };

    std::vector<TickedNote> events;
    endTick = 0;
    if (! bank.isValid() || bank.chain.empty() || ticksPerQuarter < 24 || ticksPerQuarter > 9600)
        return events;

    auto chained = bank;
    chained.chainOn = true;
    SlotTiming::ChainClock clock;
    clock.setChain (chained);
    endTick = static_cast<int64_t> (std::ceil (std::min (clock.totalBeats(), maxBeats) * ticksPerQuarter - 1.0e-6));

    const auto engine = std::make_unique<SequencerEngine>();
    SequencerSettings settings;
    settings.enabled = true;
    settings.pattern = chained.slots[static_cast<size_t> (chained.current)];
    engine->publish (settings);
    engine->publishBank (chained, true);

    Collector sink { &events };
    const double beatsPerTick = 1.0 / ticksPerQuarter;
    constexpr int64_t blockTicks = 1 << 16;
    for (int64_t first = 0; first < endTick; first += blockTicks)
    {
        const int n = static_cast<int> (std::min (blockTicks, endTick - first));
        sink.tick = first;
        engine->beginBlock (true, true, static_cast<double> (first) * beatsPerTick, beatsPerTick, n, sink);
        for (int t = engine->nextEventSample(); t < n; t = engine->nextEventSample())
        {
            sink.tick = first + t;
            engine->advanceTo (t, sink);
        }
    }
    sink.tick = endTick;
    engine->stop (sink);
    overlapSlides (events, endTick, ticksPerQuarter);
    return events;
}
