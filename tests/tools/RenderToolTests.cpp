/*
 * Tests the offline renderer at three levels: pure functions such as parseRenderArguments and
 * nearestNames, renders inside the test process, and the real binary started as a child. Arguments
 * become a RenderJob, which renderToMemory turns into samples and runRender into a WAV file, so
 * timing tests look at memory while file tests look at the disk. The fixture gives the tests a
 * scratch folder and two helpers, one that parses a job and one that writes a MIDI file. Many
 * tests are tables whose rows fix both sides of a limit, so a changed limit must be changed in the
 * table too. Refusals are checked for their message as well as for leaving no new output.
 */
#include "common/ScratchFolder.h"
#include "MidiLoading.h"
#include "Naming.h"
#include "RenderJob.h"
#include "common/MessagePump.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/QualityPreference.h"
#include "tools/RenderToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct RenderTool : brelvanix::test::WithScratchFolder<::testing::Test>
{
    // Builds a job through the real parser, so tests depend on its defaults as a user would. A
    // refused list is recorded as a failure, and a default job is returned so that the caller
    // still has something to run.
    static RenderJob jobWith (std::initializer_list<const char*> args)
    {
        juce::StringArray list;
        for (auto* a : args)
            list.add (a);
        auto parsed = parseRenderArguments (list);
        EXPECT_TRUE (parsed.job.has_value()) << parsed.error;
        return parsed.job.value_or (RenderJob {});
    }

    // Writes one note whose times are given in seconds. The file carries no tempo event, so the
    // reader's default of 120 bpm turns the ticks back into the same seconds.
    juce::File writeMidi (int note, double startSeconds, double endSeconds)
    {
        juce::MidiMessageSequence track;
        const int ticksPerQuarter = 960; // at the default 120 bpm a quarter is 0.5 s
        // For example 0.25 s gives 0.25 / 0.5 * 960 = 480 ticks, and 0.75 s gives 1440.
        auto ticks = [&] (double s) { return s / 0.5 * ticksPerQuarter; };
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), ticks (startSeconds));
        track.addEvent (juce::MidiMessage::noteOff (1, note), ticks (endSeconds));
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        auto f = folder.getChildFile ("note.mid");
        juce::FileOutputStream out (f);
        EXPECT_TRUE (file.writeTo (out));
        // The stream is destroyed as the function returns, which flushes it, so the caller gets a
        // complete file.
        return f;
    }
};
} // namespace

TEST_F (RenderTool, RefusesUnusableArguments)
{
    // One row for each way to fail: an unknown option, a number outside its range, text that is no
    // number, a fraction where a whole number is needed, a setting without "=", an option without
    // its value, and two input files.
    const std::vector<std::vector<const char*>> cases = {
        { "--frobnicate" }, { "--rate", "1000" }, { "--rate", "fast" }, { "--block", "0" }, { "--block", "1.5" },
        { "--tempo", "999" }, { "--length", "-1" }, { "--set", "cutoff" }, { "--out" }, { "a.mid", "b.mid" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (auto* a : c)
            args.add (a);
        const auto parsed = parseRenderArguments (args);
        EXPECT_FALSE (parsed.job.has_value()) << args.joinIntoString (" ");
        EXPECT_TRUE (parsed.error.isNotEmpty());
    }
}

TEST_F (RenderTool, ResolvesOverridesInTheParametersOwnTerms)
{
    BrelvanixProcessor processor;
    auto& state = processor.apvts;

    // `plain` is the expected value in the parameter's own units, or the index for a choice, and
    // it is ignored when `ok` is false. A choice's name is tried before its index: "0" for octave
    // gives index 2 because it matches a name, while "3" for distMode gives index 3. Stepped
    // values round, so 2.6 becomes 3. 1e39 is a valid double but too large for a float. 0.9500001
    // differs from 0.95 even as a float, so it must be refused.
    const struct { const char* id; const char* text; float plain; bool ok; } cases[] = {
        { "cutoff", "800", 800.0f, true },        { "cutoff", "30000", 0.0f, false },
        { "resonance", "2", 0.0f, false },        { "distMode", "Overdrive", 1.0f, true },
        { "distMode", "3", 3.0f, true },          { "distMode", "9", 0.0f, false },
        { "legato", "off", 0.0f, true },          { "lfoSync", "On", 1.0f, true },
        { "tune", "2.6", 3.0f, true },            { "cutof", "800", 0.0f, false },
        { "cutoff", "loud", 0.0f, false },
        // The printed limits and the defaults, compared in the parameter's own precision.
        { "delayFeedback", "0.95", 0.95f, true }, { "delayFeedback", "0.9500001", 0.0f, false },
        { "fAttack", "0.001", 0.001f, true },     { "aAttack", "0.001", 0.001f, true },
        { "lfoRate", "0.05", 0.05f, true },       { "lfoRate", "30", 30.0f, true },
        { "cutoff", "20000", 20000.0f, true },    { "cutoff", "1e39", 0.0f, false },
        // Choices and switches: names, indices, on/off; nothing in between.
        { "wave", "0.5", 0.0f, false },           { "wave", "square", 1.0f, true },
        { "wave", "1", 1.0f, true },              { "distMode", "-1", 0.0f, false },
        { "octave", "0", 2.0f, true },            { "octave", "+2", 4.0f, true },
        { "legato", "2", 0.0f, false },           { "legato", "0.5", 0.0f, false },
        { "legato", "1", 1.0f, true },            { "lfoSync", "0", 0.0f, true },
        { "cutoff", "nan", 0.0f, false },         { "cutoff", "inf", 0.0f, false },
        { "cutoff", "0x100", 0.0f, false },       { "cutoff", "800hz", 0.0f, false },
    };
    for (const auto& c : cases)
    {
        const auto r = resolveOverride (state, c.id, c.text);
        EXPECT_EQ (r.error.isEmpty(), c.ok) << c.id << "=" << c.text << ": " << r.error;
        // A refused choice must list the valid names in its message. For the misspelt "cutof"
        // there is no such parameter, the cast yields null and this check is skipped.
        if (! c.ok && dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (c.id)) != nullptr)
        {
            EXPECT_TRUE (r.error.contains ("Saw, Square") || r.error.contains ("Off, Overdrive")) << r.error;
        }
        if (c.ok)
        {
            EXPECT_FLOAT_EQ (r.plain, c.plain) << c.id;
        }
    }
}

TEST_F (RenderTool, BadInputWritesNothingAndKeepsAnOlderFile)
{
    const auto out = folder.getChildFile ("take.wav");
    // This text stands for a file the user already has. It is compared after each case, so even
    // truncating the output before a failure would be noticed.
    ASSERT_TRUE (out.replaceWithText ("an older render"));

    auto garbage = folder.getChildFile ("garbage.mid");
    // The text begins with the right four-byte tag, so a check of the tag alone would not be
    // enough to refuse it.
    ASSERT_TRUE (garbage.replaceWithText ("MThd but not really a MIDI file"));

    // Each row pairs a fragment of the expected message with the arguments that provoke it.
    const std::vector<std::pair<juce::String, juce::StringArray>> cases = {
        { "not found", { "--midi", folder.getChildFile ("missing.mid").getFullPathName() } },
        { "not a readable", { "--midi", garbage.getFullPathName() } },
        { "unknown parameter", { "--set", "wobble=3" } },
        { "out of range", { "--set", "delayFeedback=0.99" } },
        { "is a folder", { "--midi", folder.getFullPathName() } },
        { "nearest: \"Factory/Bass/Knock Acid\"", { "--preset", "Knock Acid" } },
        { "is a directory", { "--out", folder.getFullPathName() } },
    };
    // The pair is taken by value because the arguments are extended below, while the table is
    // const.
    for (auto [expected, args] : cases)
    {
        // Only the directory case brings its own output path; the others aim at the older render.
        if (! args.contains ("--out"))
            args.addArray ({ "--out", out.getFullPathName() });
        args.addArray ({ "--length", "0.5" });
        const auto parsed = parseRenderArguments (args);
        // Parsing has to succeed here: these arguments are well formed, and it is runRender that
        // must find the fault in what they refer to.
        ASSERT_TRUE (parsed.job.has_value());
        const auto result = runRender (*parsed.job);
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.error.contains (expected)) << result.error;
        EXPECT_EQ (out.loadFileAsString(), "an older render");
    }
    // The two files are take.wav and garbage.mid, so a leftover file of any name would raise the
    // count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file left behind";
}

TEST_F (RenderTool, RendersTheDemoPatternToAReadableWav)
{
    const auto out = folder.getChildFile ("demo.wav");
    // 1.5 s at 44100 Hz is 66150 samples, which is 661 blocks of 100 and a last one of 50, so the
    // render must also handle a short final block.
    auto job = jobWith ({ "--length", "1.5", "--rate", "44100", "--block", "100" });
    job.outputFile = out;
    const auto result = runRender (job);
    ASSERT_TRUE (result.ok) << result.error;

    const auto wav = render_test::readWav (out);
    ASSERT_TRUE (wav.ok);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.audio.getNumSamples(), (int) std::ceil (1.5 * 44100.0));
    // Guards against a file of the right shape that holds only silence.
    EXPECT_GT (wav.audio.getMagnitude (0, 0, wav.audio.getNumSamples()), 0.05f);

    // The file holds what the render produced, block by block, to 24-bit precision.
    const auto memory = renderToMemory (job);
    // The same job is rendered a second time, so the comparison below also needs two renders of
    // one job to give the same samples.
    ASSERT_TRUE (memory.result.ok);
    // Must hold before the loop, which uses one index for both buffers.
    ASSERT_EQ (memory.audio.getNumSamples(), wav.audio.getNumSamples());
    float largestDifference = 0.0f;
    // The rendered samples are limited to the range -1 to 1 first, because an integer WAV file
    // cannot hold anything beyond full scale.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < wav.audio.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, std::abs (wav.audio.getSample (c, i)
                                                                       - juce::jlimit (-1.0f, 1.0f, memory.audio.getSample (c, i))));
    // 8388608 is 2 to the power 23, so one step of a 24-bit sample is 1/8388608. The difference
    // must stay below two steps, which leaves room for rounding.
    EXPECT_LT (largestDifference, 2.0f / 8388608.0f);
}

TEST_F (RenderTool, NotesFromAMidiFileStartOnTheirSample)
{
    auto job = jobWith ({ "--length", "1" });
    job.midiFile = writeMidi (57, 0.25, 0.75);
    const auto rendered = renderToMemory (job);
    ASSERT_TRUE (rendered.result.ok) << rendered.result.error;

    const int onset = 12000; // 0.25 s at 48 kHz, with the limiter's look-ahead taken out
    // The comparison with zero is exact: a single non-zero sample before the onset fails, so a
    // note that starts early cannot hide.
    EXPECT_EQ (rendered.audio.getMagnitude (0, 0, onset), 0.0f);
    // A window of 64 samples is used because the note's first sample may itself be zero.
    EXPECT_GT (rendered.audio.getMagnitude (0, onset, 64), 0.0f);
}

// Runs the built binary, since exit status and printed messages cannot be seen by calling
// runRender directly.
TEST_F (RenderTool, CommandLineReportsErrorsWithAStatus)
{
    const auto out = folder.getChildFile ("cli.wav");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { BRELVANIX_RENDER_BINARY, "--set", "cutoff=99999", "--out",
                                                  out.getFullPathName() }));
    // The output is read to its end before waiting: a child that fills the pipe would otherwise
    // block on writing and never finish.
    const auto text = child.readAllProcessOutput();
    // The exit code is only meaningful once the child has ended, and the bounded wait turns a hang
    // into a failure.
    ASSERT_TRUE (child.waitForProcessToFinish (brelvanix::test::eventBoundMs));
    EXPECT_NE (child.getExitCode(), 0u);
    EXPECT_TRUE (text.contains ("cutoff")) << text;
    EXPECT_FALSE (out.exists());

    juce::ChildProcess ok;
    ASSERT_TRUE (ok.start (juce::StringArray { BRELVANIX_RENDER_BINARY, "--length", "0.2", "--quiet", "--out",
                                               out.getFullPathName() }));
    // The text is not checked here, but it is still drained so that the child cannot block on a
    // full pipe.
    ok.readAllProcessOutput();
    ASSERT_TRUE (ok.waitForProcessToFinish (brelvanix::test::eventBoundMs));
    EXPECT_EQ (ok.getExitCode(), 0u);
    EXPECT_TRUE (out.existsAsFile());
}

TEST_F (RenderTool, ArgumentsAtTheirPrintedLimitsAreAccepted)
{
    // The rows show that the limits are inclusive: a block of 8192 passes and 8193 does not. Rates
    // must be whole, yet exponents are allowed, so 96e3 is accepted. 0x40 would be 64, inside the
    // tempo range, so it is the notation that is refused. 1e400 overflows a double. The last two
    // rows show that --all-presets excludes both --out and --preset.
    const struct { std::vector<const char*> args; bool ok; } cases[] = {
        { { "--rate", "22050" }, true },   { { "--rate", "192000" }, true },   { { "--rate", "48000.5" }, false },
        { { "--rate", "22049" }, false },  { { "--rate", "96e3" }, true },     { { "--rate", "nan" }, false },
        { { "--block", "1" }, true },      { { "--block", "8192" }, true },    { { "--block", "8193" }, false },
        { { "--tempo", "20" }, true },     { { "--tempo", "400" }, true },     { { "--tempo", "19.99" }, false },
        { { "--length", "3600" }, true },  { { "--length", "0.001" }, true },  { { "--length", "3600.5" }, false },
        { { "--length", "0" }, false },    { { "--tempo", "0x40" }, false },   { { "--length", "1e400" }, false },
        { { "--all-presets", "x", "--out", "y.wav" }, false },                { { "--all-presets", "x", "--preset", "Init" }, false },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (auto* a : c.args)
            args.add (a);
        const auto parsed = parseRenderArguments (args);
        EXPECT_EQ (parsed.job.has_value(), c.ok) << args.joinIntoString (" ") << ": " << parsed.error;
    }
    // Acceptance alone would not show that the number reaches the job unchanged.
    const auto whole = parseRenderArguments ({ "--rate", "192000" });
    ASSERT_TRUE (whole.job.has_value());
    EXPECT_EQ (whole.job->sampleRate, 192000.0);
}

TEST_F (RenderTool, TempoPlacesTheMidiFilesTicksAndIsTheInstrumentsTempo)
{
    // A note on the second beat (tick 960 of 960 per quarter).
    const struct { double fileBpm; std::optional<double> tempo; double onsetSeconds, instrumentBpm; } cases[] = {
        { 0.0, std::nullopt, 0.5, 120.0 },   // no tempo in the file: 120
        { 0.0, 60.0, 1.0, 60.0 },
        { 240.0, std::nullopt, 0.25, 240.0 }, // the file's tempo map holds
        { 240.0, 60.0, 1.0, 60.0 },           // ... unless --tempo overrides it
        { 240.0, 150.0, 0.4, 150.0 },
    };
    // At 240 bpm a quarter lasts 60 / 240 = 0.25 s, so the note falls on sample 12000; with a
    // tempo of 150 it lasts 0.4 s and the note falls on sample 19200.
    for (const auto& c : cases)
    {
        RenderJob job;
        // The rows share one file name. The helper deletes the old file first, because a
        // FileOutputStream on an existing file appends to it.
        job.midiFile = render_test::writeMidiFile (folder.getChildFile ("beat2.mid"), c.fileBpm, 960.0, 1440.0);
        job.tempoBpm = c.tempo;
        // Long enough to include the latest onset in the table, at 1.0 s.
        job.lengthSeconds = 1.5;
        const auto rendered = renderToMemory (job);
        ASSERT_TRUE (rendered.result.ok) << rendered.result.error;
        // The note starts on its sample; the oscillator's first sample of a note may be exactly 0.
        const int onset = render_test::firstSoundingSample (rendered.audio);
        // Rounded rather than truncated, because a product such as 0.4 * 48000 could come out just
        // below the whole number.
        const int expected = (int) std::lround (c.onsetSeconds * 48000.0);
        // A silent render gives -1 and fails here, so the upper bound alone never has to catch it.
        EXPECT_GE (onset, expected) << "file " << c.fileBpm << " bpm, --tempo " << c.tempo.value_or (0.0);
        EXPECT_LE (onset, expected + 1) << "file " << c.fileBpm << " bpm, --tempo " << c.tempo.value_or (0.0);
        EXPECT_EQ (rendered.instrumentTempo, c.instrumentBpm);
    }
}

TEST_F (RenderTool, PresetNamesBecomeSafeFileNames)
{
    // Both kinds of slash become " - ", and a ".." after the first level shrinks to a single dot.
    // Leading dots and dashes are dropped, so a name is neither hidden nor read as an option.
    // Control characters vanish but the printable rest of an escape sequence stays, as in "[31m".
    // When nothing is left, the name is "Preset".
    const struct { const char* preset; const char* file; } cases[] = {
        { "Bass/Knock Acid", "Bass - Knock Acid" },
        { "Leads/Band-Pass Whistle", "Leads - Band-Pass Whistle" },
        { "../../etc/passwd", "etc - passwd" },
        { "Bass/..\\..\\evil", "Bass - . - . - evil" },
        { "Bass/\x1b[31mRed\nLine\x7f", "Bass - [31mRedLine" },
        { ".hidden", "hidden" },
        { "-rf", "rf" },
        { "..", "Preset" },
        { "", "Preset" },
        { "a/../b", "a - . - b" },
    };
    for (const auto& c : cases)
    {
        const auto name = fileNameForPreset (juce::String::fromUTF8 (c.preset));
        EXPECT_EQ (name, juce::String::fromUTF8 (c.file)) << c.preset;
        EXPECT_FALSE (name.containsAnyOf ("/\\")) << c.preset;
        EXPECT_FALSE (name.contains ("..")) << c.preset;
    }
    // The repeated letter takes two bytes in UTF-8, so 300 of them are 600 bytes. The limit is
    // therefore on bytes and not on characters, and shortening must still leave a name.
    const auto longName = fileNameForPreset (juce::String::repeatedString ("\xc3\xa9", 300));
    EXPECT_LE (longName.getNumBytesAsUTF8(), 200u);
    EXPECT_GT (longName.length(), 0);
}

TEST_F (RenderTool, NearMissesFindTheIntendedName)
{
    const juce::StringArray names { "Factory/Bass/Knock Acid", "Factory/Bass/Fuzz Box", "Factory/FX/Reso Ripple", "Mine" };
    // The last level matches exactly, which costs only the one added for leaving out the folders.
    EXPECT_EQ (nearestNames ("Knock Acid", names)[0], "Factory/Bass/Knock Acid");
    // Letter case costs nothing, so only the two missing letters of "Ripple" count.
    EXPECT_EQ (nearestNames ("factory/fx/reso ripl", names)[0], "Factory/FX/Reso Ripple");
    // "mien" is two replacements away from "mine", still far nearer than the other names.
    EXPECT_EQ (nearestNames ("mien", names, 1), juce::StringArray { "Mine" });
    EXPECT_TRUE (nearestNames ("x", {}).isEmpty());
}

// The plain definition: every candidate's distance to the whole name and to its last level plus one,
// sorted by distance with ties in candidate order. The search must give exactly this.
juce::StringArray nearestByDefinition (const juce::String& typed, const juce::StringArray& candidates, int count)
{
    // Counts the fewest insertions, deletions and replacements that turn one name into the other,
    // ignoring case. Cell (i, j) holds the cost for the first i characters of one and the first j
    // of the other, so the last cell is the answer.
    auto distance = [] (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toLowerCase(), y = b.toLowerCase();
        std::vector<std::vector<int>> d ((size_t) x.length() + 1, std::vector<int> ((size_t) y.length() + 1));
        // Row 0 and column 0 are pure insertions or deletions. Each other cell builds on its
        // upper, left and diagonal neighbours, which this order has already filled in.
        for (int i = 0; i <= x.length(); ++i)
            for (int j = 0; j <= y.length(); ++j)
                d[(size_t) i][(size_t) j] = i == 0 ? j : j == 0 ? i
                    : std::min ({ d[(size_t) i - 1][(size_t) j] + 1, d[(size_t) i][(size_t) j - 1] + 1,
                                  d[(size_t) i - 1][(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1) });
        return d[(size_t) x.length()][(size_t) y.length()];
    };
    std::vector<std::pair<int, int>> scored;
    // A candidate without a slash yields itself as its last level, so the added one makes that
    // side lose: "mien" against "Mine" scores min(2, 2 + 1) = 2.
    for (int i = 0; i < candidates.size(); ++i)
        scored.emplace_back (std::min (distance (typed, candidates[i]),
                                       distance (typed, candidates[i].fromLastOccurrenceOf ("/", false, false)) + 1),
                             i);
    // Pairs compare by distance and then by index, which keeps ties in candidate order even though
    // std::sort is not stable.
    std::sort (scored.begin(), scored.end());
    juce::StringArray nearest;
    // Stops at whichever runs out first, so a count of 0 gives an empty list and a large count
    // gives the whole list.
    for (size_t i = 0; i < scored.size() && nearest.size() < count; ++i)
        nearest.add (candidates[scored[i].second]);
    return nearest;
}

TEST_F (RenderTool, NearMissesAreThoseOfThePlainDefinitionTiesIncluded)
{
    // A small alphabet, with folders and letter case, gives many ties and many candidates that the
    // search can pass over by length alone.
    juce::Random random (2026);
    // Makes a name of 0 to `longest` random characters, and about one time in four adds an
    // accented letter at the end.
    auto randomName = [&random] (int longest)
    {
        static const char letters[] = "abAB/ \xc3\xa9";
        juce::String name;
        const int length = random.nextInt (longest + 1);
        // Only the first six letters are drawn, each a single byte. The accented one takes two
        // bytes and would be cut in half here, so it is added whole below.
        for (int i = 0; i < length; ++i)
            name += juce::String::fromUTF8 (letters + random.nextInt (6), 1);
        return name + (random.nextInt (4) == 0 ? juce::String::fromUTF8 ("\xc3\xa9") : juce::String());
    };
    for (int round = 0; round < 300; ++round)
    {
        juce::StringArray candidates;
        // From 0 to 29 candidates, so an empty list occurs as well.
        const int size = random.nextInt (30);
        for (int i = 0; i < size; ++i)
            candidates.add (randomName (12));
        const auto typed = randomName (10);
        // 0 asks for nothing and 40 for more than the 29 candidates there can be, so both ends of
        // the count are covered.
        for (const int count : { 0, 1, 3, 40 })
            EXPECT_EQ (nearestNames (typed, candidates, count), nearestByDefinition (typed, candidates, count))
                << "\"" << typed << "\" among " << candidates.joinIntoString ("|") << ", count " << count;
    }
}

TEST_F (RenderTool, NamesBeyondTheSearchedLengthAreRefusedWithoutEchoingThem)
{
    const juce::StringArray names { "Factory/Bass/Knock Acid", "Mine" };
    // Exactly at the limit a name is still searched; one character more and it is refused.
    const auto atLimit = juce::String::repeatedString ("m", longestSearchedName);
    const auto overLimit = atLimit + "i";
    EXPECT_TRUE (refusalOfLongName (atLimit, "preset name").isEmpty());
    // "Mine" wins because its m matches one of the typed letters, while the other name has no m at
    // all.
    EXPECT_EQ (nearestNames (atLimit, names, 1), juce::StringArray { "Mine" });

    const auto refusal = refusalOfLongName (overLimit, "preset name");
    EXPECT_TRUE (refusal.startsWith ("unknown preset name of " + juce::String (longestSearchedName + 1) + " characters"))
        << refusal;
    // Three letters in a row are enough to reveal that the typed name was copied into the message.
    EXPECT_FALSE (refusal.contains ("mmm")) << refusal;
    // Even with candidates at hand, a name that is too long gets no suggestions.
    EXPECT_TRUE (nearestNames (overLimit, names).isEmpty());
}

TEST_F (RenderTool, ATimeCodedMidiFileKeepsItsTimesUnderTempoWithAWarning)
{
    // 25 frames of 40 ticks: a tick is a millisecond, so the note at tick 500 plays at 0.5 s.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 500.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 57), 800.0);
    juce::MidiFile midi;
    // 25 frames a second, 40 ticks a frame: the header's word is -25 in its high byte and 40 in its
    // low byte (JUCE's setSmpteTimeFormat shifts a negative number to get there).
    midi.setTicksPerQuarterNote ((short) ((0xE7 << 8) | 40));
    midi.addTrack (track);
    const auto file = folder.getChildFile ("timecode.mid");
    {
        // The inner scope closes the stream, so the whole file is on disk before the renders read
        // it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (midi.writeTo (out));
    }

    // The same file is rendered without a tempo and then with one, and the onset has to be the
    // same both times.
    for (const std::optional<double> tempo : { std::optional<double>(), std::optional<double> (60.0) })
    {
        RenderJob job;
        job.midiFile = file;
        job.tempoBpm = tempo;
        job.lengthSeconds = 1.0;
        const auto rendered = renderToMemory (job);
        ASSERT_TRUE (rendered.result.ok) << rendered.result.error;
        const int onset = render_test::firstSoundingSample (rendered.audio);
        // 0.5 s at 48 kHz is sample 24000; one more is allowed because the note's first sample may
        // be zero.
        EXPECT_GE (onset, 24000);
        EXPECT_LE (onset, 24001);
        // The warning must appear exactly when a tempo is given, since only then is something the
        // user asked for not applied to the file's times.
        EXPECT_EQ (rendered.result.warnings.joinIntoString ("\n").contains ("SMPTE"), tempo.has_value())
            << rendered.result.warnings.joinIntoString ("\n");
        // The tempo still reaches the instrument; it is only the file's events that it does not
        // move.
        EXPECT_EQ (rendered.instrumentTempo, tempo.value_or (120.0));
    }
}

namespace
{
// A Standard MIDI File of one track, written byte by byte: the header's time word, then the track's
// events as given (delta times included).
juce::MemoryBlock smfWith (int timeWord, const std::vector<juce::uint8>& track)
{
    // Built by hand so that a test can put any time word in the header. The fixed part is 14 bytes
    // of header chunk and 8 of track heading, in big-endian order.
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    // The length of the header's data: three 16-bit words for format 0, one track and the time
    // word.
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    // The cast keeps the low 16 bits, so a word such as 0xe700 is written as given although it is
    // negative as a short.
    out.writeShortBigEndian ((short) timeWord);
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int) track.size());
    out.write (track.data(), track.size());
    return out.getMemoryBlock();
}

// A note on at tick 0, off at tick 96, end of track.
const std::vector<juce::uint8> oneNote { 0x00, 0x90, 0x3c, 0x64, 0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00 };

// A note far beyond an hour: 0x0fffffff ticks of 1/96 quarter at 120 bpm are about 16 days.
const std::vector<juce::uint8> noteAfterDays { 0x00, 0x90, 0x3c, 0x64, 0xff, 0xff, 0xff, 0x7f, 0x80, 0x3c, 0x00,
                                               0x00, 0xff, 0x2f, 0x00 };

// count note-ons of one key by running status.
std::vector<juce::uint8> manyEvents (int count)
{
    std::vector<juce::uint8> track { 0x00, 0x90, 0x3c, 0x64 };
    // Starts at 1 because the first note-on is written above with its status byte. The later ones
    // leave that byte out and take three bytes each: delta time, key and velocity.
    for (int i = 1; i < count; ++i)
        track.insert (track.end(), { 0x00, 0x3c, 0x64 });
    // A meta event needs its own status byte, so running status ends here.
    track.insert (track.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return track;
}
} // namespace

TEST_F (RenderTool, MidiFilesWhoseTimesOrSizesCannotBeRenderedAreRefused)
{
    struct Case
    {
        const char* label;
        juce::MemoryBlock file;
        const char* expected; // in the error; empty when the file renders
    };
    // 0xe7 and 0xe2 are -25 and -30 as signed bytes, the frame rates. On the event limit,
    // mostMidiEvents - 1 note-ons and the end-of-track event make exactly mostMidiEvents and pass,
    // while one more note is refused.
    const std::vector<Case> cases = {
        // SMPTE time of 25 frames with 0 ticks a frame: 34 bytes whose event times divide by zero.
        { "smpteZeroTicks", smfWith (0xe700, oneNote), "SMPTE frames of 0 ticks" },
        { "smpteZeroTicksAt30", smfWith (0xe200, oneNote), "SMPTE frames of 0 ticks" },
        { "smpteOneTick", smfWith (0xe701, oneNote), "" },
        { "ticksPerQuarter", smfWith (96, oneNote), "" },
        { "longerThanARender", smfWith (96, noteAfterDays), "longer than a render" },
        { "mostEvents", smfWith (96, manyEvents (mostMidiEvents - 1)), "" },
        { "tooManyEvents", smfWith (96, manyEvents (mostMidiEvents)), "more than a render plays" },
    };
    // 14 + 8 bytes of headings and the 12 bytes of oneNote; this checks the hand-written layout
    // before the cases rely on it.
    ASSERT_EQ (cases[0].file.getSize(), 34u);

    for (const auto& c : cases)
    {
        const auto midiFile = folder.getChildFile (juce::String (c.label) + ".mid");
        ASSERT_TRUE (midiFile.replaceWithData (c.file.getData(), c.file.getSize()));

        // Read alone, the events of an accepted file are finite, in order and bounded.
        const auto loaded = loadMidiFile (midiFile, std::nullopt);
        // A file that is too long still loads without error: its times are valid, and it is the
        // render that refuses it.
        if (juce::String (c.expected).isEmpty() || juce::String (c.expected) == "longer than a render")
        {
            EXPECT_TRUE (loaded.error.isEmpty()) << c.label << ": " << loaded.error;
            // Starting from 0 also rules out a negative first time.
            double previous = 0.0;
            for (const auto* e : loaded.sequence)
            {
                EXPECT_TRUE (std::isfinite (e->message.getTimeStamp()) && e->message.getTimeStamp() >= previous) << c.label;
                previous = e->message.getTimeStamp();
            }
        }
        EXPECT_LE (loaded.sequence.getNumEvents(), mostMidiEvents) << c.label;

        // Each case has its own output name, so a file left by an accepted case cannot be taken
        // for output of a refused one.
        const auto out = folder.getChildFile (juce::String (c.label) + ".wav");
        // No length is set, so the render's length has to come from the file itself, which is what
        // makes the very long one fail.
        RenderJob job;
        job.midiFile = midiFile;
        job.outputFile = out;
        const auto result = runRender (job);
        if (juce::String (c.expected).isEmpty())
        {
            EXPECT_TRUE (result.ok) << c.label << ": " << result.error;
            continue;
        }
        EXPECT_FALSE (result.ok) << c.label;
        EXPECT_TRUE (result.error.contains (c.expected)) << c.label << ": " << result.error;
        EXPECT_FALSE (out.exists()) << c.label;

        // Given a length, a long file renders its beginning.
        if (juce::String (c.label) == "longerThanARender")
        {
            // The same job succeeds once it has a length, so the refusal concerns the derived
            // length and not the file.
            job.lengthSeconds = 0.5;
            EXPECT_TRUE (runRender (job).ok) << c.label;
        }
    }

    // From the command line: a message and a non-zero status, and no file.
    const auto out = folder.getChildFile ("cli.wav");
    // Uses a file the loop above has written, passed as a bare argument instead of with --midi.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { BRELVANIX_RENDER_BINARY, "--out", out.getFullPathName(),
                                                  folder.getChildFile ("smpteZeroTicks.mid").getFullPathName() }));
    const auto text = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (brelvanix::test::eventBoundMs));
    EXPECT_NE (child.getExitCode(), 0u);
    EXPECT_TRUE (text.contains ("SMPTE frames of 0 ticks")) << text;
    EXPECT_FALSE (out.exists());
}

// --quality picks the oscillators of every render of the job, whatever the user's default: the
// default is Standard; High sounds the same notes with less alias and no DC.
TEST_F (RenderTool, QualityComesFromTheCommandLineOnly)
{
    EXPECT_EQ (jobWith ({}).quality, OscillatorQuality::standard);
    EXPECT_EQ (jobWith ({ "--quality", "high" }).quality, OscillatorQuality::high);
    EXPECT_EQ (jobWith ({ "--quality", "standard" }).quality, OscillatorQuality::standard);
    // The words are matched exactly: another letter case, an empty value, another word or a number
    // is refused.
    for (const char* bad : { "HIGH", "", "ultra", "1" })
    {
        const auto parsed = parseRenderArguments ({ "--quality", bad });
        EXPECT_FALSE (parsed.job.has_value()) << bad;
        EXPECT_TRUE (parsed.error.contains ("standard or high")) << parsed.error;
    }
    EXPECT_FALSE (parseRenderArguments ({ "--quality" }).job.has_value());
    EXPECT_TRUE (renderUsage().contains ("--quality"));

    // A user whose default is High still gets Standard unless the command line says otherwise.
    {
        // The scope ends this processor before the renders start, so they can meet its choice only
        // through what was saved.
        BrelvanixProcessor processor;
        ASSERT_TRUE (brelvanix::QualityPreference (processor.presetManager).save (OscillatorQuality::high));
    }
    double dc[2] {};
    juce::AudioBuffer<float> audio[2];
    for (int q = 0; q < 2; ++q)
    {
        // The delay is mixed out so that its repeats do not enter the comparison of the two
        // oscillators.
        auto job = jobWith ({ "--length", "2", "--set", "delayMix=0", "--quality", q == 1 ? "high" : "standard" });
        std::vector<OscillatorQuality> seen;
        // The callback reads the quality from the processor while it renders, which shows what was
        // really in use and not only what the job asked for.
        const auto memory = renderToMemory (job, [&] (const BrelvanixProcessor& p, juce::int64, int) {
            seen.push_back (p.getOscillatorQuality());
        });
        ASSERT_TRUE (memory.result.ok) << memory.result.error;
        // Without this, a callback that was never called would let the loop below pass with
        // nothing checked.
        ASSERT_FALSE (seen.empty());
        for (auto s : seen)
            EXPECT_EQ (s, q == 1 ? OscillatorQuality::high : OscillatorQuality::standard);
        audio[q] = memory.audio;
        // The mean of the samples is the DC offset: the waves cancel out over the render and a
        // constant shift remains.
        for (int i = 0; i < audio[q].getNumSamples(); ++i)
            dc[q] += audio[q].getSample (0, i);
        dc[q] /= audio[q].getNumSamples();
    }
    ASSERT_EQ (audio[0].getNumSamples(), audio[1].getNumSamples());
    // The same notes at the same level...
    const float a = audio[0].getRMSLevel (0, 0, audio[0].getNumSamples());
    const float b = audio[1].getRMSLevel (0, 0, audio[1].getNumSamples());
    // Half a decibel is a ratio of about 1.06 between the two levels.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (b), juce::Decibels::gainToDecibels (a), 0.5);
    // ... but other samples, and less DC.
    float difference = 0.0f;
    for (int i = 0; i < audio[0].getNumSamples(); ++i)
        difference = std::max (difference, std::abs (audio[0].getSample (0, i) - audio[1].getSample (0, i)));
    // Shows that the option changes the sound at all; two identical renders would pass the level
    // check too.
    EXPECT_GT (difference, 1e-3f);
    // Compared by size, because the offset may lie on either side of zero.
    EXPECT_LT (std::abs (dc[1]), std::abs (dc[0]));

    BrelvanixProcessor processor;
    // Puts Standard back, because the High saved above outlives the processor that saved it.
    EXPECT_TRUE (brelvanix::QualityPreference (processor.presetManager).save (OscillatorQuality::standard));
}
