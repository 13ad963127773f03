/*
 * Exports patterns and chains to MIDI files in a temporary directory and reads them back to check
 * the events tick by tick. The single-pattern test covers tempo, velocities and slides over
 * repeated bars; the chain test covers the order of the slots, their step rates and where the file
 * ends. Exports that must be refused run against a target that already has content, which has to
 * survive. Each test makes its own directory and deletes it at the end.
 */
#include "plugin/PatternMidiFile.h"
#include "sequencer/PatternText.h"

#include <gtest/gtest.h>

namespace
{
// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A failed read
// therefore still returns a file, and callers check the track count before touching track 0. The
// stream closes on return, before the directory is deleted.
juce::MidiFile readBack (const juce::File& f)
{
    juce::FileInputStream in (f);
    juce::MidiFile file;
    EXPECT_TRUE (in.openedOk());
    EXPECT_TRUE (file.readFrom (in));
    return file;
}
} // namespace

TEST (PatternMidiFile, WritesNotesVelocitiesAndOverlapsOnTheTickGrid)
{
    Pattern p;
    ASSERT_TRUE (PatternText::parse ("Ca Ds D# .", p));
    const auto dir = juce::File::createTempFile ("midi-export");
    ASSERT_TRUE (dir.createDirectory());
    const auto target = dir.getChildFile ("line.mid");

    ASSERT_TRUE (PatternMidiFile::write (p, 2, 132.0, target));
    const auto file = readBack (target);
    EXPECT_EQ (file.getTimeFormat(), PatternMidiFile::ticksPerQuarter);
    ASSERT_EQ (file.getNumTracks(), 1);

    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    // The file stores whole microseconds per quarter note: 60 / 132 s becomes about 454545, which
    // reads back as roughly 132.0001 bpm, hence the tolerance.
    EXPECT_NEAR (60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 132.0, 0.01);

    std::vector<std::tuple<double, bool, int, int>> notes;
    const auto* track = file.getTrack (0);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& m = track->getEventPointer (i)->message;
        // A note-off can carry a release velocity of its own, so it is recorded as 0 to keep that
        // out of the comparison.
        if (m.isNoteOnOrOff())
            notes.emplace_back (m.getTimeStamp(), m.isNoteOn(), m.getNoteNumber(), m.isNoteOn() ? m.getVelocity() : 0);
    }
    // The four sixteenths last one beat, so two bars hold eight passes, each with three notes (the
    // rest adds none) of an on and an off: 48 events.
    ASSERT_EQ (notes.size(), 2u * 4u * 6u) << "two bars of four repeats";
    EXPECT_EQ (notes[0], std::make_tuple (0.0, true, 48, 127));
    EXPECT_EQ (notes[1], std::make_tuple (120.0, false, 48, 0));
    EXPECT_EQ (notes[2], std::make_tuple (240.0, true, 50, 95));
    // The slid note still sounds when the next one starts.
    EXPECT_EQ (notes[3], std::make_tuple (480.0, true, 51, 95));
    // 30 ticks past the next start at 480, whereas the unslid first note lasts 120, half of its
    // 240-tick step.
    EXPECT_EQ (notes[4], std::make_tuple (510.0, false, 50, 0));
    dir.deleteRecursively();
}

TEST (PatternMidiFile, RefusedExportsLeaveTheTargetAsItWas)
{
    const auto dir = juce::File::createTempFile ("midi-export");
    ASSERT_TRUE (dir.createDirectory());
    const auto target = dir.getChildFile ("keep.mid");
    ASSERT_TRUE (target.replaceWithText ("older file"));

    Pattern invalid;
    invalid.length = 0;
    Pattern valid;
    EXPECT_FALSE (PatternMidiFile::write (invalid, 1, 120.0, target));
    EXPECT_FALSE (PatternMidiFile::write (valid, 0, 120.0, target));
    EXPECT_FALSE (PatternMidiFile::write (valid, 257, 120.0, target));
    // Pattern and bar count are fine here; the export fails because the target is a directory.
    EXPECT_FALSE (PatternMidiFile::write (valid, 1, 120.0, dir));
    EXPECT_EQ (target.loadFileAsString(), "older file");
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left behind";
    dir.deleteRecursively();
}

TEST (PatternMidiFile, AChainIsWrittenAsOnePassThroughItsSlots)
{
    // A1 twice (a beat of sixteenths each), then B2 once (two beats of eighths, one slid).
    PatternBank bank;
    ASSERT_TRUE (PatternText::parse ("C C . Ca", bank.slots[0]));
    ASSERT_TRUE (PatternText::parse ("G Gs A .", bank.slots[9]));
    bank.slots[9].rate = StepRate::eighth;
    bank.chain = *PatternChain::parse ("A1x2,B2");
    const auto dir = juce::File::createTempFile ("midi-export");
    ASSERT_TRUE (dir.createDirectory());
    const auto target = dir.getChildFile ("chain.mid");
    ASSERT_TRUE (PatternMidiFile::writeChain (bank, 120.0, target));
    const auto file = readBack (target);
    ASSERT_EQ (file.getNumTracks(), 1);

    constexpr double q = PatternMidiFile::ticksPerQuarter;
    std::vector<std::tuple<double, bool, int>> notes;
    double end = 0.0;
    const auto* track = file.getTrack (0);
    for (int i = 0; i < track->getNumEvents(); ++i)
    {
        const auto& m = track->getEventPointer (i)->message;
        if (m.isNoteOnOrOff())
            notes.emplace_back (m.getTimeStamp(), m.isNoteOn(), m.getNoteNumber());
        // Counts events that are not notes too: the last note-off is at 3.25 q, so the end at 4 q,
        // after B2's closing rest, has to come from another event.
        end = std::max (end, m.getTimeStamp());
    }
    // A1's steps are q / 4 long and B2's q / 2, so two passes of A1 end at 2 q, where B2 starts.
    // Unslid notes last half a step; the slid G runs q / 32 into the A.
    const std::vector<std::tuple<double, bool, int>> expected {
        { 0.0, true, 48 }, { q / 8, false, 48 }, { q / 4, true, 48 }, { 3 * q / 8, false, 48 },
        { 3 * q / 4, true, 48 }, { 7 * q / 8, false, 48 },                                        // A1
        { q, true, 48 }, { 9 * q / 8, false, 48 }, { 5 * q / 4, true, 48 }, { 11 * q / 8, false, 48 },
        { 7 * q / 4, true, 48 }, { 15 * q / 8, false, 48 },                                       // A1 again
        { 2 * q, true, 55 }, { 2 * q + q / 4, false, 55 }, { 2.5 * q, true, 55 }, { 3 * q, true, 57 },
        { 3 * q + q / 32, false, 55 }, { 3 * q + q / 4, false, 57 },                             // B2, slid
    };
    EXPECT_EQ (notes, expected);
    EXPECT_EQ (end, 4 * q) << "the file ends where the chain does";

    // Without a chain there is nothing to write, and the target stays as it was.
    bank.chain = {};
    const auto kept = dir.getChildFile ("kept.mid");
    ASSERT_TRUE (kept.replaceWithText ("older file"));
    EXPECT_FALSE (PatternMidiFile::writeChain (bank, 120.0, kept));
    EXPECT_EQ (kept.loadFileAsString(), "older file");
    dir.deleteRecursively();
}
