#pragma once

// Runs the real brelvanix-render binary as a child process, with its output caught in files, and
// reads what it wrote.

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace juce
{
// Lets test failures show a list of names as text.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ \"" << names.joinIntoString ("\", \"").toStdString() << "\" }";
}
} // namespace juce

namespace render_test
{
struct ToolRun
{
    int exitCode = -1;          // -1 when ended by a signal
    int endedBySignal = 0;
    juce::String out, err;
    long peakResidentKiB = 0;   // the child's own peak resident set (getrusage of the child)
};

// A started child, for tests that interrupt it.
struct StartedTool
{
    pid_t pid = -1;
    juce::File outFile, errFile;

    ToolRun wait()
    {
        ToolRun run;
        int status = 0;
        struct rusage usage {};
        while (::wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR)
        {
        }
        if (WIFEXITED (status))
            run.exitCode = WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            run.endedBySignal = WTERMSIG (status);
        run.peakResidentKiB = usage.ru_maxrss;
        run.out = outFile.loadFileAsString();
        run.err = errFile.loadFileAsString();
        outFile.deleteFile();
        errFile.deleteFile();
        return run;
    }
};

inline StartedTool startTool (const juce::StringArray& args, const juce::File& scratch)
{
    StartedTool started;
    started.outFile = scratch.getNonexistentChildFile ("tool-stdout", ".txt");
    started.outFile.create();
    started.errFile = scratch.getNonexistentChildFile ("tool-stderr", ".txt");
    started.errFile.create();

    std::vector<std::string> strings { BRELVANIX_RENDER_BINARY };
    for (const auto& a : args)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, started.outFile.getFullPathName().toRawUTF8(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, started.errFile.getFullPathName().toRawUTF8(), O_WRONLY, 0);
    if (::posix_spawn (&started.pid, BRELVANIX_RENDER_BINARY, &actions, nullptr, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return started;
}

// The scratch folder holds the caught output only while the child runs.
inline ToolRun runTool (const juce::StringArray& args, const juce::File& scratch)
{
    auto started = startTool (args, scratch);
    if (started.pid < 0)
        return {};
    return started.wait();
}

struct Wav
{
    bool ok = false;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> audio;
};

inline Wav readWav (const juce::File& file, bool withSamples = true)
{
    Wav wav;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return wav;
    wav.ok = true;
    wav.sampleRate = reader->sampleRate;
    wav.channels = (int) reader->numChannels;
    wav.length = reader->lengthInSamples;
    if (! withSamples)
        return wav;
    wav.audio.setSize (wav.channels, (int) reader->lengthInSamples);
    reader->read (&wav.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return wav;
}

// The first sample that is not exact silence in any channel, or -1.
inline int firstSoundingSample (const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (audio.getSample (c, i) != 0.0f)
                return i;
    return -1;
}

// A one-track MIDI file at 960 ticks per quarter with one note; a tempo event when `bpm` is above 0.
inline juce::File writeMidiFile (const juce::File& file, double bpm, double startTick, double endTick, int note = 57)
{
    juce::MidiMessageSequence track;
    if (bpm > 0.0)
        track.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60.0e6 / bpm)), 0.0);
    if (note >= 0)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), startTick);
        track.addEvent (juce::MidiMessage::noteOff (1, note), endTick);
    }
    else
    {
        track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), startTick);
    }
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace render_test
