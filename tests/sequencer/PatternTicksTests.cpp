#include "sequencer/PatternTicks.h"
#include "sequencer/PatternText.h"
#include "sequencer/SettingsExchange.h"

#include <gtest/gtest.h>

#include <thread>

static std::ostream& operator<< (std::ostream& os, const TickedNote& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " v" << e.velocity << " @" << e.tick;
}

TEST (PatternTicks, NotesLandOnTheFileGridWithSlidesOverlapping)
{
    Pattern p;
    p.swing = 0.6f;
    ASSERT_TRUE (PatternText::parse ("Ca Ds D# .", p));
    const auto events = patternToTicks (p, 1, 960);
    // Sixteenths of 240 ticks; the second of each pair at 0.6 × 480 = 288; the slid note overlaps
    // the next by a 128th note (30 ticks).
    const std::vector<TickedNote> firstPair {
        { 0, true, 48, 127 }, { 144, false, 48, 0 }, { 288, true, 50, 95 }, { 480, true, 51, 95 }, { 510, false, 50, 0 },
        { 624, false, 51, 0 },
    };
    ASSERT_GE (events.size(), firstPair.size());
    EXPECT_EQ (std::vector<TickedNote> (events.begin(), events.begin() + 6), firstPair);
    EXPECT_EQ (events.size(), firstPair.size() * 4) << "four repeats in one bar";
    EXPECT_EQ (events.back().tick, 3840 - 960 + 624);

    // A note held over the end of the export ends on the last tick.
    ASSERT_TRUE (PatternText::parse ("C _", p));
    const auto held = patternToTicks (p, 2, 96);
    ASSERT_FALSE (held.empty());
    EXPECT_FALSE (held.back().on);
    EXPECT_LE (held.back().tick, 2 * 4 * 96);

    // A next note shorter than the overlap is overlapped by half its length.
    p.gateLength = 0.05f;
    p.swing = 0.5f;
    ASSERT_TRUE (PatternText::parse ("Cs D . .", p));
    const auto shortNext = patternToTicks (p, 1, 960);
    ASSERT_GE (shortNext.size(), 4u);
    EXPECT_EQ (shortNext[1], (TickedNote { 240, true, 50, 95 }));
    EXPECT_EQ (shortNext[2], (TickedNote { 246, false, 48, 0 })) << "D lasts 12 ticks";
    EXPECT_EQ (shortNext[3], (TickedNote { 252, false, 50, 0 }));

    p.length = 0;
    EXPECT_TRUE (patternToTicks (p, 1, 960).empty()) << "an invalid pattern exports nothing";
}

// One writer and one reader hammer the exchange: the reader only ever sees whole values that
// the writer published, in order.
TEST (SettingsExchange, ReaderSeesWholeValuesInOrder)
{
    struct Value
    {
        std::array<int, 64> words {};
    };
    SettingsExchange<Value> exchange;
    constexpr int count = 200000;

    std::thread writer ([&] {
        for (int i = 1; i <= count; ++i)
        {
            Value v;
            v.words.fill (i);
            exchange.publish (v);
        }
    });

    int last = 0;
    bool whole = true;
    bool ordered = true;
    while (last < count)
    {
        const Value& v = exchange.read();
        for (int w : v.words)
            whole = whole && w == v.words[0];
        ordered = ordered && v.words[0] >= last;
        last = v.words[0];
    }
    writer.join();
    EXPECT_TRUE (whole);
    EXPECT_TRUE (ordered);
    EXPECT_EQ (exchange.read().words[0], count);
}
