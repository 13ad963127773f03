#include "MidiLoading.h"

#include "SystemPaths.h"

#include <cmath>

LoadedMidi loadMidiFile (const juce::File& file, std::optional<double> tempoBpm)
{
    LoadedMidi result;
    const auto name = file.getFullPathName();

    system_paths::Status info {};
    if (system_paths::status (file, info) != 0)
    {
        result.error = "MIDI file not found: " + name;
        return result;
    }
    if (S_ISDIR (info.st_mode))
    {
        result.error = name + " is a folder, not a MIDI file";
        return result;
    }
    if (! S_ISREG (info.st_mode))
    {
        result.error = name + " is not a regular file, so not a MIDI file";
        return result;
    }
    if ((juce::int64) info.st_size > largestMidiFile)
    {
        result.error = name + " is too large for a MIDI file";
        return result;
    }

    // The file may have grown since: no more than one byte past the limit is read.
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk())
    {
        result.error = "cannot read the MIDI file " + name;
        return result;
    }
    in.readIntoMemoryBlock (bytes, (ssize_t) largestMidiFile + 1);
    return loadMidiData (bytes.getData(), bytes.getSize(), tempoBpm, name);
}

LoadedMidi loadMidiData (const void* data, size_t size, std::optional<double> tempoBpm, const juce::String& name)
{
    LoadedMidi result;
    if ((juce::int64) size > largestMidiFile)
    {
        result.error = name + " is too large for a MIDI file";
        return result;
    }

    // No matching note-offs: that search costs the square of the events on a hostile file, and
    // the render plays the file's own note-offs.
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile midi;
    if (! midi.readFrom (stream, false) || midi.getNumTracks() == 0 || midi.getTimeFormat() == 0)
    {
        result.error = "not a readable Standard MIDI File: " + name;
        return result;
    }

    // SMPTE time: the high byte is minus the frames per second, the low byte the ticks per frame.
    const int timeFormat = midi.getTimeFormat();
    if (timeFormat < 0 && (timeFormat & 0xff) == 0)
    {
        result.error = name + " counts time in SMPTE frames of 0 ticks: its events have no times";
        return result;
    }

    int events = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        events += midi.getTrack (t)->getNumEvents();
    if (events > mostMidiEvents)
    {
        result.error = name + " holds " + juce::String (events) + " events, more than a render plays ("
                       + juce::String (mostMidiEvents) + ")";
        return result;
    }

    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    if (tempos.getNumEvents() > 0)
    {
        const double secondsPerQuarter = tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter > 0.0)
            result.fileTempo = 60.0 / secondsPerQuarter;
    }

    if (tempoBpm.has_value() && timeFormat > 0)
    {
        // Ticks per quarter note: at a fixed tempo a tick lasts 60 / (bpm * ticks per quarter).
        const double secondsPerTick = 60.0 / (*tempoBpm * timeFormat);
        for (int t = 0; t < midi.getNumTracks(); ++t)
        {
            juce::MidiMessageSequence track (*midi.getTrack (t));
            for (auto* e : track)
                e->message.setTimeStamp (e->message.getTimeStamp() * secondsPerTick);
            result.sequence.addSequence (track, 0.0);
        }
    }
    else
    {
        if (tempoBpm.has_value())
            result.warnings.add (name + " counts time in SMPTE frames, not beats: its notes keep their times and "
                                 "--tempo sets only the tempo the instrument follows");
        midi.convertTimestampTicksToSeconds();
        for (int t = 0; t < midi.getNumTracks(); ++t)
            result.sequence.addSequence (*midi.getTrack (t), 0.0);
    }
    result.sequence.sort();

    // A tempo of 0 in the file or a tick count beyond a double's range would put events nowhere.
    for (const auto* e : result.sequence)
    {
        if (! std::isfinite (e->message.getTimeStamp()) || e->message.getTimeStamp() < 0.0)
        {
            result = {};
            result.error = name + " places events at times that are not finite: not a usable MIDI file";
            return result;
        }
    }

    int notes = 0;
    for (const auto* e : result.sequence)
        notes += e->message.isNoteOn() ? 1 : 0;
    if (notes == 0)
        result.warnings.add (name + " has no notes: the render is silence");
    return result;
}
