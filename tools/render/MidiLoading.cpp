#include "MidiLoading.h"

#include <sys/stat.h>

namespace
{
// Far beyond any real song; a bigger "MIDI file" is something else and would only fill memory.
constexpr juce::int64 largestMidiFile = 64 * 1024 * 1024;
} // namespace

LoadedMidi loadMidiFile (const juce::File& file, std::optional<double> tempoBpm)
{
    LoadedMidi result;
    const auto name = file.getFullPathName();

    struct stat info {};
    if (::stat (name.toRawUTF8(), &info) != 0)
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

    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream) || midi.getNumTracks() == 0 || midi.getTimeFormat() == 0)
    {
        result.error = "not a readable Standard MIDI File: " + name;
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

    const int timeFormat = midi.getTimeFormat();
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

    int notes = 0;
    for (const auto* e : result.sequence)
        notes += e->message.isNoteOn() ? 1 : 0;
    if (notes == 0)
        result.warnings.add (name + " has no notes: the render is silence");
    return result;
}
