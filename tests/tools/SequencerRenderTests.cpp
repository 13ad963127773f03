// The render tool playing the pattern sequencer: which pattern, on which samples, for how long,
// and the same file every time.
#include "RenderJob.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/SequencerState.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternGenerator.h"
#include "sequencer/PatternText.h"
#include "tools/RenderToolProcess.h"

#include <gtest/gtest.h>

using render_test::readWav;
using render_test::runTool;

namespace
{
struct SequencerRender : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File scratch;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        scratch = folder.getChildFile ("scratch");
        ASSERT_TRUE (scratch.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    static juce::StringArray argsOf (std::initializer_list<const char*> list)
    {
        juce::StringArray args;
        for (auto* a : list)
            args.add (a);
        return args;
    }

    static RenderJob jobFrom (const juce::StringArray& args)
    {
        auto parsed = parseRenderArguments (args);
        EXPECT_TRUE (parsed.job.has_value()) << parsed.error << " for " << args.joinIntoString (" ");
        return parsed.job.value_or (RenderJob {});
    }
};

// A note that started in the processor: the sample (counted from the render's start) and the
// note the newest voice took.
struct NoteStart
{
    juce::int64 sample;
    int note;
    bool operator== (const NoteStart& o) const { return sample == o.sample && note == o.note; }
};

void PrintTo (const NoteStart& n, std::ostream* os) { *os << "{" << n.sample << ", " << n.note << "}"; }

// Renders one sample per block and notes every sample at which the voices counted a new note.
struct RecordedRender
{
    RenderedAudio rendered;
    std::vector<NoteStart> starts;
    SequencerSettings settings; // what the processor played from
};

RecordedRender renderRecordingNotes (RenderJob job)
{
    job.blockSize = 1;
    RecordedRender r;
    uint32_t counted = 0;
    r.rendered = renderToMemory (job, [&] (const BrelvanixProcessor& processor, juce::int64 first, int) {
        const auto& voices = processor.getVoiceManager();
        if (first == 0)
            r.settings = processor.getSequencerSettings();
        if (voices.noteCounter == counted)
            return;
        counted = voices.noteCounter;
        int note = -1;
        for (const auto& v : voices.voices)
            if (v.ageStamp == counted)
                note = v.targetNote;
        r.starts.push_back ({ first, note });
    });
    // The render goes on for the look-ahead past the file's end; notes started there are not heard.
    const auto heard = (juce::int64) r.rendered.audio.getNumSamples();
    const auto unheard = [heard] (const NoteStart& n) { return n.sample >= heard; };
    r.starts.erase (std::remove_if (r.starts.begin(), r.starts.end(), unheard), r.starts.end());
    return r;
}

// The note starts a pattern asks for at 120 bpm and 48 kHz (a sixteenth is 6000 samples, and each
// step starts on its own sample), over `steps` steps from the first: every note step starts one,
// except where the step before slides into the same pitch, which only holds the note on.
std::vector<NoteStart> expectedStarts (const Pattern& p, int steps)
{
    std::vector<NoteStart> expected;
    const auto samplesPerStep = (juce::int64) std::llround (stepLengthBeats (p.rate) * 24000.0);
    int sounding = -1;
    bool heldIn = false, slidIn = false;
    for (int k = 0; k < steps; ++k)
    {
        const auto& s = p.step (k);
        if (! heldIn)
            sounding = -1;
        if (s.gate == StepGate::rest || (s.gate == StepGate::tie && sounding < 0))
        {
            sounding = -1;
            heldIn = false;
            continue;
        }
        if (s.gate == StepGate::note)
        {
            const int note = p.noteOf (s);
            if (! (heldIn && slidIn && note == sounding))
                expected.push_back ({ k * samplesPerStep, note });
            sounding = note;
        }
        const auto& next = p.step (k + 1);
        heldIn = next.gate == StepGate::tie || s.slide;
        slidIn = s.slide && next.gate != StepGate::tie;
    }
    return expected;
}

Pattern factoryPattern (const char* name)
{
    Pattern p;
    EXPECT_TRUE (makeFactoryPattern (name, p)) << name;
    return p;
}
} // namespace

TEST_F (SequencerRender, ARandomPatternStartsItsNotesOnTheEighthSecondGridAndRendersTheSameFileTwice)
{
    const auto a = folder.getChildFile ("a.wav");
    const auto b = folder.getChildFile ("b.wav");
    auto args = argsOf ({ "--sequencer", "--random-pattern", "7", "--tempo", "120", "--length", "4", "--quiet" });

    for (const auto& out : { a, b })
    {
        auto withOut = args;
        withOut.addArray ({ "--out", out.getFullPathName() });
        const auto run = runTool (withOut, scratch);
        ASSERT_EQ (run.exitCode, 0) << run.err;
    }
    juce::MemoryBlock first, second;
    ASSERT_TRUE (a.loadFileAsData (first));
    ASSERT_TRUE (b.loadFileAsData (second));
    EXPECT_GT (first.getSize(), (size_t) 192000 * 6);
    EXPECT_TRUE (first == second) << "two renders of seed 7 differ";

    const auto wav = readWav (a);
    ASSERT_TRUE (wav.ok);
    ASSERT_EQ (wav.length, 192000);

    // The binary's file is the render of these arguments, to the 24-bit step of the file.
    const auto job = jobFrom (args);
    const auto inProcess = renderToMemory (job);
    ASSERT_TRUE (inProcess.result.ok) << inProcess.result.error;
    ASSERT_EQ (inProcess.audio.getNumSamples(), 192000);
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 192000; ++i)
            worst = std::max (worst, std::abs (wav.audio.getSample (c, i) - inProcess.audio.getSample (c, i)));
    EXPECT_LE (worst, 1.0f / 8388608.0f);

    // The first step always plays: with the limiter's look-ahead skipped it sounds at once, long
    // before the look-ahead's worth of silence an unaligned render would begin with.
    int latency = 0;
    {
        BrelvanixProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        latency = processor.getLatencySamples();
    }
    const int firstSound = render_test::firstSoundingSample (wav.audio);
    EXPECT_GE (firstSound, 0);
    EXPECT_LT (firstSound, std::min (latency, 4)) << "latency " << latency;

    // Every note the processor started, one sample per block: all on multiples of 0.125 s, and
    // exactly the generated pattern's notes (two bars of its sixteen steps in 4 s).
    const auto recorded = renderRecordingNotes (job);
    ASSERT_FALSE (recorded.starts.empty());
    for (const auto& start : recorded.starts)
        EXPECT_EQ (start.sample % 6000, 0) << "a note starts at sample " << start.sample;
    EXPECT_EQ (recorded.starts.front().sample, 0);

    GeneratorSettings generator;
    generator.seed = 7;
    const auto pattern = PatternGenerator::generate (generator);
    EXPECT_EQ (recorded.settings.pattern, pattern);
    EXPECT_TRUE (recorded.settings.enabled);
    EXPECT_EQ (recorded.starts, expectedStarts (pattern, 32));
    // Those are the notes of the file: one sample per block renders the very same audio.
    ASSERT_EQ (recorded.rendered.audio.getNumSamples(), inProcess.audio.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (recorded.rendered.audio.getReadPointer (c), inProcess.audio.getReadPointer (c),
                                sizeof (float) * (size_t) inProcess.audio.getNumSamples()),
                   0);

    // Another seed is another line.
    auto other = job;
    other.patternSeed = 8;
    EXPECT_NE (renderRecordingNotes (other).starts, recorded.starts);
}

TEST_F (SequencerRender, WithoutALengthPlaysFourBarsThenStopsTheTransportForTheTail)
{
    // No MIDI file, no pattern named: the first factory pattern, and not the demo (whose keys
    // would transpose it).
    const auto recorded = renderRecordingNotes (jobFrom (argsOf ({ "--sequencer", "--tempo", "120" })));
    ASSERT_TRUE (recorded.rendered.result.ok) << recorded.rendered.result.error;
    EXPECT_EQ (recorded.rendered.audio.getNumSamples(), 480000); // 8 s of four bars and 2 s of tail
    const auto pattern = factoryPattern (std::string (factoryPatterns.front().name).c_str());
    EXPECT_EQ (recorded.settings.pattern, pattern);
    EXPECT_EQ (recorded.starts, expectedStarts (pattern, 64));

    // The transport stopped at 8 s released the last note: the tail dies away to silence.
    const auto& audio = recorded.rendered.audio;
    EXPECT_GT (audio.getMagnitude (0, 8 * 48000 - 4800, 4800), 0.01f);
    EXPECT_LT (audio.getMagnitude (0, 10 * 48000 - 4800, 4800), 0.001f);

    // At another tempo the four bars and the grid follow it.
    const auto slow = renderRecordingNotes (
        jobFrom (argsOf ({ "--sequencer", "--tempo", "90", "--pattern", "Rubber Eighths" })));
    EXPECT_EQ (slow.rendered.audio.getNumSamples(), (int) std::ceil ((16.0 * 60.0 / 90.0 + 2.0) * 48000.0));
    const auto eighths = factoryPattern ("Rubber Eighths");
    ASSERT_EQ (eighths.length, 8);
    std::vector<NoteStart> expected;
    for (int k = 0; k < 32; ++k) // four bars of eighths
        if (eighths.step (k).gate == StepGate::note)
            expected.push_back ({ k * 16000, eighths.noteOf (eighths.step (k)) }); // 1/3 s an eighth at 90 bpm
    EXPECT_EQ (slow.starts, expected);
}

TEST_F (SequencerRender, ThePatternComesFromTheCommandLineElseThePresetElseTheFactoryBank)
{
    // A user preset saved with the sequencer on and a pattern of its own.
    SequencerSettings saved;
    saved.enabled = true;
    saved.pattern = factoryPattern ("Slide City");
    {
        BrelvanixProcessor processor;
        processor.setSequencerSettings (saved);
        processor.presetManager.savePreset ("Sequenced/Slides");
    }

    struct Case
    {
        std::vector<const char*> args;
        const char* pattern; // factory pattern expected; nullptr: the generator's seed 3
    };
    const Case cases[] = {
        { { "--sequencer", "--preset", "Sequenced/Slides" }, "Slide City" },
        { { "--sequencer", "--preset", "Sequenced/Slides", "--pattern", "Night Drive" }, "Night Drive" },
        { { "--sequencer", "--preset", "Sequenced/Slides", "--random-pattern", "3" }, nullptr },
        { { "--sequencer", "--preset", "Factory/Bass/Knock Acid" }, factoryPatterns.front().name.data() },
        { { "--sequencer", "--pattern", "Warehouse Stab" }, "Warehouse Stab" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (auto* a : c.args)
            args.add (a);
        args.addArray ({ "--length", "0.3" });
        RenderJob job = jobFrom (args);
        SequencerSettings played;
        const auto rendered = renderToMemory (job, [&] (const BrelvanixProcessor& p, juce::int64 first, int) {
            if (first == 0)
                played = p.getSequencerSettings();
        });
        ASSERT_TRUE (rendered.result.ok) << rendered.result.error;
        GeneratorSettings seedThree;
        seedThree.seed = 3;
        const auto expected = c.pattern != nullptr ? factoryPattern (c.pattern) : PatternGenerator::generate (seedThree);
        EXPECT_EQ (played.pattern, expected) << args.joinIntoString (" ");
        EXPECT_TRUE (played.enabled) << args.joinIntoString (" ");
    }

    // Without --sequencer the preset's sequencer stays off and the demo plays as it always has.
    const auto plain = renderRecordingNotes (jobFrom (argsOf ({ "--preset", "Sequenced/Slides", "--length", "1" })));
    EXPECT_FALSE (plain.settings.enabled);
    const auto demo = renderRecordingNotes (jobFrom (argsOf ({ "--length", "1" })));
    ASSERT_FALSE (demo.starts.empty());
    EXPECT_EQ (plain.starts, demo.starts);

    // A preset with a step this build cannot read (a newer build's) plays it as a rest and the
    // rest of its pattern as it is.
    {
        BrelvanixProcessor processor;
        processor.setSequencerSettings (saved);
        processor.presetManager.savePreset ("Sequenced/Broken");
        const auto file = processor.presetManager.getFileForName ("Sequenced/Broken");
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        auto* element = xml->getChildByName ("SEQUENCER");
        ASSERT_NE (element, nullptr);
        element->setAttribute ("steps", "C Q# C");
        ASSERT_TRUE (xml->writeTo (file));
    }
    SequencerSettings played;
    const auto rendered = renderToMemory (jobFrom (argsOf ({ "--sequencer", "--preset", "Sequenced/Broken", "--length", "0.3" })),
                                          [&] (const BrelvanixProcessor& p, juce::int64 first, int)
                                          {
                                              if (first == 0)
                                                  played = p.getSequencerSettings();
                                          });
    ASSERT_TRUE (rendered.result.ok) << rendered.result.error;
    auto expected = saved.pattern;
    Pattern steps;
    ASSERT_TRUE (PatternText::parse ("C . C", steps));
    expected.steps = steps.steps;
    EXPECT_EQ (played.pattern, expected);
    EXPECT_TRUE (played.enabled);
}

TEST_F (SequencerRender, PatternArgumentsAreCheckedStrictly)
{
    const struct
    {
        std::vector<const char*> args;
        const char* message; // nullptr: accepted
    } cases[] = {
        { { "--sequencer", "--random-pattern", "0" }, nullptr },
        { { "--sequencer", "--random-pattern", "4294967295" }, nullptr },
        { { "--sequencer", "--random-pattern", "0004294967295" }, "whole number from 0 to 4294967295" },
        { { "--sequencer", "--random-pattern", "4294967296" }, "whole number from 0 to 4294967295" },
        { { "--sequencer", "--random-pattern", "-1" }, "whole number" },
        { { "--sequencer", "--random-pattern", "+7" }, "whole number" },
        { { "--sequencer", "--random-pattern", "7.0" }, "whole number" },
        { { "--sequencer", "--random-pattern", "1e3" }, "whole number" },
        { { "--sequencer", "--random-pattern", " 7" }, "whole number" },
        { { "--sequencer", "--random-pattern", "" }, "whole number" },
        { { "--sequencer", "--random-pattern" }, "needs a value" },
        { { "--sequencer", "--pattern", "Slide City" }, nullptr },
        { { "--sequencer", "--pattern", "slide city" }, "nearest: \"Slide City\"" },
        { { "--sequencer", "--pattern", "Slid City" }, "--list-patterns" },
        { { "--sequencer", "--pattern", "Slide City", "--random-pattern", "7" }, "one of --pattern and --random-pattern" },
        { { "--sequencer", "--random-pattern", "7", "--random-pattern", "8" }, "one of --pattern and --random-pattern" },
        { { "--pattern", "Slide City" }, "add --sequencer" },
        { { "--random-pattern", "7" }, "add --sequencer" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (auto* a : c.args)
            args.add (a);
        const auto parsed = parseRenderArguments (args);
        EXPECT_EQ (parsed.job.has_value(), c.message == nullptr) << args.joinIntoString (" ") << ": " << parsed.error;
        if (c.message != nullptr)
        {
            EXPECT_TRUE (parsed.error.contains (c.message)) << args.joinIntoString (" ") << ": " << parsed.error;
        }
    }
    const auto top = parseRenderArguments ({ "--sequencer", "--random-pattern", "4294967295" });
    ASSERT_TRUE (top.job.has_value());
    EXPECT_EQ (top.job->patternSeed, std::optional<juce::uint32> (4294967295u));
}

TEST_F (SequencerRender, ListsThePatternsAndTellsTheDefaultInItsHelp)
{
    const auto list = runTool ({ "--list-patterns" }, scratch);
    ASSERT_EQ (list.exitCode, 0) << list.err;
    juce::StringArray lines;
    lines.addLines (list.out.trimEnd());
    ASSERT_EQ (lines.size(), (int) factoryPatterns.size());
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        EXPECT_EQ (lines[(int) i], juce::String (std::string (factoryPatterns[i].name)));

    const auto help = runTool ({ "--help" }, scratch);
    EXPECT_TRUE (help.out.contains ("--sequencer") && help.out.contains ("--random-pattern SEED")
                 && help.out.contains ("--list-patterns"));
    EXPECT_TRUE (help.out.contains ("\"" + juce::String (std::string (factoryPatterns.front().name)) + "\""));
}

TEST_F (SequencerRender, AMidiFilesKeysTransposeThePatternFromTheirOwnSample)
{
    // D#3 held from the first sample for two seconds: three semitones up from the very first step,
    // then the pattern as written once the key is let go at beat 4 (step 16).
    const auto midi = render_test::writeMidiFile (folder.getChildFile ("held.mid"), 120.0, 0.0, 4.0 * 960.0, 63);
    const auto pattern = factoryPattern ("Minor Walk");
    auto expected = expectedStarts (pattern, 24);
    for (auto& start : expected)
        if (start.sample < 16 * 6000)
            start.note += 3;

    for (const char* blockSize : { "1", "512" })
    {
        auto job = jobFrom ({ "--sequencer", "--pattern", "Minor Walk", "--length", "3", "--block", blockSize,
                              "--midi", midi.getFullPathName() });
        // One sample per block sees each note start; at 512 the first note of each block is seen at
        // the block's start, enough for its pitch.
        if (juce::String (blockSize) == "1")
        {
            EXPECT_EQ (renderRecordingNotes (job).starts, expected);
            continue;
        }
        uint32_t counted = 0;
        std::vector<int> firstNotes;
        renderToMemory (job, [&] (const BrelvanixProcessor& processor, juce::int64 first, int) {
            const auto& voices = processor.getVoiceManager();
            if (first == 0 && voices.noteCounter != counted)
                for (const auto& v : voices.voices)
                    if (v.ageStamp == voices.noteCounter)
                        firstNotes.push_back (v.targetNote);
            counted = voices.noteCounter;
        });
        EXPECT_EQ (firstNotes, std::vector<int> { expected.front().note }) << "the step on the key's own sample";
    }
}
