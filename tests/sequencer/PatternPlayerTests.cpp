/*
 * Plays short patterns through PatternPlayer and compares the note events with sample positions
 * worked out by hand or by a separate calculation. patternOf turns text into a pattern, Transport
 * hands it to the player block by block, and the player calls back into Recorder, which adds the
 * block's start to give absolute samples. This makes runs cut into different blocks directly
 * comparable. The player keeps its sounding note and position between blocks, so each scenario
 * uses a Transport of its own, and the order of its block calls is part of the test.
 */
#include "sequencer/PatternPlayer.h"
#include "sequencer/PatternText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// A note change on an absolute sample. Note-offs carry velocity 0, so whole events can be compared
// without a special case.
struct Event
{
    long sample;
    bool on;
    int note;
    int velocity;

    bool operator== (const Event& o) const { return sample == o.sample && on == o.on && note == o.note && velocity == o.velocity; }
};

// Lets a failed comparison print events in the form "on 48 v95 @6000".
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " v" << e.velocity << " @" << e.sample;
}

// Collects events with their absolute sample position and checks that every note-off ends a
// sounding note.
struct Recorder
{
    std::vector<Event> events;
    long blockStart = 0;
    int current = 0; // the sample being advanced to within the block
    // Holds one entry for each note-on still open, so a pitch started twice needs two note-offs.
    std::vector<int> sounding;

    void noteOn (int note, int velocity)
    {
        events.push_back ({ blockStart + current, true, note, velocity });
        sounding.push_back (note);
    }
    void noteOff (int note)
    {
        events.push_back ({ blockStart + current, false, note, 0 });
        const auto it = std::find (sounding.begin(), sounding.end(), note);
        // The assertion returns from the function when the note is missing, which keeps erase from
        // being called with end(). The event is already stored by then and still shows in the
        // comparison.
        ASSERT_NE (it, sounding.end()) << "note-off for a note that is not sounding: " << note;
        sounding.erase (it);
    }
};

// Drives the player through a run of blocks the way the processor does: advanceTo before each
// sample that has an event due.
struct Transport
{
    PatternPlayer player;
    Recorder rec;

    void block (const Pattern& p, SequencerBlock b)
    {
        // beginBlock can itself emit events, such as the release after a stop or a jump, and these
        // belong to the block's first sample.
        rec.current = 0;
        player.beginBlock (p, b, rec);
        // The next event is asked for again after each advance, because handling one event decides
        // when the following one is due. A value of numSamples or more means that nothing is left
        // in this block.
        for (int i = player.nextEventSample(); i < b.numSamples; i = player.nextEventSample())
        {
            // Equal samples are allowed: a slide's note-on and the old note's note-off share one.
            ASSERT_GE (i, rec.current) << "events must come in time order";
            rec.current = i;
            player.advanceTo (i, rec);
        }
        // Moved on only after the block's events are stored, since their positions are counted
        // from the old start.
        rec.blockStart += b.numSamples;
    }

    // A continuously playing transport at a fixed tempo, cut into blocks by the size function.
    void play (const Pattern& p, double beatsPerSample, long totalSamples, const std::function<int (int)>& blockSize,
               int transpose = 0)
    {
        long done = 0;
        // n numbers the blocks for the size function, while done is the position in samples. The
        // beat is computed afresh from done each time, so rounding errors do not add up over
        // thousands of small blocks.
        for (int n = 0; done < totalSamples; ++n)
        {
            // The last block is cut to what remains, so runs with different block sizes end on the
            // same sample.
            const int size = static_cast<int> (std::min<long> (blockSize (n), totalSamples - done));
            block (p, { true, static_cast<double> (done) * beatsPerSample, beatsPerSample, size, transpose });
            done += size;
        }
    }
};

Pattern patternOf (const char* text, float swing = 0.5f, float gate = 0.5f)
{
    Pattern p;
    // Set before parsing, which fills in the steps and the length and leaves swing and gate alone.
    p.swing = swing;
    p.gateLength = gate;
    EXPECT_TRUE (PatternText::parse (text, p)) << text;
    return p;
}

long firstSampleAtOrAfter (double beat, double beatsPerSample)
{
    // The tolerance absorbs rounding. Beat 0.25 at 24000 samples a beat is sample 6000, but a
    // quotient a hair above 6000 would otherwise be rounded up to 6001.
    return static_cast<long> (std::ceil ((beat - PatternPlayer::beatTolerance) / beatsPerSample));
}

std::vector<Event> onsets (const std::vector<Event>& events)
{
    std::vector<Event> out;
    for (const auto& e : events)
        if (e.on)
            out.push_back (e);
    return out;
}
} // namespace

// Every block size gives the very same events on the very same samples, and note-ons land on the
// first sample at or after their step's beat.
TEST (PatternPlayer, NotesStartOnTheirExactSampleAtAnyBlockSize)
{
    const Pattern p = patternOf ("C Ca D#s F . G- _ Cs C' A#a C . Ds D# F+ G");
    const double bps = 133.0 / 60.0 / 44100.0; // steps fall between samples
    // Four seconds are about 35 steps of 4973.7 samples, so the sixteen-step pattern wraps round
    // twice.
    const long total = 44100 * 4;

    // The changing sizes run from 1 to 300, beginning 11, 49, 86. The remainder can be 0 only
    // where n % 5 is 2, and 1 is added there, so no block is empty.
    std::vector<std::pair<const char*, std::function<int (int)>>> sizes {
        { "1", [] (int) { return 1; } },
        { "7", [] (int) { return 7; } },
        { "512", [] (int) { return 512; } },
        { "changing", [] (int n) { return (n * 37 + 11) % 300 + (n % 5 == 0 ? 0 : 1); } },
    };

    Transport reference;
    reference.play (p, bps, total, sizes[2].second);
    // Two empty lists would compare equal, so the reference must hold events for the comparison to
    // mean anything.
    ASSERT_FALSE (reference.rec.events.empty());

    for (const auto& [name, size] : sizes)
    {
        Transport run;
        run.play (p, bps, total, size);
        EXPECT_EQ (run.rec.events, reference.rec.events) << "block size " << name;
    }

    // Plain and slid notes start on the grid; the tie holds, the rest is silent.
    const StepGrid grid (p);
    for (const auto& e : onsets (reference.rec.events))
    {
        const double beat = static_cast<double> (e.sample) * bps;
        // Finds the step an onset belongs to by searching from one sample earlier, as the step's
        // beat lies between the two. Step 1 is due at sample 4973.7 and sounds on 4974, about beat
        // 0.250016; the search starts near 0.249966 and meets the step at 0.25.
        const int64_t step = grid.firstStepFrom (beat - bps + PatternPlayer::beatTolerance);
        EXPECT_EQ (e.sample, firstSampleAtOrAfter (grid.startOf (step), bps)) << e;
    }
}

TEST (PatternPlayer, PlainStepsAreUnaccentedAndAccentsAreFullVelocity)
{
    Transport run;
    run.play (patternOf ("C Ca C'a+ D-"), 2.0 / 48000.0, 24000, [] (int) { return 256; });
    const auto on = onsets (run.rec.events);
    ASSERT_EQ (on.size(), 4u);
    EXPECT_EQ (on[0], (Event { 0, true, 48, PatternPlayer::plainVelocity }));
    EXPECT_EQ (on[1], (Event { 6000, true, 48, 127 }));
    // The ' mark and the + add an octave each, 48 + 12 + 12 = 72, and D- is 48 + 2 - 12 = 38.
    EXPECT_EQ (on[2], (Event { 12000, true, 72, 127 }));
    EXPECT_EQ (on[3], (Event { 18000, true, 38, PatternPlayer::plainVelocity }));
    // Below the voices' accent threshold of 0.75.
    EXPECT_LT (PatternPlayer::plainVelocity / 127.0f, 0.75f);
    // Together with the check above, this makes the plain velocity the highest one below the
    // threshold: 95 / 127 is 0.748 and 96 / 127 is 0.756.
    EXPECT_GE ((PatternPlayer::plainVelocity + 1) / 127.0f, 0.75f);
}

// At 120 bpm and 48 kHz a sixteenth is exactly 6000 samples: the gate, ties, slides and swing
// can be read off as whole numbers.
TEST (PatternPlayer, GateTieSlideAndSwingPlaceNoteEnds)
{
    const double bps = 2.0 / 48000.0;
    struct Case
    {
        const char* name;
        const char* steps;
        // The first step's share of a pair of steps: 0.6 of 12000 samples puts the second step at
        // 7200 and leaves it 4800.
        float swing;
        // The share of its last step that a note sounds for. With 0.5, "C _" ends halfway through
        // the tie at 6000 + 3000 = 9000, and under 60 % swing the two notes last 3600 and 2400
        // samples.
        float gate;
        std::vector<Event> expected;
        // Two sixteenths, with sample 12000 itself left out, so a two-step pattern does not show
        // the first note of its next pass. A case whose last note ends later sets a longer run.
        long length = 12000;
    };
    // The order of events on one sample is part of what is expected. A full gate releases the old
    // note before the new one starts, whereas a slide starts the new note first so that the two
    // overlap. A slide to the same pitch gives no new note-on, and the second step's gate then
    // ends the held note.
    const std::vector<Case> cases {
        { "plain gate 0.5", "C D", 0.5f, 0.5f, { { 0, true, 48, 95 }, { 3000, false, 48, 0 }, { 6000, true, 50, 95 }, { 9000, false, 50, 0 } } },
        { "full gate releases before the next note", "C D", 0.5f, 1.0f,
          { { 0, true, 48, 95 }, { 6000, false, 48, 0 }, { 6000, true, 50, 95 } } },
        { "tie holds through the next step", "C _ . .", 0.5f, 0.5f, { { 0, true, 48, 95 }, { 9000, false, 48, 0 } } },
        { "slide overlaps the next note", "Cs D . .", 0.5f, 0.5f,
          { { 0, true, 48, 95 }, { 6000, true, 50, 95 }, { 6000, false, 48, 0 }, { 9000, false, 50, 0 } } },
        { "slide to the same pitch holds", "Cs C . .", 0.5f, 0.5f, { { 0, true, 48, 95 }, { 9000, false, 48, 0 } } },
        { "slide into a rest holds the whole step", "Cs . . .", 0.5f, 0.5f, { { 0, true, 48, 95 }, { 6000, false, 48, 0 } } },
        { "tie that slides on", "C _s D .", 0.5f, 0.5f,
          { { 0, true, 48, 95 }, { 12000, true, 50, 95 }, { 12000, false, 48, 0 }, { 15000, false, 50, 0 } },
          16000 },
        { "swing 60 % moves the second step", "C D", 0.6f, 0.5f,
          { { 0, true, 48, 95 }, { 3600, false, 48, 0 }, { 7200, true, 50, 95 }, { 9600, false, 50, 0 } } },
        { "swing 75 %", "C D", 0.75f, 1.0f,
          { { 0, true, 48, 95 }, { 9000, false, 48, 0 }, { 9000, true, 50, 95 } } },
    };

    for (const auto& c : cases)
    {
        Transport run;
        // Sizes cycle through 100, 101 and 102, so step starts and note ends fall at varying
        // places inside the blocks.
        run.play (patternOf (c.steps, c.swing, c.gate), bps, c.length, [] (int n) { return 100 + n % 3; });
        EXPECT_EQ (run.rec.events, c.expected) << c.name;
    }
}

TEST (PatternPlayer, RatesSetTheStepLength)
{
    const double bps = 2.0 / 48000.0; // 24000 samples a beat
    const std::vector<std::pair<StepRate, long>> rates {
        { StepRate::eighth, 12000 }, { StepRate::sixteenth, 6000 }, { StepRate::sixteenthTriplet, 4000 }, { StepRate::thirtySecond, 3000 }
    };
    for (const auto& [rate, stepSamples] : rates)
    {
        Pattern p = patternOf ("C C");
        p.rate = rate;
        Transport run;
        // Four steps play the two-step pattern twice; a fifth onset would fall on the first sample
        // after the run.
        run.play (p, bps, stepSamples * 4, [] (int) { return 480; });
        const auto on = onsets (run.rec.events);
        ASSERT_EQ (on.size(), 4u);
        for (size_t i = 0; i < on.size(); ++i)
            EXPECT_EQ (on[i].sample, static_cast<long> (i) * stepSamples);
    }
}

TEST (PatternPlayer, LoopJumpsReleaseAndFollowThePosition)
{
    const Pattern p = patternOf ("C D E F G A B C'", 0.5f, 1.0f);
    const double bps = 2.0 / 48000.0;
    Transport run;
    // Two beats (eight steps) from 0, then the host loops back to beat 0.5 (step 2) mid-note.
    for (int s = 0; s < 48000; s += 500)
        run.block (p, { true, s * bps, bps, 500 });
    const size_t before = run.rec.events.size();
    // With a full gate, C' from step 7 is due to end on sample 48000, the first one of the next
    // block, so it is still sounding here.
    ASSERT_EQ (run.rec.sounding.size(), 1u);
    run.block (p, { true, 0.5, bps, 500 });
    ASSERT_GE (run.rec.events.size(), before + 2);
    EXPECT_EQ (run.rec.events[before], (Event { 48000, false, 60, 0 })) << "the held note ends at the jump";
    EXPECT_EQ (run.rec.events[before + 1], (Event { 48000, true, 52, 95 })) << "step 2 starts exactly at the new position";

    // A jump into the middle of a step waits for the next step.
    run.block (p, { true, 1.1, bps, 3000 });
    // Beat 1.1 lies inside step 4, so the jump only releases E, on the block's first sample. The
    // block ends at beat 1.225, before step 5, and stays silent.
    const Event off = run.rec.events[before + 2];
    EXPECT_FALSE (off.on);
    EXPECT_EQ (off.sample, 48500);
    EXPECT_TRUE (run.rec.sounding.empty());
    // Continues without a jump from 1.1 + 0.125 = 1.225. Step 5 at beat 1.25 is 0.025 beats
    // further on, which is 600 samples.
    run.block (p, { true, 1.1 + 3000 * bps, bps, 3000 });
    const Event next = run.rec.events.back();
    EXPECT_EQ (next, (Event { 48500 + 3000 + 600, true, 57, 95 })) << "step 5 (A) at beat 1.25";
}

// The host's position integrates a tempo change; notes follow the position, not a sample count.
TEST (PatternPlayer, TempoChangesKeepTheLineOnTheBeat)
{
    const Pattern p = patternOf ("C C C C");
    Transport run;
    double beat = 0.0;
    std::vector<long> expected;
    long sample = 0;
    for (int n = 0; n < 800; ++n)
    {
        // The tempo changes after 400 × 240 = 96000 samples, on beat 4. The slower half adds about
        // 3.24 beats, which makes some 29 sixteenths in all, well over the minimum checked at the
        // end.
        const double bpm = n < 400 ? 120.0 : 97.3;
        const double bps = bpm / 60.0 / 48000.0;
        const int size = 240;
        // Reference: each step's beat, found by walking the samples of this block.
        for (int i = 0; i < size; ++i)
        {
            const double b = beat + i * bps;
            const double prev = b - bps;
            // The first step after the previous sample. The small offset moves on to the next step
            // when prev already sits on one, so a step that falls exactly on a sample is counted
            // once.
            const double stepBeat = std::ceil (prev / 0.25 + 1.0e-9) * 0.25;
            if (stepBeat <= b + 1.0e-9 && stepBeat > prev + 1.0e-9)
                expected.push_back (sample + i);
        }
        run.block (p, { true, beat, bps, size });
        // Advances by this block's own tempo, as a host does; multiplying the total sample count
        // by the current tempo would make the position jump at the change.
        beat += size * bps;
        sample += size;
    }
    std::vector<long> got;
    for (const auto& e : onsets (run.rec.events))
        got.push_back (e.sample);
    EXPECT_EQ (got, expected);
    EXPECT_GT (got.size(), 20u);
}

TEST (PatternPlayer, StopReleasesEveryNoteAtOnce)
{
    // Ties and a full gate hold the note through the whole pattern, so within these first 2000
    // samples only the stop can end it.
    const Pattern p = patternOf ("C _ _ _", 0.5f, 1.0f);
    const double bps = 2.0 / 48000.0;
    Transport run;
    run.block (p, { true, 0.0, bps, 1000 });
    ASSERT_EQ (run.rec.sounding.size(), 1u);
    run.block (p, { false, 1000 * bps, bps, 1000 });
    EXPECT_TRUE (run.rec.sounding.empty());
    EXPECT_EQ (run.rec.events.back(), (Event { 1000, false, 48, 0 }));
    const size_t count = run.rec.events.size();
    run.block (p, { false, 2000 * bps, bps, 1000 });
    EXPECT_EQ (run.rec.events.size(), count) << "nothing while stopped";

    // Restarting mid-pattern waits for the next step.
    run.block (p, { true, 0.3, bps, 6000 });
    // The block covers beats 0.3 to 0.55, so the only step starting in it is step 2, at its sample
    // 4800. That is a tie as well, and with no note sounding it gives no event.
    ASSERT_EQ (run.rec.events.size(), count) << "step 1 is a tie: nothing to hold";
}

TEST (PatternPlayer, TranspositionMovesNotesAsTheyStart)
{
    const Pattern p = patternOf ("C D#");
    Transport run;
    run.play (p, 2.0 / 48000.0, 12000, [] (int) { return 64; }, 7);
    const auto on = onsets (run.rec.events);
    ASSERT_EQ (on.size(), 2u);
    EXPECT_EQ (on[0].note, 55);
    EXPECT_EQ (on[1].note, 58);

    Transport high;
    high.play (p, 2.0 / 48000.0, 6000, [] (int) { return 64; }, 90);
    // 48 + 90 = 138 is above 127, and one octave down gives 126. Dropping by octaves keeps the
    // pitch class, which cutting off at 127 would not.
    EXPECT_EQ (onsets (high.rec.events).at (0).note, 48 + 90 - 12) << "kept within MIDI's range by octaves";
}

TEST (PatternPlayer, InternalClockRunsFromTheTopWhileSwitchedOn)
{
    SequencerClock clock;
    const double bps = 2.0 / 48000.0;
    // The arguments are whether the host gives a position, whether it is playing, its beat, the
    // internal switch, the beats per sample and the block size.
    auto b = clock.next (false, false, 0.0, true, bps, 512);
    EXPECT_TRUE (b.running);
    EXPECT_EQ (b.startBeat, 0.0);
    b = clock.next (false, false, 0.0, true, bps, 512);
    EXPECT_DOUBLE_EQ (b.startBeat, 512 * bps);
    // Switching off also forgets the position reached, so the next start is at beat 0 and not at
    // 1024 samples.
    EXPECT_FALSE (clock.next (false, false, 0.0, false, bps, 512).running);
    EXPECT_EQ (clock.next (false, false, 0.0, true, bps, 512).startBeat, 0.0) << "restarts at the top";

    // A host with a position decides alone.
    const auto host = clock.next (true, false, 17.0, true, bps, 512);
    EXPECT_FALSE (host.running);
    EXPECT_TRUE (clock.next (true, true, 17.0, false, bps, 512).running);
}

// Timing from a hostile or broken host is refused without a stuck note or an event outside the
// block.
TEST (PatternPlayer, UnusableTimingPlaysNothingAndLeavesNoNoteHanging)
{
    const Pattern p = patternOf ("C Ds D# F");
    const double bps = 2.0 / 48000.0;
    const double nan = std::nan ("");
    const double inf = std::numeric_limits<double>::infinity();
    // The fields are running, start beat, beats per sample and block size. A start of 1e300 beats
    // is far beyond any 64-bit step number, and 10 beats a sample would pass forty sixteenths on
    // each sample.
    const std::vector<SequencerBlock> blocks {
        { true, nan, bps, 256 },   { true, 0.0, nan, 256 },     { true, inf, bps, 256 }, { true, 1.0e300, bps, 256 },
        { true, -1.0e300, bps, 256 }, { true, 0.0, -bps, 256 }, { true, 0.0, 0.0, 256 }, { true, 0.0, 10.0, 256 },
        { true, -3.3, bps, 256 },  { true, 0.0, bps, 0 },       { true, 5.0, bps, -5 },
    };
    for (const auto& bad : blocks)
    {
        Transport run;
        // Starts C, whose gate would end at 3000, so a note is sounding when the odd block
        // arrives. The stopped block after it must leave nothing held.
        run.block (p, { true, 0.0, bps, 300 });
        run.block (p, bad);
        run.block (p, { false, 0.0, bps, 10 });
        EXPECT_TRUE (run.rec.sounding.empty()) << bad.startBeat << " " << bad.beatsPerSample;
        for (const auto& e : run.rec.events)
            EXPECT_LT (e.sample, 300 + std::max (bad.numSamples, 0) + 10);
    }

    // Pre-roll: negative positions play the pattern's last steps and arrive at step 0 on beat 0.
    Transport preroll;
    // The recorder counts from 0 while the position starts 12000 samples before beat 0, so beat 0
    // is recorded as sample 12000. The half beat before it covers steps 2 and 3.
    for (int s = -12000; s < 6000; s += 1000)
        preroll.block (p, { true, s * bps, bps, 1000 });
    const auto on = onsets (preroll.rec.events);
    ASSERT_FALSE (on.empty());
    bool stepZero = false;
    for (const auto& e : on)
        stepZero = stepZero || (e.sample == 12000 && e.note == 48);
    EXPECT_TRUE (stepZero);
}
