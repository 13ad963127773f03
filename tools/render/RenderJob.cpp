/*
 * Renders music through the instrument offline, into one WAV, a folder of WAVs or a buffer in
 * memory, and turns a command line into the job that asks for it. prepareMusic fixes events, tempo
 * and length once; configure and configureRender set up a processor; renderThrough plays blocks
 * into a sink that writes or copies them. The order matters: the preset comes first, the overrides
 * go on top, and the sequencer is set up from what the preset left in the state. The setup
 * functions return their error as text, empty on success. Each rendered file or buffer gets a
 * processor of its own.
 */
#include "RenderJob.h"

#include "DemoPattern.h"
#include "MidiLoading.h"
#include "OutputFile.h"
#include "Naming.h"
#include "SystemPaths.h"
#include "io/NumberText.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/QualityPreference.h"
#include "presets/PatternBankFile.h"
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"
#include "sequencer/SlotTiming.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// The host side of an offline render: a transport that plays from bar 1 at a fixed tempo, and
// stops (staying where it stopped) at playingUntil.
struct RenderPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    double sampleRate = 48000.0;
    // The first sample of the block about to be played; renderThrough sets it before each
    // processBlock call.
    juce::int64 samplePosition = 0;
    juce::int64 playingUntil = std::numeric_limits<juce::int64>::max();

    // The position freezes at playingUntil while samplePosition goes on, so a stopped transport
    // keeps showing the musical place where it stopped. With playingUntil at 384000, 48000 Hz and
    // 120 bpm, every later call gives 8 s and beat 16, not playing. The beat is worked out from
    // one tempo for the whole render.
    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto position = std::min (samplePosition, playingUntil);
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (samplePosition < playingUntil);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
        return info;
    }
};

// What a sequencer render plays without --length: four bars of 4/4.
constexpr double sequencerBeats = 16.0;

// More events than this in one block are played in shorter blocks.
constexpr int mostEventsPerBlock = 1024;

// The longest render, given or taken from the music.
constexpr double longestRenderSeconds = 3600.0;

// Selects the presets of a batch, and its length is what is cut off before a file name is made:
// "Factory/Bass/Knock Acid" goes on as "Bass/Knock Acid".
const juce::String factoryPrefix ("Factory/");

// The music of a job, shared by every file of a batch.
struct Music
{
    // Event times are seconds from the start of the render and must ascend: renderThrough walks
    // the events once and stops at the first one beyond the current block.
    juce::MidiMessageSequence sequence;
    double tempo = 120.0;
    // The length of the output, tail included, as against the length of the notes alone.
    double seconds = 0.0;
    // Samples per file, without the latency that renderThrough plays in addition and drops.
    juce::int64 totalSamples = 0;
    // The transport plays for the first this many samples the processor renders.
    juce::int64 transportSamples = std::numeric_limits<juce::int64>::max();
};

// One pass of the job's chain through its bank file's slots; 0 without both (the pattern of an
// empty bank's first slot is only known once the preset is loaded: four bars then).
double chainBeats (const RenderJob& job)
{
    // 0 leaves the choice to the caller, which takes the larger of this and sequencerBeats.
    if (job.chainText.isEmpty() || job.bankFile == juce::File())
        return 0.0;
    // A bank that cannot be loaded is no error here. configureBank loads the same file again and
    // reports it, so the length computed meanwhile is never used for a render.
    auto bank = PatternBankFile::load (job.bankFile);
    const auto chain = PatternChain::parse (job.chainText.toStdString());
    if (! bank || ! chain)
        return 0.0;
    // The chain of the command line replaces the one stored in the file before the clock adds up
    // its beats, as configureBank does for the render itself.
    bank->chain = *chain;
    SlotTiming::ChainClock clock;
    clock.setChain (*bank);
    return clock.totalBeats();
}

// Fills `music`, or returns false with result.error set. It runs before any processor exists, so
// one result serves every file of a batch, and the length cannot depend on a preset.
bool prepareMusic (const RenderJob& job, Music& music, RenderResult& result)
{
    if (job.midiFile != juce::File())
    {
        auto midi = loadMidiFile (job.midiFile, job.tempoBpm);
        if (midi.error.isNotEmpty())
        {
            result.error = midi.error;
            return false;
        }
        result.warnings.addArray (midi.warnings);
        music.sequence = std::move (midi.sequence);
        // A tempo given on the command line wins over the file's, and 120 stands in when neither
        // is known. This is the tempo the play head reports.
        music.tempo = job.tempoBpm.value_or (midi.fileTempo.value_or (120.0));
    }
    else
    {
        // Without a MIDI file and without the sequencer the demo plays; with the sequencer the
        // sequence stays empty, and the length comes from the beats below.
        music.tempo = job.tempoBpm.value_or (120.0);
        // The sequencer plays on its own; the demo would only transpose it.
        if (! job.sequencer)
            music.sequence = makeDemoPattern (music.tempo);
    }

    // An empty sequence counts as 0 s, so a MIDI file without events still gives the 2 s tail.
    double musicSeconds = music.sequence.getNumEvents() > 0 ? music.sequence.getEndTime() : 0.0;
    // The longest of the three wins: the MIDI events, four bars, or one pass of the chain. At 120
    // bpm, 16 beats are 8 s; a chain of 32 beats makes it 16 s.
    if (job.sequencer)
        musicSeconds = std::max (musicSeconds, std::max (sequencerBeats, chainBeats (job)) * 60.0 / music.tempo);
    // The tail counts towards the limit, so music of 3598 s still passes. With --length the music
    // may be longer than the limit, since only its beginning is rendered.
    if (! job.lengthSeconds && musicSeconds + 2.0 > longestRenderSeconds)
    {
        result.error = "the MIDI file plays for " + juce::String (NumberText::fixed (musicSeconds, 1))
                       + " s, longer than a render (" + juce::String (NumberText::fixed (longestRenderSeconds, 0))
                       + " s); --length renders its beginning";
        return false;
    }
    music.seconds = job.lengthSeconds.value_or (musicSeconds + 2.0);
    // Rounded up, so a fraction of a sample at the end is not lost. Four bars at 120 bpm and 48000
    // Hz give 8 s of music and 10 s of output: 480000 samples, of which the transport plays the
    // first 384000.
    music.totalSamples = (juce::int64) std::ceil (music.seconds * job.sampleRate);
    // A sequencer render given its length plays to its end; one without stops the transport after
    // the music, so that the last notes ring out in the tail as after a stop in a DAW.
    if (job.sequencer && ! job.lengthSeconds)
        music.transportSamples = (juce::int64) std::ceil (musicSeconds * job.sampleRate);
    return true;
}

// False also when the status call fails, so a missing file and a FIFO are both turned down before
// loadPreset is asked to open anything.
bool isRegularFile (const juce::File& file)
{
    system_paths::Status info {};
    return system_paths::status (file, info) == 0 && S_ISREG (info.st_mode);
}

// The preset (when named) first, then the overrides on top of it.
juce::String configure (BrelvanixProcessor& processor, const juce::String& presetName,
                        const juce::StringPairArray& overrides)
{
    // An empty name leaves the processor as constructed. renderBatch uses this to check the
    // overrides alone before it makes a folder.
    if (presetName.isNotEmpty())
    {
        auto& library = processor.presetManager;
        const auto all = library.getAllPresets();
        // The name must match one in the library exactly. Only after that fails is its length
        // tested, and only then is the search for near names made.
        if (! all.contains (presetName))
        {
            if (const auto refusal = refusalOfLongName (presetName, "preset name"); refusal.isNotEmpty())
                return refusal + " (brelvanix-render --list-presets shows every preset)";
            const auto nearest = nearestNames (presetName, all);
            return "unknown preset \"" + printableName (presetName) + "\""
                   + (nearest.isEmpty() ? juce::String() : "; nearest: \"" + nearest.joinIntoString ("\", \"") + "\"")
                   + " (brelvanix-render --list-presets shows every preset)";
        }
        // Only a regular file is read: a FIFO in the preset folder would block the render forever.
        if (! isRegularFile (library.getFileForName (presetName)) || ! library.loadPreset (presetName))
            return "cannot load preset \"" + printableName (presetName) + "\": not a readable preset file";
    }

    // Overrides go in one by one and stop at the first error, leaving the earlier ones set; the
    // callers give the processor up in that case.
    for (int i = 0; i < overrides.size(); ++i)
    {
        const auto id = overrides.getAllKeys()[i];
        const auto resolved = resolveOverride (processor.apvts, id, overrides.getAllValues()[i]);
        if (resolved.error.isNotEmpty())
            return resolved.error;
        auto* parameter = processor.apvts.getParameter (id);
        // The host-side setter takes the 0..1 form, while resolveOverride answers in the
        // parameter's own units.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (resolved.plain));
    }
    return {};
}

// The sequencer as the job asks: off, or on with the pattern named on the command line, else the
// preset's own, else the first factory pattern.
juce::String configureSequencer (BrelvanixProcessor& processor, const RenderJob& job);
// The bank, slot and chain of the job on top of the sequencer's settings.
juce::String configureBank (BrelvanixProcessor& processor, const RenderJob& job);

// What the job sets besides the preset and the overrides: the quality and the sequencer.
juce::String configureRender (BrelvanixProcessor& processor, const RenderJob& job)
{
    // Set for every render, before the sequencer and outside the preset, so a batch plays all its
    // files at the same quality.
    processor.setOscillatorQuality (job.quality);
    return configureSequencer (processor, job);
}

juce::String configureSequencer (BrelvanixProcessor& processor, const RenderJob& job)
{
    // Starts from the processor's current settings, so the fields that the chosen branch below
    // does not touch keep their values.
    auto settings = processor.getSequencerSettings();
    if (! job.sequencer)
    {
        // A preset may have switched the sequencer on; without --sequencer it is switched off
        // again, and the bank is left alone since configureBank is not reached.
        if (settings.enabled)
        {
            settings.enabled = false;
            processor.setSequencerSettings (settings);
        }
        return {};
    }

    // The preset's own sequencer settings, as a child of the state that configure has loaded;
    // invalid when the state has none.
    const auto element = processor.apvts.state.getChildWithName (SequencerState::elementType);
    if (job.patternSeed)
    {
        // Default generator settings with only the seed replaced: values left over from the preset
        // would make the same seed give different patterns from one preset to the next.
        settings.generator = GeneratorSettings {};
        settings.generator.seed = *job.patternSeed;
        settings.pattern = PatternGenerator::generate (settings.generator);
    }
    else if (job.patternName.isNotEmpty() || ! element.isValid())
    {
        // This branch is also the fallback for a preset without a sequencer element, which then
        // plays the first factory pattern, the one the usage text names.
        const auto name = job.patternName.isNotEmpty() ? job.patternName.toStdString()
                                                       : std::string (factoryPatterns.front().name);
        if (! makeFactoryPattern (name, settings.pattern))
            return "unknown pattern \"" + printableName (juce::String (name)) + "\"";
    }
    else if (! SequencerState::fromTree (element, settings))
    {
        return "preset \"" + printableName (job.presetName) + "\" has a sequencer element that cannot be used";
    }

    // Switched on after the branches, whatever they left in this field.
    settings.enabled = true;
    processor.setSequencerSettings (settings);
    // Reads the settings back, so that a setting the processor changed or turned down ends the
    // render with a message instead of a WAV of something else.
    if (processor.getSequencerSettings() != settings)
        return "the sequencer did not take its settings";
    return configureBank (processor, job);
}

juce::String configureBank (BrelvanixProcessor& processor, const RenderJob& job)
{
    // Read after setSequencerSettings, so a job without a bank file builds on the bank as that
    // call left it. The file, the slot and the chain are then laid over it in this order, so
    // --slot overrides the current slot stored in the file.
    auto bank = processor.getPatternBank();
    if (job.bankFile != juce::File())
    {
        const auto loaded = PatternBankFile::load (job.bankFile);
        if (! loaded)
            return "\"" + printableName (job.bankFile.getFullPathName()) + "\" is not a pattern bank that can be used";
        bank = *loaded;
    }
    // Dereferenced without a test: parseRenderArguments has let through only names that the same
    // call accepts. A job built another way must keep to that, for the chain text below as well.
    if (job.slotName.isNotEmpty())
        bank.current = *PatternSlots::fromName (job.slotName.toStdString());
    if (job.chainText.isNotEmpty())
    {
        bank.chain = *PatternChain::parse (job.chainText.toStdString());
        bank.chainOn = true;
    }
    // Nothing in the job changed the bank, so there is nothing to queue or to verify.
    if (bank == processor.getPatternBank())
        return {};

    // Queued, the current slot takes over at the render's first sample (beat 0 is a boundary of
    // every kind), before the first step.
    processor.setPatternBank (bank);
    processor.selectSlot (bank.current);
    // The whole bank is compared, current slot included, so this also fails when selectSlot did
    // not take effect.
    if (processor.getPatternBank() != bank)
        return "the sequencer did not take the bank";
    return {};
}

// Receives the rendered audio in order: samples [start, start + count) of the block.
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int start, int count)>;

// Plays the music through the processor block by block; false when the sink refused a block.
bool renderThrough (BrelvanixProcessor& processor, const RenderJob& job, const Music& music, const BlockSink& sink,
                    const std::function<void (double)>& progress, const BlockObserver& afterBlock = {})
{
    // No inputs and two outputs. job.blockSize is the largest block the processor is prepared for;
    // the loop below plays shorter ones but none longer.
    processor.setPlayConfigDetails (0, 2, job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);
    RenderPlayHead head;
    head.bpm = music.tempo;
    head.sampleRate = job.sampleRate;
    head.playingUntil = music.transportSamples;
    processor.setPlayHead (&head);

    // The limiter looks ahead; skipping its latency lines the audio up with the MIDI.
    const juce::int64 latency = processor.getLatencySamples();
    // The latency is rendered on top of the length, or the last samples of the music would still
    // be inside the processor when the loop ends. A length of 1000 samples with a latency of 100
    // plays 1100.
    const juce::int64 end = music.totalSamples + latency;
    juce::AudioBuffer<float> block (2, job.blockSize);
    juce::MidiBuffer events;
    int nextEvent = 0;
    int lastPercent = -1;
    bool accepted = true;

    for (juce::int64 rendered = 0; rendered < end && accepted;)
    {
        // The last block is cut to what remains, so the loop ends exactly at `end`.
        auto n = (int) std::min<juce::int64> (job.blockSize, end - rendered);
        // The transport stops on its exact sample, not at the end of the block it falls in.
        if (rendered < music.transportSamples)
            n = (int) std::min<juce::int64> (n, music.transportSamples - rendered);
        // The buffer is reused for every block; events left in it from the block before would be
        // played again.
        events.clear();
        int eventsInBlock = 0;
        // nextEvent lives outside the block loop, so each event is visited in one block only. An
        // event at sample 512 does not belong to the block from 0 to 512 (end excluded) and waits
        // for the next one.
        for (; nextEvent < music.sequence.getNumEvents(); ++nextEvent)
        {
            const auto* e = music.sequence.getEventPointer (nextEvent);
            // Rounded to the nearest sample rather than cut off, so a time that lies a hair below
            // a whole sample through floating point does not move one sample early.
            const auto at = (juce::int64) std::llround (e->message.getTimeStamp() * job.sampleRate);
            if (at >= rendered + n)
                break;
            // Each event added to a MIDI buffer walks the events before it: a file that crowds
            // thousands into one block is played in shorter blocks (of no samples, if need be),
            // the events still on their own samples.
            if (eventsInBlock == mostEventsPerBlock)
            {
                // The event at hand is not consumed: the block ends where it is due and the next
                // one starts with it. The loop still gets on when this gives 0 samples, because
                // mostEventsPerBlock events have been taken.
                n = (int) std::max<juce::int64> (0, at - rendered);
                break;
            }
            // Meta events such as tempo and track names are skipped, and do not count towards the
            // limit per block.
            if (! e->message.isMetaEvent())
            {
                events.addEvent (e->message, (int) std::max<juce::int64> (0, at - rendered));
                ++eventsInBlock;
            }
        }

        // Shrinks the buffer to this block without giving memory back, so the next full block
        // needs no new allocation.
        block.setSize (2, n, false, false, true);
        head.samplePosition = rendered;
        processor.processBlock (block, events);
        // Called for blocks of no samples too, so an observer must accept a count of 0.
        if (afterBlock != nullptr)
            afterBlock (processor, rendered, n);

        // This block holds output samples [rendered - latency, rendered - latency + n).
        const auto first = std::max<juce::int64> (0, latency - rendered);
        // With 1000 samples of music, a latency of 100 and blocks of 512, the sink gets [100, 512)
        // of the first block, all 512 of the second and the 76 of the last: 412 + 512 + 76 = 1000.
        const auto last = std::min<juce::int64> (n, music.totalSamples + latency - rendered);
        // A block that lies wholly within the latency has nothing to hand on. With blocks of 64
        // and a latency of 100 the first would run from 100 to 64, and is skipped.
        if (last > first)
            accepted = sink (block, (int) first, (int) (last - first));
        rendered += n;

        if (progress != nullptr)
        {
            // In whole percent, reported only on a change, so there are about a hundred calls at
            // most however many blocks are played. The last one is 100 when the render runs to its
            // end.
            const int percent = (int) (100 * rendered / end);
            if (percent != lastPercent)
                progress ((double) percent / 100.0);
            lastPercent = percent;
        }
    }
    // Reached after a refused block too, since the loop ends through `accepted` and not by a
    // return. The play head is a local of this function and must be taken out of the processor
    // before it goes.
    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return accepted;
}

// One WAV: checked target, temporary file, streamed blocks, rename.
bool renderToFile (BrelvanixProcessor& processor, const RenderJob& job, const Music& music,
                   const OutputTarget& target, const juce::File& shownAs, const std::function<void (double)>& progress,
                   juce::String& error)
{
    // Declared before the stream and the writer, so on every early return those are destroyed
    // first and the temporary file is closed and removed after them.
    auto pending = PendingOutputFile::create (target, error);
    if (pending == nullptr)
        return false;

    auto stream = pending->takeStream();
    juce::WavAudioFormat wav;
    // Two channels of 24 bits. The writer takes the stream over only when it is created; on
    // failure `stream` still owns it and deletes it, hence get() here and release() below.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), job.sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at this sample rate";
        return false;
    }
    stream.release(); // the writer owns the stream now

    const bool complete = renderThrough (processor, job, music,
                                         [&writer] (const juce::AudioBuffer<float>& block, int start, int count) {
                                             // False when the stream could not take the data, for
                                             // instance on a full disk; renderThrough then stops
                                             // at once instead of playing the rest for nothing.
                                             return writer->writeFromAudioSampleBuffer (block, start, count);
                                         },
                                         progress);
    writer.reset(); // writes the final header and lets go of the stream
    if (! complete)
    {
        // Asked after the writer is gone, so a failure in its last flush is known as well. It may
        // be empty when the writer gave up for a reason of its own.
        const auto reason = pending->getWriteError();
        error = "writing " + shownAs.getFullPathName() + " failed" + (reason.isEmpty() ? "" : ": " + reason)
                + "; nothing was replaced";
        return false;
    }
    // commit refuses while the stream is still open, which is why the writer was reset above. It
    // also catches a write error that appeared only in the final flush.
    if (! pending->commit (error))
        return false;
    return true;
}

// The fraction of the whole job when file `index` of `count` is at `fraction`. The one bar of the
// batch is called by reference: it remembers what it last drew.
std::function<void (double)> progressOfPart (const std::function<void (double)>& whole, int index, int count)
{
    // An empty function stays empty, so renderThrough's own test skips it; a wrapper around it
    // would throw when called.
    if (whole == nullptr)
        return {};
    // Halfway through the third of ten files: (2 + 0.5) / 10 = 0.25. `whole` must outlive the
    // returned function, as it does for the length of one renderToFile call.
    return [&whole, index, count] (double fraction) { whole ((index + fraction) / count); };
}

// Works in three stages: refuse what can be refused, settle every file name and target, then
// render. Before the third stage an error ends the batch with nothing written; from then on a
// failing preset is noted and the others go on.
RenderResult renderBatch (const RenderJob& job, const Music& music, const std::function<void (double)>& progress,
                          RenderResult result)
{
    const auto folder = job.allPresetsFolder;
    const auto folderName = folder.getFullPathName();
    system_paths::Status info {};
    // Any failure of the status call counts as an absent folder; makeFolder then gives the
    // system's reason if it cannot be made.
    const bool folderExists = system_paths::status (folder, info) == 0;
    if (folderExists && ! S_ISDIR (info.st_mode))
    {
        result.error = folderName + " is not a folder; nothing was written";
        return result;
    }

    juce::StringArray presets;
    {
        // This processor serves only to check the overrides and list the presets. It sits in a
        // block of its own so that it is gone before the renders create theirs.
        BrelvanixProcessor processor;
        // Overrides are checked once, before anything is written.
        if (const auto error = configure (processor, {}, job.overrides); error.isNotEmpty())
        {
            result.error = error;
            return result;
        }
        for (const auto& name : processor.presetManager.getAllPresets())
            if (name.startsWith (factoryPrefix))
                presets.add (name);
    }
    if (presets.isEmpty())
    {
        result.error = "no factory presets found";
        return result;
    }

    // The names come from files: each becomes a safe name, unique within the batch, and every
    // target is checked before the first render.
    std::vector<OutputTarget> targets;
    juce::Array<juce::File> files; // as named in the folder; a target may be a link to elsewhere
    std::set<std::string> used; // lower case: a batch may land on a case-blind file system
    // The folder (one level, not its parents) is made only once nothing else can be refused; a
    // refused target takes it away again.
    if (! folderExists && system_paths::makeFolder (folder) != 0)
    {
        result.error = "cannot create the folder " + folderName + ": " + juce::String (std::strerror (errno))
                       + "; nothing was written";
        return result;
    }
    // Takes the folder away only if this run made it. No file has been written into it while
    // targets are being checked, so it can be removed as an empty one.
    auto refuse = [&] (const juce::String& message) {
        if (! folderExists)
            system_paths::removeFolder (folder);
        result.error = message;
        return result;
    };

    for (const auto& name : presets)
    {
        // The prefix is the same for every preset here and says nothing in a file name:
        // "Factory/Bass/Knock Acid" becomes "Bass - Knock Acid.wav".
        const auto base = fileNameForPreset (name.substring (factoryPrefix.length()));
        auto fileName = base + ".wav";
        // Two preset names can end up as one safe name, or differ only in letter case. The second
        // then becomes "Name (2).wav", the third "Name (3).wav"; the suffix is tested as well, in
        // case a preset already has that name.
        for (int n = 2; used.count (fileName.toLowerCase().toStdString()) > 0; ++n)
            fileName = base + " (" + juce::String (n) + ").wav";
        used.insert (fileName.toLowerCase().toStdString());

        const auto file = folder.getChildFile (fileName);
        // getChildFile resolves ".." and absolute paths, so a name that led out of the folder
        // would show here as another parent.
        if (file.getParentDirectory() != folder)
            return refuse ("preset \"" + printableName (name) + "\" has no safe file name; nothing was written");
        auto target = checkOutputPath (file);
        if (target.error.isNotEmpty())
            return refuse (target.error);
        // targets, files and presets grow in step: index i means the same preset in all three,
        // which the render loop relies on.
        targets.push_back (target);
        files.add (file);
    }

    juce::StringArray failed;
    for (int i = 0; i < presets.size(); ++i)
    {
        // A new processor for every preset, so neither parameters nor ringing notes of the one
        // before reach the next file.
        BrelvanixProcessor processor;
        // The overrides are applied again after each preset, since loading it would otherwise win
        // over them.
        juce::String error = configure (processor, presets[i], job.overrides);
        if (error.isEmpty())
            error = configureRender (processor, job);
        const auto shownAs = files[i];
        if (error.isEmpty()
            && renderToFile (processor, job, music, targets[(size_t) i], shownAs,
                             progressOfPart (progress, i, presets.size()), error))
            result.written.add (shownAs);
        else
            failed.add (printableName (presets[i]) + ": " + error);
    }

    result.samplesPerFile = music.totalSamples;
    // result.written may still hold files when ok is false: those of the presets that succeeded
    // stay in place.
    result.ok = failed.isEmpty();
    if (! result.ok)
        result.error = juce::String (failed.size()) + " of " + juce::String (presets.size())
                       + " presets were not rendered:\n  " + failed.joinIntoString ("\n  ");
    return result;
}
} // namespace

juce::String renderUsage()
{
    // The default pattern is read from the table entry that configureSequencer falls back to, so
    // the two agree by themselves. The ranges are written out by hand and must be changed together
    // with the checks in parseRenderArguments.
    return "usage: brelvanix-render [options] [file.mid]\n"
           "  Renders a Standard MIDI File through Brelvanix to a WAV file; without a MIDI file it\n"
           "  plays the built-in demo acid pattern.\n"
           "  --midi FILE        MIDI file to play (or give it as the last argument)\n"
           "  --out FILE         WAV file to write (default brelvanix-render.wav); an existing regular\n"
           "                     file (or the file a link points to) is replaced once the render is done\n"
           "  --preset NAME      start from a preset, e.g. --preset \"Factory/Bass/Knock Acid\"\n"
           "  --set ID=VALUE     set a parameter (after any preset), e.g. --set cutoff=800\n"
           "                     --set distMode=Overdrive: numbers in the parameter's units, choices by\n"
           "                     name or index from 0, switches on/off\n"
           "  --all-presets DIR  render once through every factory preset, one WAV each into DIR\n"
           "                     (\"Bass - Knock Acid.wav\", ...)\n"
           "  --quality Q        oscillator quality: standard (the instrument's own sound, the default)\n"
           "                     or high (band-limited oscillators and the filter at twice the rate,\n"
           "                     without audible aliasing or DC; costs more CPU); for --all-presets too\n"
           "  --rate HZ          sample rate, a whole number from 22050 to 192000 (default 48000)\n"
           "  --block N          block size, 1 to 8192 (default 512)\n"
           "  --tempo BPM        tempo of the whole render, MIDI file included: 20 to 400 (default:\n"
           "                     the MIDI file's own tempo map, else 120)\n"
           "  --length SECONDS   length of the render, above 0 and at most 3600 (default: the music\n"
           "                     plus 2 s)\n"
           "  --sequencer        play the instrument's pattern sequencer with the transport running:\n"
           "                     the pattern of --pattern or --random-pattern, else the preset's own\n"
           "                     (when its file has one), else the factory pattern \""
           + juce::String (std::string (factoryPatterns.front().name)) + "\".\n"
           "                     A MIDI file's keys then transpose the pattern (C3 plays it as\n"
           "                     written); the demo is not played. Default length: 4 bars plus 2 s, the\n"
           "                     transport stopping after the 4 bars. Without --sequencer the\n"
           "                     sequencer stays off, whatever the preset says\n"
           "  --pattern NAME     play a factory pattern, e.g. --pattern \"Slide City\"\n"
           "  --random-pattern SEED  play the pattern the generator writes with its default settings\n"
           "                     from SEED, a whole number from 0 to 4294967295: the same seed gives\n"
           "                     the same pattern and the same WAV\n"
           "  --list-patterns    print every factory pattern name, one a line\n"
           "  --bank FILE        play a pattern bank file (.bxbank) through the sequencer: its current\n"
           "                     slot, or the one of --slot\n"
           "  --slot NAME        the bank's slot that plays, A1 to A8 or B1 to B8\n"
           "  --chain LIST       play the bank's slots in chain mode, e.g. --chain \"A1x2,A2,B3\" (A1\n"
           "                     twice, then A2, then B3, looping); renders one pass of the chain at\n"
           "                     least. Without --bank the slots are empty but the first (the pattern)\n"
           "  --list-presets     print every preset name, one a line\n"
           "  --list-parameters  print every parameter: identifier, name, range or choices, default,\n"
           "                     unit (tab-separated, one a line)\n"
           "  --quiet            no progress bar\n"
           "  --help             this text\n";
}

// Reads the options from left to right and stops at the first error. The job is built aside and
// copied into the result only at the very end, so a failed parse never carries a half-filled job.
ParsedArguments parseRenderArguments (const juce::StringArray& args)
{
    ParsedArguments parsed;
    RenderJob job;
    bool outputGiven = false;

    auto fail = [&parsed] (const juce::String& message) { parsed.error = message; return parsed; };
    // A relative name is taken from the current directory; an absolute one is used as it stands.
    auto fileFrom = [] (const juce::String& text) { return juce::File::getCurrentWorkingDirectory().getChildFile (text); };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Steps `i` on to the next argument and takes it whatever it looks like, so "--length -1"
        // reaches the range check and gets its message rather than being read as an unknown
        // option.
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
            // Help ends the parse at once, so mistakes after it do not matter. The --list options
            // below only set a flag, and the rest of the line is still checked.
            parsed.helpRequested = true;
            return parsed;
        }
        if (arg == "--quiet")
        {
            job.quiet = true;
        }
        else if (arg == "--list-presets")
        {
            parsed.listPresets = true;
        }
        else if (arg == "--list-parameters")
        {
            parsed.listParameters = true;
        }
        else if (arg == "--list-patterns")
        {
            parsed.listPatterns = true;
        }
        else if (arg == "--sequencer")
        {
            job.sequencer = true;
        }
        else if (arg == "--pattern" || arg == "--random-pattern")
        {
            if (! value (v))
                return fail (arg + " needs a value");
            // Tested before the new value is looked at, so a second --pattern is refused as well
            // as a mix of the two.
            if (job.patternName.isNotEmpty() || job.patternSeed)
                return fail ("give one of --pattern and --random-pattern, once");
            if (arg == "--pattern")
            {
                // Checked against the table now, so a misspelled pattern is reported before any
                // music or processor is prepared.
                const auto names = listPatternNames();
                if (! names.contains (v))
                {
                    if (const auto refusal = refusalOfLongName (v, "pattern name"); refusal.isNotEmpty())
                        return fail (refusal + " (brelvanix-render --list-patterns shows every pattern)");
                    const auto nearest = nearestNames (v, names);
                    const auto hint = nearest.isEmpty() ? juce::String()
                                                        : "; nearest: \"" + nearest.joinIntoString ("\", \"") + "\"";
                    return fail ("unknown pattern \"" + printableName (v) + "\"" + hint
                                 + " (brelvanix-render --list-patterns shows every pattern)");
                }
                job.patternName = v;
            }
            else
            {
                // Digits only: no sign, no fraction, no exponent, nothing that wraps around.
                if (v.isEmpty() || v.length() > 10 || ! v.containsOnly ("0123456789")
                    || NumberText::toWhole (v.toStdString()).value_or (-1)
                           > (juce::int64) std::numeric_limits<juce::uint32>::max())
                    return fail ("--random-pattern needs a whole number from 0 to 4294967295, got \""
                                 + printableName (v) + "\"");
                // The check above is what makes this narrowing exact. Ten digits reach 4294967295
                // but also go beyond it, as 4294967296 does, so the length alone does not decide
                // and the value is compared too.
                job.patternSeed = (juce::uint32) *NumberText::toWhole (v.toStdString());
            }
        }
        else if (arg == "--bank" || arg == "--slot" || arg == "--chain")
        {
            if (! value (v))
                return fail (arg + " needs a value");
            if (arg == "--bank")
            {
                if (v.isEmpty())
                    return fail ("--bank needs a bank file");
                // Only the path is kept here; whether the file is a bank is found out by
                // configureBank.
                job.bankFile = fileFrom (v);
            }
            else if (arg == "--slot")
            {
                if (! PatternSlots::fromName (v.toStdString()))
                    return fail ("--slot needs a slot name from A1 to A8 or B1 to B8, got \"" + printableName (v) + "\"");
                job.slotName = v;
            }
            else
            {
                const auto chain = PatternChain::parse (v.toStdString());
                // An empty chain is refused here, since chain mode is switched on whenever
                // chainText is given.
                if (! chain || chain->empty())
                    return fail ("--chain needs slots with optional repeat counts, e.g. \"A1x2,A2,B3\" (at most "
                                 + juce::String (PatternChain::maxEntries) + " entries of 1 to "
                                 + juce::String (PatternChain::maxRepeats) + " repeats), got \"" + printableName (v) + "\"");
                job.chainText = v;
            }
        }
        else if (arg == "--midi" || arg == "--out" || arg == "--set" || arg == "--rate" || arg == "--block"
                 || arg == "--tempo" || arg == "--length" || arg == "--preset" || arg == "--all-presets"
                 || arg == "--quality")
        {
            if (! value (v))
                return fail (arg + " needs a value");

            // The options that take text come before the parseStrictNumber test in this chain and
            // those that take a number after it. A new text option placed below that test would be
            // refused as not a number.
            if (arg == "--midi")
                job.midiFile = fileFrom (v);
            else if (arg == "--out")
            {
                if (v.isEmpty())
                    return fail ("--out needs a file name");
                job.outputFile = fileFrom (v);
                outputGiven = true;
            }
            else if (arg == "--preset")
            {
                if (v.isEmpty())
                    return fail ("--preset needs a preset name (see --list-presets)");
                job.presetName = v;
            }
            else if (arg == "--all-presets")
            {
                if (v.isEmpty())
                    return fail ("--all-presets needs a folder");
                job.allPresetsFolder = fileFrom (v);
            }
            else if (arg == "--quality")
            {
                const auto quality = brelvanix::QualityPreference::fromText (v);
                if (! quality)
                    return fail ("--quality must be standard or high, got \"" + printableName (v) + "\"");
                job.quality = *quality;
            }
            else if (arg == "--set")
            {
                // Split at the first "=", with spaces around both halves dropped: "cutoff = 800"
                // sets cutoff to 800. The id and value are checked later by resolveOverride, which
                // needs a processor.
                const auto id = v.upToFirstOccurrenceOf ("=", false, false).trim();
                if (! v.contains ("=") || id.isEmpty())
                    return fail ("--set needs ID=VALUE, got \"" + v + "\"");
                // An id given twice keeps only its last value.
                job.overrides.set (id, v.fromFirstOccurrenceOf ("=", false, false).trim());
            }
            else if (! parseStrictNumber (v, number))
                return fail (arg + " needs a number, got \"" + v + "\"");
            else if (arg == "--rate")
            {
                // The WAV header holds a whole number of hertz; a fraction would be written as
                // another rate than the one rendered.
                if (number < 22050.0 || number > 192000.0 || number != std::floor (number))
                    return fail ("--rate must be a whole number of hertz from 22050 to 192000");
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
                // The message spells out 3600 and must follow longestRenderSeconds if that
                // changes.
                if (number <= 0.0 || number > longestRenderSeconds)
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
            // A bare argument is the MIDI file only while none has been set, so it cannot quietly
            // replace the one of --midi.
            job.midiFile = fileFrom (arg);
        }
        else
        {
            return fail ("more than one MIDI file given");
        }
    }

    // These combinations are tested after the loop, so the options may come in any order:
    // --pattern before --sequencer is fine.
    if ((job.patternName.isNotEmpty() || job.patternSeed) && ! job.sequencer)
        return fail ("--pattern and --random-pattern play through the sequencer: add --sequencer");
    if ((job.bankFile != juce::File() || job.slotName.isNotEmpty() || job.chainText.isNotEmpty()) && ! job.sequencer)
        return fail ("--bank, --slot and --chain play through the sequencer: add --sequencer");
    if (job.bankFile != juce::File() && (job.patternName.isNotEmpty() || job.patternSeed))
        return fail ("--bank brings its own patterns; it takes no --pattern or --random-pattern");
    // outputGiven is needed because the job's output file has a default and cannot tell whether
    // --out was used.
    if (job.allPresetsFolder != juce::File() && outputGiven)
        return fail ("--all-presets writes one file per preset into its folder; it takes no --out");
    if (job.allPresetsFolder != juce::File() && job.presetName.isNotEmpty())
        return fail ("--all-presets goes through every factory preset; it takes no --preset");

    parsed.job = job;
    return parsed;
}

juce::StringArray listPresetNames()
{
    BrelvanixProcessor processor;
    juce::StringArray lines;
    // Shown in printable form, so a control character in a preset's file cannot break the list of
    // one name a line.
    for (const auto& name : processor.presetManager.getAllPresets())
        lines.add (printableName (name));
    return lines;
}

// Also the list that parseRenderArguments checks --pattern against, so whatever is printed here
// can be typed there.
juce::StringArray listPatternNames()
{
    juce::StringArray names;
    for (const auto& pattern : factoryPatterns)
        names.add (juce::String (std::string (pattern.name)));
    return names;
}

juce::StringArray listParameterLines()
{
    BrelvanixProcessor processor;
    juce::StringArray lines;
    // Parameters that are not ranged have no identifier or range to show and are left out.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            lines.add (describeParameter (*ranged));
    return lines;
}

// The music comes first, as its errors need no processor and its length decides about the progress
// bar. After that a job with a folder goes to renderBatch, any other to a single file.
RenderResult runRender (const RenderJob& job, std::function<void (double)> progress)
{
    RenderResult result;
    Music music;
    if (! prepareMusic (job, music, result))
        return result;

    // A short single render finishes before a bar would be worth drawing.
    if (job.allPresetsFolder == juce::File() && music.seconds <= 3.0)
        progress = nullptr;

    // The batch keeps its bar however short the files are, since its time is the sum of them all.
    if (job.allPresetsFolder != juce::File())
        return renderBatch (job, music, progress, std::move (result));

    BrelvanixProcessor processor;
    auto error = configure (processor, job.presetName, job.overrides);
    if (error.isEmpty())
        error = configureRender (processor, job);
    if (error.isNotEmpty())
    {
        result.error = error;
        return result;
    }
    // Checked before the render starts, so a path that cannot be written costs no rendering time.
    // The result may name another file than the job does, when the path is a link.
    const auto target = checkOutputPath (job.outputFile);
    if (target.error.isNotEmpty())
    {
        result.error = target.error;
        return result;
    }
    if (! renderToFile (processor, job, music, target, job.outputFile, progress, result.error))
        return result;

    result.written.add (job.outputFile);
    result.samplesPerFile = music.totalSamples;
    result.ok = true;
    return result;
}

// The same path as a single file render up to the sink, without a target or a temporary file; the
// job's output file and batch folder are not looked at.
RenderedAudio renderToMemory (const RenderJob& job, const BlockObserver& afterBlock)
{
    RenderedAudio rendered;
    auto& result = rendered.result;
    Music music;
    if (! prepareMusic (job, music, result))
        return rendered;

    BrelvanixProcessor processor;
    auto error = configure (processor, job.presetName, job.overrides);
    if (error.isEmpty())
        error = configureRender (processor, job);
    if (error.isNotEmpty())
    {
        result.error = error;
        return rendered;
    }

    // The count fits an int within the parser's limits: 3600 s at 192000 Hz are 691200000 samples,
    // below 2147483647.
    rendered.audio.setSize (2, (int) music.totalSamples);
    int written = 0;
    // The returned flag is not needed, since this sink accepts every block. The pieces come in
    // order and add up to totalSamples, so `written` never passes the end of the buffer.
    renderThrough (processor, job, music,
                   [&] (const juce::AudioBuffer<float>& block, int start, int count) {
                       for (int c = 0; c < 2; ++c)
                           rendered.audio.copyFrom (c, written, block, c, start, count);
                       written += count;
                       return true;
                   },
                   {}, afterBlock);
    // Read after the last block, so it is the tempo the instrument held once it had seen the play
    // head.
    rendered.instrumentTempo = processor.getTempoBpm();
    result.samplesPerFile = music.totalSamples;
    result.ok = true;
    return rendered;
}
