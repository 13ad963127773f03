#pragma once

#include "sequencer/Pattern.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Sixteen pattern slots per instance, named A1..A8 and B1..B8 (two rows of eight, as the page
// shows them). The current slot is the one the page edits: its pattern is the sound's pattern (the
// one presets carry), so the bank's copy of that slot is refreshed from it whenever the bank is
// read or stored. The other slots hold whole patterns of their own.
//
// Which slot plays follows the user: selecting a slot (the page) or a selecting key (see
// SlotNotes) queues it, and the switch happens at the chosen boundary in the host's timeline
// (SwitchBoundary). In chain mode the chain decides instead, from the host's beat position alone.

namespace PatternSlots
{
constexpr int count = 16;
constexpr int perRow = 8;

// "A1".."A8", "B1".."B8"; empty for a number out of range.
inline std::string nameOf (int slot)
{
    if (slot < 0 || slot >= count)
        return {};
    return std::string (1, static_cast<char> ('A' + slot / perRow)) + static_cast<char> ('1' + slot % perRow);
}

// The slot a name stands for (letter case ignored), or nothing.
inline std::optional<int> fromName (const std::string& name)
{
    if (name.size() != 2)
        return std::nullopt;
    const char row = name[0] == 'a' || name[0] == 'b' ? static_cast<char> (name[0] - 'a' + 'A') : name[0];
    if ((row != 'A' && row != 'B') || name[1] < '1' || name[1] > '8')
        return std::nullopt;
    return (row - 'A') * perRow + (name[1] - '1');
}
} // namespace PatternSlots

// Where a queued slot takes over: at the first boundary of the kind at or after the moment it was
// queued (a selecting note on a bar line switches at that very bar). Steps are the playing
// pattern's own (swing included); beats are quarter notes; bars are four beats from the host's
// beat 0; a pattern's end is where its first step comes round again (its steps count from beat 0).
// The slot that takes over plays the step that falls there, its steps counted from beat 0 too, so
// that what plays stays a function of the host's position through loops and jumps.
enum class SwitchBoundary : int32_t
{
    step = 0,
    beat = 1,
    bar = 2,
    patternEnd = 3
};
constexpr int numSwitchBoundaries = 4;

// The selecting keys of "Select patterns by note": sixteen keys, C-1 to D#0 (MIDI notes 12 to 27,
// with C3 = 60), A1..A8 then B1..B8 from the lowest. They lie 33 to 48 semitones below the
// transposing reference (C3), where a transposed line would fall below the bass it plays, so no
// useful transposition is lost; every other key transposes as before.
namespace SlotNotes
{
constexpr int lowest = 12;
constexpr int highest = lowest + PatternSlots::count - 1;

inline bool selects (int note) noexcept { return note >= lowest && note <= highest; }
inline int slotOf (int note) noexcept { return note - lowest; }
} // namespace SlotNotes

// The song: an ordered list of slots, each played a number of times in a row, looping at its end.
struct PatternChain
{
    static constexpr int maxEntries = 64;
    static constexpr int maxRepeats = 99;

    struct Entry
    {
        int8_t slot = 0;
        int8_t repeats = 1;
        bool operator== (const Entry& o) const noexcept { return slot == o.slot && repeats == o.repeats; }
    };

    std::array<Entry, maxEntries> entries {};
    int32_t size = 0;

    bool empty() const noexcept { return size <= 0; }

    bool isValid() const noexcept
    {
        if (size < 0 || size > maxEntries)
            return false;
        for (int i = 0; i < size; ++i)
        {
            const auto& e = entries[static_cast<size_t> (i)];
            if (e.slot < 0 || e.slot >= PatternSlots::count || e.repeats < 1 || e.repeats > maxRepeats)
                return false;
        }
        return true;
    }

    bool operator== (const PatternChain& o) const noexcept
    {
        if (size != o.size)
            return false;
        for (int i = 0; i < size; ++i)
            if (! (entries[static_cast<size_t> (i)] == o.entries[static_cast<size_t> (i)]))
                return false;
        return true;
    }
    bool operator!= (const PatternChain& o) const noexcept { return ! (*this == o); }

    // "A1x2,A2,B3": slot names, each with an optional "x" and repeat count, separated by commas
    // (spaces around them allowed; an empty text is an empty chain). Nothing for any entry that
    // is not one, or more than maxEntries.
    static std::optional<PatternChain> parse (const std::string& text)
    {
        PatternChain chain;
        const auto trimmed = [] (const std::string& s) {
            const auto b = s.find_first_not_of (" \t");
            if (b == std::string::npos)
                return std::string();
            return s.substr (b, s.find_last_not_of (" \t") - b + 1);
        };
        if (text.size() > 16 * maxEntries)
            return std::nullopt;
        if (trimmed (text).empty())
            return chain;

        size_t start = 0;
        for (;;)
        {
            const auto comma = text.find (',', start);
            const auto token = trimmed (text.substr (start, comma == std::string::npos ? std::string::npos : comma - start));
            if (token.size() < 2 || chain.size >= maxEntries)
                return std::nullopt;
            const auto slot = PatternSlots::fromName (token.substr (0, 2));
            if (! slot)
                return std::nullopt;
            int repeats = 1;
            if (token.size() > 2)
            {
                const auto count = token.substr (3);
                if ((token[2] != 'x' && token[2] != 'X') || count.empty() || count.size() > 2
                    || count.find_first_not_of ("0123456789") != std::string::npos)
                    return std::nullopt;
                repeats = 0; // one or two ASCII digits, checked above
                for (const char digit : count)
                    repeats = repeats * 10 + (digit - '0');
                if (repeats < 1 || repeats > maxRepeats)
                    return std::nullopt;
            }
            chain.entries[static_cast<size_t> (chain.size++)] = { static_cast<int8_t> (*slot), static_cast<int8_t> (repeats) };
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return chain;
    }

    std::string format() const
    {
        std::string text;
        for (int i = 0; i < size; ++i)
        {
            const auto& e = entries[static_cast<size_t> (i)];
            if (i > 0)
                text += ',';
            text += PatternSlots::nameOf (e.slot);
            if (e.repeats > 1)
            {
                // At most two digits (maxRepeats), written without the locale.
                text += 'x';
                if (e.repeats >= 10)
                    text += static_cast<char> ('0' + e.repeats / 10);
                text += static_cast<char> ('0' + e.repeats % 10);
            }
        }
        return text;
    }
};

// The bank as the project keeps it. The labels are the user's names for slots (empty: none).
struct PatternBank
{
    static constexpr int maxLabelLength = 32;

    std::array<Pattern, PatternSlots::count> slots {};
    std::array<std::string, PatternSlots::count> labels {};
    int32_t current = 0;
    SwitchBoundary boundary = SwitchBoundary::bar;
    bool selectByNote = false;
    bool chainOn = false;
    PatternChain chain;

    bool isValid() const noexcept
    {
        const auto b = static_cast<int32_t> (boundary);
        if (current < 0 || current >= PatternSlots::count || b < 0 || b >= numSwitchBoundaries || ! chain.isValid())
            return false;
        for (const auto& label : labels)
            if (label.size() > 4 * static_cast<size_t> (maxLabelLength))
                return false;
        for (const auto& p : slots)
            if (! p.isValid())
                return false;
        return true;
    }

    // Whether chain mode has anything to play.
    bool chaining() const noexcept { return chainOn && ! chain.empty(); }

    bool operator== (const PatternBank& o) const
    {
        return slots == o.slots && labels == o.labels && current == o.current && boundary == o.boundary
               && selectByNote == o.selectByNote && chainOn == o.chainOn && chain == o.chain;
    }
    bool operator!= (const PatternBank& o) const { return ! (*this == o); }
};
