#pragma once

#include "sequencer/PatternBank.h"

#include <cmath>
#include <cstdint>

// When slots take over, as functions of the host's beat position alone: the same position gives
// the same answer however the blocks fall, after a loop or a jump too.
namespace SlotTiming
{
constexpr double beatsPerBar = 4.0;

// Positions within this many beats count as the same (see PatternPlayer::beatTolerance).
constexpr double tolerance = 1.0e-7;

// The first boundary of the kind at or after `beat`, for a pattern whose steps count from
// `origin` (0 outside a chain).
inline double nextBoundary (SwitchBoundary kind, const Pattern& playing, double origin, double beat) noexcept
{
    const StepGrid grid (playing);
    const double from = beat - tolerance;
    switch (kind)
    {
        case SwitchBoundary::beat: return std::ceil (from);
        case SwitchBoundary::bar: return beatsPerBar * std::ceil (from / beatsPerBar);
        case SwitchBoundary::patternEnd:
        {
            const int64_t length = playing.length > 0 ? playing.length : 1;
            const int64_t k = grid.firstStepFrom (from - origin);
            const int64_t cycles = k >= 0 ? (k + length - 1) / length : -((-k) / length);
            return origin + grid.startOf (cycles * length);
        }
        case SwitchBoundary::step: break;
    }
    return origin + grid.startOf (grid.firstStepFrom (from - origin));
}

// How long one chain entry plays: its pattern `repeats` times, steps counted from the entry's start.
inline double entryBeats (const Pattern& p, int repeats) noexcept
{
    return StepGrid (p).startOf (static_cast<int64_t> (repeats) * p.length);
}

// Where the chain stands at a beat: which entry, where that entry started (its steps count from
// there) and where it ends. Starts of the entries are sums of the lengths before them, so the
// same entry gives the same start in every block.
struct ChainPlace
{
    int entry = -1; // -1: nothing to play (no entry, or a chain of no length)
    double start = 0.0;
    double end = 0.0;
};

class ChainClock
{
public:
    // Message or audio thread; allocates nothing.
    void setChain (const PatternBank& bank) noexcept
    {
        size = bank.chain.size;
        total = 0.0;
        for (int i = 0; i < size; ++i)
        {
            const auto& e = bank.chain.entries[static_cast<size_t> (i)];
            starts[static_cast<size_t> (i)] = total;
            slots[static_cast<size_t> (i)] = e.slot;
            total += entryBeats (bank.slots[static_cast<size_t> (e.slot)], e.repeats);
        }
        starts[static_cast<size_t> (size)] = total;
    }

    double totalBeats() const noexcept { return total; }
    int entries() const noexcept { return size; }
    int slotOf (int entry) const noexcept { return entry >= 0 && entry < size ? slots[static_cast<size_t> (entry)] : -1; }

    ChainPlace at (double beat) const noexcept
    {
        ChainPlace place;
        if (size <= 0 || ! (total > 0.0) || ! std::isfinite (beat))
            return place;
        const double cycle = std::floor ((beat + tolerance) / total);
        const double cycleStart = cycle * total;
        const double within = beat + tolerance - cycleStart;
        int e = 0;
        while (e + 1 < size && starts[static_cast<size_t> (e + 1)] <= within)
            ++e;
        return placeOf (cycleStart, e);
    }

    // The entry after a place, where that place ends.
    ChainPlace after (const ChainPlace& place) const noexcept
    {
        if (place.entry < 0 || size <= 0)
            return {};
        const double cycleStart = place.start - starts[static_cast<size_t> (place.entry)];
        if (place.entry + 1 < size)
            return placeOf (cycleStart, place.entry + 1);
        return placeOf (cycleStart + total, 0);
    }

private:
    ChainPlace placeOf (double cycleStart, int e) const noexcept
    {
        return { e, cycleStart + starts[static_cast<size_t> (e)], cycleStart + starts[static_cast<size_t> (e + 1)] };
    }

    std::array<double, PatternChain::maxEntries + 1> starts {};
    std::array<int, PatternChain::maxEntries> slots {};
    int size = 0;
    double total = 0.0;
};
} // namespace SlotTiming
