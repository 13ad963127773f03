/*
 * Drives the sequencer engine block by block, as a host would, and checks which notes it emits and
 * which incoming keys it claims. Settings go in through publish and are in force from the next
 * beginBlock on, so the tests publish first, run a block, and only then offer keys. Within a
 * block, nextEventSample and advanceTo step from event to event, and the emitted notes land in a
 * recording sink. The results of takeNoteOn and takeNoteOff tell whether the sequencer took the
 * key or left it to sound by itself.
 */
#include "sequencer/PatternText.h"
#include "sequencer/SequencerEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records what the engine plays, in order, as (on, note) pairs; the second argument of noteOn is
// dropped, so these tests say nothing about it.
struct Notes
{
    std::vector<std::pair<bool, int>> events;
    void noteOn (int note, int) { events.push_back ({ true, note }); }
    void noteOff (int note) { events.push_back ({ false, note }); }
};

SequencerSettings playing (const char* steps)
{
    SequencerSettings s;
    s.enabled = true;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE (PatternText::parse (steps, s.pattern));
    return s;
}

// One block with the host playing at 120 bpm and 48 kHz (a sixteenth is 6000 samples).
void block (SequencerEngine& e, Notes& n, long start, int size, bool hostPlaying = true)
{
    // Quarter notes per sample: 120 bpm is 2 per second, so 6000 samples make 0.25, one sixteenth.
    const double bps = 2.0 / 48000.0;
    e.beginBlock (true, hostPlaying, static_cast<double> (start) * bps, bps, size, n);
    // Event samples count from the block's start, and a result of size or more means nothing is
    // left in this block. The loop ends only because advanceTo moves the next event on.
    for (int i = e.nextEventSample(); i < size; i = e.nextEventSample())
        e.advanceTo (i, n);
}
} // namespace

TEST (SequencerEngine, HeldKeysTransposeFromC3AndTheLastHeldWins)
{
    SequencerEngine e;
    Notes n;
    e.publish (playing ("C C C C"));
    block (e, n, 0, 10); // picks the settings up
    EXPECT_TRUE (e.takeNoteOn (65));
    EXPECT_TRUE (e.takeNoteOn (57));
    // Covers samples 10 to 6009, so the step at 6000 is its last event and events.back() is that
    // step's note-on. The blocks below end ten samples past 12000 and 18000 for the same reason.
    block (e, n, 10, 6000);
    EXPECT_EQ (n.events.back(), std::make_pair (true, 48 - 3)) << "A2 held last: three down";
    EXPECT_TRUE (e.takeNoteOff (57));
    block (e, n, 6010, 6000);
    EXPECT_EQ (n.events.back(), std::make_pair (true, 48 + 5)) << "back to F3";
    EXPECT_TRUE (e.takeNoteOff (65));
    block (e, n, 12010, 6000);
    EXPECT_EQ (n.events.back(), std::make_pair (true, 48)) << "no key: as written";
    EXPECT_FALSE (e.takeNoteOff (70)) << "a key pressed before the sequencer came on ends its own note";
}

TEST (SequencerEngine, AKeyInsideTheBlockTransposesTheStepsFromItsOwnSample)
{
    // As the processor does it: the MIDI events of a sample, then the sequencer's events there.
    SequencerEngine e;
    Notes n;
    e.publish (playing ("C C C C"));
    const double bps = 2.0 / 48000.0;
    const struct { int at; bool down; } keys[] = { { 0, true }, { 9000, false }, { 12000, true }, { 18000, false } };
    // One block of 24000 samples holds four steps, at 0, 6000, 12000 and 18000.
    e.beginBlock (true, true, 0.0, bps, 24000, n);
    size_t next = 0;
    for (int i = 0; i < 24000; ++i)
    {
        // Keys go before the sequencer's events of the same sample; the other way round, the press
        // at 0 would miss the step that starts there.
        for (; next < std::size (keys) && keys[next].at == i; ++next)
            EXPECT_TRUE (keys[next].down ? e.takeNoteOn (62) : e.takeNoteOff (62));
        if (e.nextEventSample() <= i)
            e.advanceTo (i, n);
    }
    std::vector<int> ons;
    for (const auto& [on, note] : n.events)
        if (on)
            ons.push_back (note);
    // The release at 9000 falls between steps and the press at 12000 comes back in time, so only
    // the step at 18000 plays untransposed.
    EXPECT_EQ (ons, (std::vector<int> { 48 + 2, 48 + 2, 48 + 2, 48 })) << "pressed on the steps' own samples, let go on the last's";
}

TEST (SequencerEngine, SwitchingOffOrStoppingEndsTheSequencersNote)
{
    SequencerEngine e;
    Notes n;
    e.publish (playing ("C _ _ _"));
    // The ties hold the note past sample 1000, so there is still one sounding for the switch-off
    // to end.
    block (e, n, 0, 1000);
    ASSERT_EQ (n.events, (std::vector<std::pair<bool, int>> { { true, 48 } }));
    EXPECT_EQ (e.playingStep(), 0);

    SequencerSettings off = playing ("C _ _ _");
    off.enabled = false;
    e.publish (off);
    block (e, n, 1000, 1000);
    EXPECT_EQ (n.events.back(), std::make_pair (false, 48));
    EXPECT_EQ (e.playingStep(), -1);
    EXPECT_FALSE (e.takeNoteOn (60)) << "keys sound again once it is off";

    e.publish (playing ("C _ _ _"));
    block (e, n, 0, 1000);
    block (e, n, 1000, 1000, false);
    EXPECT_EQ (n.events.back(), std::make_pair (false, 48)) << "transport stop";
    // On and off by the switch, then on and off by the stop: neither ending sends a second
    // note-off.
    EXPECT_EQ (n.events.size(), 4u);
}

TEST (SequencerEngine, PlayingStepFollowsThePatternAcrossItsLength)
{
    SequencerEngine e;
    Notes n;
    e.publish (playing ("C D E"));
    std::vector<int> shown;
    for (long s = 0; s < 6 * 6000; s += 6000)
    {
        // Each block spans exactly one step, so playingStep afterwards names the step just run;
        // the fourth block wraps to 0.
        block (e, n, s, 6000);
        shown.push_back (e.playingStep());
    }
    EXPECT_EQ (shown, (std::vector<int> { 0, 1, 2, 0, 1, 2 }));
}

TEST (SequencerEngine, KeysTransposeOnlyWhileTheLinePlaysAndSoundWhileItStands)
{
    // hasPosition / hostPlaying / run switch: whether the line runs in that block, and so whether a
    // key pressed in it is taken.
    const struct { bool hasPosition, hostPlaying, runSwitch, takesKeys; const char* what; } cases[] = {
        { true, true, false, true, "host playing" },
        { true, false, false, false, "host stopped" },
        { true, false, true, false, "host stopped, run switch on: the host's transport decides" },
        { false, false, true, true, "no host position, run switch on" },
        { false, false, false, false, "no host position, run switch off" },
    };
    for (const auto& c : cases)
    {
        SequencerEngine e;
        Notes n;
        auto settings = playing ("C C C C");
        settings.running = c.runSwitch;
        e.publish (settings);
        const double bps = 2.0 / 48000.0;
        // Called directly because the block helper always reports a host position.
        e.beginBlock (c.hasPosition, c.hostPlaying, 0.0, bps, 64, n);
        EXPECT_EQ (e.takeNoteOn (65), c.takesKeys) << c.what;
        EXPECT_EQ (e.takeNoteOff (65), c.takesKeys) << c.what << ": the release goes where the press went";
    }
}

TEST (SequencerEngine, AKeyPressedWhileTheLineStoodEndsItsOwnNoteAfterTheLineStarts)
{
    SequencerEngine e;
    Notes n;
    e.publish (playing ("C C C C"));
    block (e, n, 0, 100, false);
    EXPECT_FALSE (e.takeNoteOn (65)) << "stopped: the key sounds";
    block (e, n, 0, 6000);
    EXPECT_EQ (n.events.front(), std::make_pair (true, 48)) << "the line starts as written: the sounding key is no transposition";
    EXPECT_FALSE (e.takeNoteOff (65)) << "its release ends the key's own note";
    EXPECT_TRUE (e.takeNoteOn (62)) << "running: a key transposes";
    // Cleared so that front() is the first event of the next block, the step at 6000.
    n.events.clear();
    block (e, n, 6000, 6000);
    ASSERT_FALSE (n.events.empty());
    EXPECT_EQ (n.events.front(), std::make_pair (true, 48 + 2));

    block (e, n, 12000, 100, false);
    EXPECT_TRUE (e.takeNoteOff (62)) << "held through the stop: its release is still the sequencer's";
    EXPECT_FALSE (e.takeNoteOn (62)) << "pressed again while stopped: it sounds";
}
