#include "sequencer/PatternText.h"
#include "sequencer/SequencerEngine.h"
#include "sequencer/SlotTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double bps = 2.0 / 48000.0; // 120 bpm at 48 kHz: a beat is 24000 samples, a sixteenth 6000
constexpr long beat = 24000;
constexpr long sixteenth = 6000;

struct Event
{
    long sample;
    bool on;
    int note;
    bool operator== (const Event& o) const { return sample == o.sample && on == o.on && note == o.note; }
};

std::ostream& operator<< (std::ostream& out, const Event& e)
{
    return out << (e.on ? "on " : "off ") << e.note << " @" << e.sample;
}

struct Key
{
    long sample;
    int note;
    bool down;
};

// Plays the engine from `start` for `length` samples in blocks of `blockSize`, handing over the
// keys on their samples as the processor does, and collects every note with its absolute sample.
std::vector<Event> play (SequencerEngine& e, long start, long length, int blockSize, const std::vector<Key>& keys = {})
{
    struct Sink
    {
        std::vector<Event>* out;
        long at = 0;
        void noteOn (int note, int) { out->push_back ({ at, true, note }); }
        void noteOff (int note) { out->push_back ({ at, false, note }); }
    };
    std::vector<Event> events;
    Sink sink { &events };
    size_t next = 0;
    for (long done = 0; done < length; done += blockSize)
    {
        const int n = static_cast<int> (std::min<long> (blockSize, length - done));
        const long first = start + done;
        sink.at = first;
        e.beginBlock (true, true, static_cast<double> (first) * bps, bps, n, sink);
        for (int i = 0; i < n;)
        {
            e.eventsAt (i);
            for (; next < keys.size() && keys[next].sample <= first + i; ++next)
                keys[next].down ? (void) e.takeNoteOn (keys[next].note) : (void) e.takeNoteOff (keys[next].note);
            if (e.nextEventSample() <= i)
            {
                sink.at = first + i;
                e.advanceTo (i, sink);
            }
            long to = std::min<long> (n, e.nextEventSample());
            if (next < keys.size())
                to = std::min<long> (to, keys[next].sample - first);
            i = static_cast<int> (std::max<long> (i + 1, to));
        }
    }
    return events;
}

Pattern line (const char* steps, int root)
{
    Pattern p;
    EXPECT_TRUE (PatternText::parse (steps, p));
    p.rootNote = root;
    return p;
}

// A bank whose A1 plays note 48 on every sixteenth and A2 note 55; B1 is three beats of eighths.
PatternBank twoLines()
{
    PatternBank bank;
    bank.slots[0] = line ("C C C C C C C C C C C C C C C C", 48);
    bank.slots[1] = line ("C C C C C C C C C C C C C C C C", 55);
    bank.slots[8] = line ("C C C C C C", 60);
    bank.slots[8].rate = StepRate::eighth;
    return bank;
}

void publish (SequencerEngine& e, const PatternBank& bank)
{
    SequencerSettings s;
    s.enabled = true;
    s.pattern = bank.slots[static_cast<size_t> (bank.current)];
    e.publish (s);
    e.publishBank (bank, true);
}

// The first note-on of a note, or -1.
long firstOn (const std::vector<Event>& events, int note)
{
    for (const auto& ev : events)
        if (ev.on && ev.note == note)
            return ev.sample;
    return -1;
}

long lastOn (const std::vector<Event>& events, int note)
{
    long found = -1;
    for (const auto& ev : events)
        if (ev.on && ev.note == note)
            found = ev.sample;
    return found;
}
} // namespace

TEST (PatternSlots, NamesRoundTripAndNothingElseIsASlot)
{
    for (int slot = 0; slot < PatternSlots::count; ++slot)
        EXPECT_EQ (PatternSlots::fromName (PatternSlots::nameOf (slot)), slot);
    EXPECT_EQ (PatternSlots::nameOf (0), "A1");
    EXPECT_EQ (PatternSlots::nameOf (15), "B8");
    EXPECT_EQ (PatternSlots::fromName ("b3"), 10);
    for (const char* bad : { "", "A", "A0", "A9", "C1", "A10", " A1", "1A" })
        EXPECT_FALSE (PatternSlots::fromName (bad)) << bad;
    EXPECT_EQ (PatternSlots::nameOf (16), "");
}

TEST (PatternChain, ParsesTheSongNotationAndRefusesAnythingElse)
{
    const auto chain = PatternChain::parse ("A1x2, A2 ,B3,b8X12");
    ASSERT_TRUE (chain);
    ASSERT_EQ (chain->size, 4);
    EXPECT_EQ (chain->entries[0].slot, 0);
    EXPECT_EQ (chain->entries[0].repeats, 2);
    EXPECT_EQ (chain->entries[2].slot, 10);
    EXPECT_EQ (chain->entries[3].repeats, 12);
    EXPECT_EQ (chain->format(), "A1x2,A2,B3,B8x12");
    EXPECT_EQ (PatternChain::parse (chain->format()), chain);
    EXPECT_TRUE (PatternChain::parse ("")->empty());

    for (const char* bad : { "A1,", ",A1", "A1x", "A1x0", "A1x100", "A1y2", "A9", "A1 x2", "A1x-1", "A1x2.5", "A1;A2" })
        EXPECT_FALSE (PatternChain::parse (bad)) << bad;
    std::string long65;
    for (int i = 0; i < 65; ++i)
        long65 += i == 0 ? "A1" : ",A1";
    EXPECT_FALSE (PatternChain::parse (long65));
}

TEST (SlotTiming, EachBoundaryIsTheFirstOfItsKindAtOrAfterTheMoment)
{
    const auto sixteenths = line ("C C C C C C C C C C C C", 48); // twelve sixteenths: three beats
    auto swung = sixteenths;
    swung.swing = 0.75f;
    const struct
    {
        SwitchBoundary kind;
        const Pattern* pattern;
        double at, expected;
    } cases[] = {
        { SwitchBoundary::step, &sixteenths, 0.3, 0.5 },
        { SwitchBoundary::step, &sixteenths, 0.5, 0.5 },
        { SwitchBoundary::step, &swung, 0.1, 0.375 }, // the second sixteenth of a swung pair
        { SwitchBoundary::beat, &sixteenths, 2.01, 3.0 },
        { SwitchBoundary::beat, &sixteenths, 3.0, 3.0 },
        { SwitchBoundary::beat, &sixteenths, 3.0 - 1.0e-9, 3.0 },
        { SwitchBoundary::bar, &sixteenths, 0.0, 0.0 },
        { SwitchBoundary::bar, &sixteenths, 0.01, 4.0 },
        { SwitchBoundary::bar, &sixteenths, 7.5, 8.0 },
        { SwitchBoundary::bar, &sixteenths, -3.0, 0.0 },
        { SwitchBoundary::patternEnd, &sixteenths, 0.01, 3.0 },
        { SwitchBoundary::patternEnd, &sixteenths, 4.0, 6.0 },
        { SwitchBoundary::patternEnd, &sixteenths, 6.0, 6.0 },
        { SwitchBoundary::patternEnd, &sixteenths, -1.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SlotTiming::nextBoundary (c.kind, *c.pattern, 0.0, c.at), c.expected)
            << "kind " << static_cast<int> (c.kind) << " at " << c.at;
    EXPECT_DOUBLE_EQ (SlotTiming::nextBoundary (SwitchBoundary::patternEnd, sixteenths, 1.0, 2.0), 4.0)
        << "steps counted from a chain entry's start";
}

TEST (PatternBankEngine, AQueuedSlotTakesOverExactlyAtTheChosenBoundaryWhateverTheBlocks)
{
    // The key for A2 (note 13) goes down a little after beat 1.3.
    const long keyAt = static_cast<long> (1.3 * beat) + 17;
    const struct
    {
        SwitchBoundary kind;
        long expected;
    } cases[] = {
        { SwitchBoundary::step, 6 * sixteenth },
        { SwitchBoundary::beat, 2 * beat },
        { SwitchBoundary::bar, 4 * beat },
        { SwitchBoundary::patternEnd, 4 * beat },
    };
    for (const auto& c : cases)
        for (const int blockSize : { 512, 100, 6000 })
        {
            SequencerEngine e;
            auto bank = twoLines();
            bank.boundary = c.kind;
            bank.selectByNote = true;
            publish (e, bank);
            const auto events = play (e, 0, 6 * beat, blockSize, { { keyAt, 13, true }, { keyAt + 500, 13, false } });
            EXPECT_EQ (firstOn (events, 55), c.expected) << "kind " << static_cast<int> (c.kind) << ", blocks of " << blockSize;
            EXPECT_EQ (lastOn (events, 48), c.expected - sixteenth) << "the old slot plays up to the boundary";
            EXPECT_EQ (e.playingSlot(), 1);
            EXPECT_EQ (e.queuedSlot(), -1);
        }
}

TEST (PatternBankEngine, APatternsEndFollowsThePlayingPatternsOwnLength)
{
    // B1 plays three beats of eighths; queued in its second cycle, A1 takes over at beat 6.
    SequencerEngine e;
    auto bank = twoLines();
    bank.current = 8;
    bank.boundary = SwitchBoundary::patternEnd;
    publish (e, bank);
    const auto events = play (e, 0, 8 * beat, 333, {});
    EXPECT_EQ (firstOn (events, 48), -1);
    e.queueSlot (0);
    const auto after = play (e, 8 * beat, 4 * beat, 333, {});
    EXPECT_EQ (firstOn (after, 48), 9 * beat) << "three-beat cycles from beat 0 end at 9";
    EXPECT_EQ (lastOn (after, 60), 9 * beat - beat / 2);
}

TEST (PatternBankEngine, SelectingKeysNeitherSoundNorTransposeAndOtherKeysStillTranspose)
{
    SequencerEngine e;
    auto bank = twoLines();
    bank.selectByNote = true;
    bank.boundary = SwitchBoundary::step;
    publish (e, bank);
    const auto events = play (e, 0, 2 * beat, 480,
                              { { 0, 62, true }, { 3 * sixteenth + 10, SlotNotes::lowest + 1, true },
                                { 4 * sixteenth + 10, SlotNotes::lowest + 1, false } });
    // D3 held: everything two up; the selecting key switches to A2 at the next step.
    EXPECT_EQ (firstOn (events, 50), 0);
    EXPECT_EQ (lastOn (events, 50), 3 * sixteenth);
    EXPECT_EQ (firstOn (events, 57), 4 * sixteenth);
    for (const auto& ev : events)
        EXPECT_TRUE (ev.note == 50 || ev.note == 57) << ev;

    // With selection off the same key transposes like any other (the bank, published to play at
    // once, starts again from its current slot, A1).
    bank.selectByNote = false;
    e.publishBank (bank, true);
    const auto low = play (e, 2 * beat, beat, 480, { { 2 * beat + 100, 62, false }, { 2 * beat + 200, SlotNotes::lowest + 1, true } });
    EXPECT_EQ (firstOn (low, 48 + 2), 2 * beat);
    EXPECT_EQ (firstOn (low, 48 + SlotNotes::lowest + 1 - 60), 2 * beat + sixteenth) << "the key transposes A1's line";
    EXPECT_EQ (e.queuedSlot(), -1);
}

TEST (PatternBankEngine, WhileNothingPlaysAQueuedSlotTakesOverAtOnce)
{
    SequencerEngine e;
    publish (e, twoLines());
    struct
    {
        void noteOn (int, int) {}
        void noteOff (int) {}
    } nowhere;
    e.beginBlock (true, false, 0.0, bps, 512, nowhere);
    e.queueSlot (1);
    e.beginBlock (true, false, 0.0, bps, 512, nowhere);
    EXPECT_EQ (e.playingSlot(), 1);
    EXPECT_EQ (e.queuedSlot(), -1);
    EXPECT_EQ (firstOn (play (e, 0, beat, 512), 55), 0);
}

TEST (PatternBankEngine, TheChainsPlaceFollowsTheBeatAcrossLoopsAndJumps)
{
    // A1 twice (two bars), then B1 once (three beats): a chain eleven beats long, looping.
    auto bank = twoLines();
    bank.chain = *PatternChain::parse ("A1x2,B1");
    bank.chainOn = true;

    // What plays at a beat, from the chain alone.
    const auto expectedAt = [] (double b) {
        const double within = b - 11.0 * std::floor (b / 11.0);
        return within < 8.0 ? 48 : 60;
    };

    // Straight through twice over, in two block sizes: every note where the chain says.
    for (const int blockSize : { 512, 1000 })
    {
        SequencerEngine e;
        publish (e, bank);
        const auto events = play (e, 0, 22 * beat, blockSize);
        int ons = 0;
        for (const auto& ev : events)
            if (ev.on)
            {
                ++ons;
                EXPECT_EQ (ev.note, expectedAt (static_cast<double> (ev.sample) / beat)) << ev << ", blocks of " << blockSize;
            }
        EXPECT_EQ (ons, 2 * (32 + 6));
        EXPECT_EQ (firstOn (events, 60), 8 * beat);
        EXPECT_EQ (lastOn (events, 60), 22 * beat - beat / 2);
    }

    // Jumps: starting in the middle of the timeline gives what a run from beat 0 gave there.
    SequencerEngine straight;
    publish (straight, bank);
    const auto whole = play (straight, 0, 40 * beat, 512);
    for (const long from : { 9 * beat, 30 * beat + sixteenth, 19 * beat - 37 })
    {
        SequencerEngine e;
        publish (e, bank);
        const auto part = play (e, from, 5 * beat, 700);
        // Everything the run from 0 played from the jump's position on, but for the end of a note
        // it started before (the jump never started that note).
        std::vector<Event> expected;
        long startedBefore = -1;
        for (const auto& ev : whole)
        {
            if (ev.sample < from)
            {
                startedBefore = ev.on ? ev.note : -1;
                continue;
            }
            if (ev.sample >= from + 5 * beat)
                break;
            if (! ev.on && ev.note == startedBefore)
            {
                startedBefore = -1;
                continue;
            }
            expected.push_back (ev);
        }
        EXPECT_EQ (part, expected) << "jump to " << from;
    }
    EXPECT_EQ (straight.playingSlot(), expectedAt (40.0 - 1.0e-9) == 48 ? 0 : 8);
}

TEST (PatternBankEngine, AKeyEndsAsItBeganWhenSelectionIsSwitchedWhileItIsDown)
{
    SequencerEngine e;
    auto bank = twoLines();
    publish (e, bank);
    const int key = SlotNotes::lowest + 3;
    play (e, 0, 512, 512, { { 0, key, true } }); // a transposing key: selection is off
    bank.selectByNote = true;
    e.publishBank (bank, false);
    play (e, 512, 512, 512);
    EXPECT_TRUE (e.takeNoteOff (key)) << "its own transposition ends";
    const auto after = play (e, 1024, beat, 512);
    EXPECT_EQ (firstOn (after, 48), sixteenth) << "as written again";

    EXPECT_TRUE (e.takeNoteOn (key));
    bank.selectByNote = false;
    e.publishBank (bank, false);
    play (e, 1024 + beat, 512, 512);
    EXPECT_TRUE (e.takeNoteOff (key)) << "a selecting key's release is the sequencer's too";
    EXPECT_FALSE (e.takeNoteOff (key));
}
