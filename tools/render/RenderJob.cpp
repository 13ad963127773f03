#include "RenderJob.h"

#include "DemoPattern.h"
#include "plugin/BrelvanixProcessor.h"

#include <cmath>

namespace
{
// The host side of an offline render: a transport that plays from bar 1 at a fixed tempo.
struct RenderPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    double sampleRate = 48000.0;
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        return info;
    }
};

bool parseNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    out = t.getDoubleValue();
    return std::isfinite (out);
}

struct LoadedMidi
{
    juce::MidiMessageSequence sequence;
    std::optional<double> tempo;
    juce::String error;
};

LoadedMidi loadMidi (const juce::File& file)
{
    LoadedMidi result;
    if (! file.existsAsFile())
    {
        result.error = "MIDI file not found: " + file.getFullPathName();
        return result;
    }

    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream) || midi.getNumTracks() == 0 || midi.getTimeFormat() == 0)
    {
        result.error = "not a readable Standard MIDI File: " + file.getFullPathName();
        return result;
    }

    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    if (tempos.getNumEvents() > 0)
    {
        const double secondsPerQuarter = tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
        if (secondsPerQuarter > 0.0)
            result.tempo = 60.0 / secondsPerQuarter;
    }

    midi.convertTimestampTicksToSeconds();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        result.sequence.addSequence (*midi.getTrack (t), 0.0);
    result.sequence.sort();
    return result;
}

} // namespace

juce::String renderUsage()
{
    return "usage: brelvanix-render [options] [file.mid]\n"
           "  Renders a Standard MIDI File through Brelvanix to a WAV file; without a MIDI file it\n"
           "  plays the built-in demo acid pattern.\n"
           "  --midi FILE        MIDI file to play (or give it as the last argument)\n"
           "  --out FILE         WAV file to write (default brelvanix-render.wav)\n"
           "  --set ID=VALUE     set a parameter, e.g. --set cutoff=800 --set distMode=Overdrive\n"
           "                     (numbers in the parameter's units, choice names, on/off)\n"
           "  --rate HZ          sample rate, 22050 to 192000 (default 48000)\n"
           "  --block N          block size, 1 to 8192 (default 512)\n"
           "  --tempo BPM        tempo, 20 to 400 (default: the MIDI file's, else 120)\n"
           "  --length SECONDS   length of the render (default: the music plus 2 s)\n"
           "  --quiet            no progress bar\n"
           "  --help             this text\n";
}

ParsedArguments parseRenderArguments (const juce::StringArray& args)
{
    ParsedArguments parsed;
    RenderJob job;

    auto fail = [&parsed] (const juce::String& message) { parsed.error = message; return parsed; };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto value = [&] (juce::String& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        juce::String v;
        double number = 0.0;

        if (arg == "--help" || arg == "-h")
        {
            parsed.helpRequested = true;
            return parsed;
        }
        if (arg == "--quiet")
        {
            job.quiet = true;
        }
        else if (arg == "--midi" || arg == "--out" || arg == "--set" || arg == "--rate" || arg == "--block"
                 || arg == "--tempo" || arg == "--length")
        {
            if (! value (v))
                return fail (arg + " needs a value");

            if (arg == "--midi")
                job.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (arg == "--out")
                job.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (v);
            else if (arg == "--set")
            {
                const auto id = v.upToFirstOccurrenceOf ("=", false, false).trim();
                if (! v.contains ("=") || id.isEmpty())
                    return fail ("--set needs ID=VALUE, got \"" + v + "\"");
                job.overrides.set (id, v.fromFirstOccurrenceOf ("=", false, false).trim());
            }
            else if (! parseNumber (v, number))
                return fail (arg + " needs a number, got \"" + v + "\"");
            else if (arg == "--rate")
            {
                if (number < 22050.0 || number > 192000.0)
                    return fail ("--rate must be between 22050 and 192000 Hz");
                job.sampleRate = number;
            }
            else if (arg == "--block")
            {
                if (number < 1.0 || number > 8192.0 || number != std::floor (number))
                    return fail ("--block must be a whole number from 1 to 8192");
                job.blockSize = (int) number;
            }
            else if (arg == "--tempo")
            {
                if (number < 20.0 || number > 400.0)
                    return fail ("--tempo must be between 20 and 400 bpm");
                job.tempoBpm = number;
            }
            else if (arg == "--length")
            {
                if (number <= 0.0 || number > 3600.0)
                    return fail ("--length must be above 0 and at most 3600 seconds");
                job.lengthSeconds = number;
            }
        }
        else if (arg.startsWith ("-"))
        {
            return fail ("unknown option " + arg);
        }
        else if (job.midiFile == juce::File())
        {
            job.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        }
        else
        {
            return fail ("more than one MIDI file given");
        }
    }

    parsed.job = job;
    return parsed;
}

OverrideValue resolveOverride (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text)
{
    OverrideValue result;
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
    {
        result.error = "unknown parameter \"" + id + "\"";
        return result;
    }

    const auto& range = parameter->getNormalisableRange();
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const int index = choice->choices.indexOf (text, true);
        if (index >= 0)
        {
            result.plain = (float) index;
            return result;
        }
    }
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return { 1.0f, {} };
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return { 0.0f, {} };
    }

    double number = 0.0;
    if (! parseNumber (text, number))
    {
        result.error = "\"" + text + "\" is not a value of " + id;
        return result;
    }
    if (number < range.start || number > range.end)
    {
        result.error = id + " = " + text + " is out of range (" + juce::String (range.start) + " to "
                       + juce::String (range.end) + ")";
        return result;
    }
    result.plain = range.snapToLegalValue ((float) number);
    return result;
}

RenderResult runRender (const RenderJob& job, bool writeFile, std::function<void (double)> progress)
{
    RenderResult result;
    auto fail = [&result] (const juce::String& message) { result.error = message; return std::move (result); };

    LoadedMidi midi;
    if (job.midiFile != juce::File())
    {
        midi = loadMidi (job.midiFile);
        if (midi.error.isNotEmpty())
            return fail (midi.error);
    }
    const double tempo = job.tempoBpm.value_or (midi.tempo.value_or (120.0));
    if (job.midiFile == juce::File())
        midi.sequence = makeDemoPattern (tempo);

    BrelvanixProcessor processor;
    for (int i = 0; i < job.overrides.size(); ++i)
    {
        const auto id = job.overrides.getAllKeys()[i];
        const auto resolved = resolveOverride (processor.apvts, id, job.overrides.getAllValues()[i]);
        if (resolved.error.isNotEmpty())
            return fail (resolved.error);
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (resolved.plain));
    }

    const double musicSeconds = midi.sequence.getNumEvents() > 0 ? midi.sequence.getEndTime() : 0.0;
    const double seconds = job.lengthSeconds.value_or (musicSeconds + 2.0);
    const auto totalSamples = (int) std::ceil (seconds * job.sampleRate);

    processor.setPlayConfigDetails (0, 2, job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);
    RenderPlayHead head;
    head.bpm = tempo;
    head.sampleRate = job.sampleRate;
    processor.setPlayHead (&head);

    // The limiter looks ahead; skipping its latency lines the audio up with the MIDI.
    const int latency = processor.getLatencySamples();
    result.audio.setSize (2, totalSamples);
    result.audio.clear();
    juce::AudioBuffer<float> block (2, job.blockSize);
    juce::MidiBuffer events;
    int nextEvent = 0;
    const bool showProgress = progress != nullptr && seconds > 3.0;
    int lastPercent = -1;

    for (juce::int64 rendered = 0; rendered < totalSamples + latency;)
    {
        const int n = (int) std::min<juce::int64> (job.blockSize, totalSamples + latency - rendered);
        events.clear();
        for (; nextEvent < midi.sequence.getNumEvents(); ++nextEvent)
        {
            const auto* e = midi.sequence.getEventPointer (nextEvent);
            const auto at = (juce::int64) std::llround (e->message.getTimeStamp() * job.sampleRate);
            if (at >= rendered + n)
                break;
            if (! e->message.isMetaEvent())
                events.addEvent (e->message, (int) std::max<juce::int64> (0, at - rendered));
        }

        block.setSize (2, n, false, false, true);
        head.samplePosition = rendered;
        processor.processBlock (block, events);

        for (int i = 0; i < n; ++i)
        {
            const auto out = rendered + i - latency;
            if (out >= 0 && out < totalSamples)
                for (int c = 0; c < 2; ++c)
                    result.audio.setSample (c, (int) out, block.getSample (c, i));
        }
        rendered += n;

        if (showProgress)
        {
            const int percent = (int) (100 * rendered / (totalSamples + latency));
            if (percent != lastPercent)
                progress ((double) percent / 100.0);
            lastPercent = percent;
        }
    }
    processor.releaseResources();
    processor.setPlayHead (nullptr);

    if (writeFile)
    {
        juce::TemporaryFile temporary (job.outputFile);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (! stream->openedOk())
                return fail ("cannot write " + job.outputFile.getFullPathName());
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), job.sampleRate, 2, 24, {}, 0));
            if (writer == nullptr)
                return fail ("cannot write a WAV file at this sample rate");
            stream.release(); // the writer owns the stream now
            if (! writer->writeFromAudioSampleBuffer (result.audio, 0, result.audio.getNumSamples()))
                return fail ("writing " + job.outputFile.getFullPathName() + " failed");
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            return fail ("cannot write " + job.outputFile.getFullPathName());
    }

    result.ok = true;
    return result;
}
