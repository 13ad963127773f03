#include "RenderJob.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct RenderTool : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    static RenderJob jobWith (std::initializer_list<const char*> args)
    {
        juce::StringArray list;
        for (auto* a : args)
            list.add (a);
        auto parsed = parseRenderArguments (list);
        EXPECT_TRUE (parsed.job.has_value()) << parsed.error;
        return parsed.job.value_or (RenderJob {});
    }

    juce::File writeMidi (int note, double startSeconds, double endSeconds)
    {
        juce::MidiMessageSequence track;
        const int ticksPerQuarter = 960; // at the default 120 bpm a quarter is 0.5 s
        auto ticks = [&] (double s) { return s / 0.5 * ticksPerQuarter; };
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), ticks (startSeconds));
        track.addEvent (juce::MidiMessage::noteOff (1, note), ticks (endSeconds));
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        auto f = folder.getChildFile ("note.mid");
        juce::FileOutputStream out (f);
        EXPECT_TRUE (file.writeTo (out));
        return f;
    }
};
} // namespace

TEST_F (RenderTool, RefusesUnusableArguments)
{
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

    const struct { const char* id; const char* text; float plain; bool ok; } cases[] = {
        { "cutoff", "800", 800.0f, true },        { "cutoff", "30000", 0.0f, false },
        { "resonance", "2", 0.0f, false },        { "distMode", "Overdrive", 1.0f, true },
        { "distMode", "3", 3.0f, true },          { "distMode", "9", 0.0f, false },
        { "legato", "off", 0.0f, true },          { "lfoSync", "On", 1.0f, true },
        { "tune", "2.6", 3.0f, true },            { "cutof", "800", 0.0f, false },
        { "cutoff", "loud", 0.0f, false },
    };
    for (const auto& c : cases)
    {
        const auto r = resolveOverride (state, c.id, c.text);
        EXPECT_EQ (r.error.isEmpty(), c.ok) << c.id << "=" << c.text << ": " << r.error;
        if (c.ok)
        {
            EXPECT_FLOAT_EQ (r.plain, c.plain) << c.id;
        }
    }
}

TEST_F (RenderTool, BadInputWritesNothingAndKeepsAnOlderFile)
{
    const auto out = folder.getChildFile ("take.wav");
    ASSERT_TRUE (out.replaceWithText ("an older render"));

    auto garbage = folder.getChildFile ("garbage.mid");
    ASSERT_TRUE (garbage.replaceWithText ("MThd but not really a MIDI file"));

    const std::vector<std::pair<juce::String, juce::StringArray>> cases = {
        { "not found", { "--midi", folder.getChildFile ("missing.mid").getFullPathName() } },
        { "not a readable", { "--midi", garbage.getFullPathName() } },
        { "unknown parameter", { "--set", "wobble=3" } },
        { "out of range", { "--set", "delayFeedback=0.99" } },
    };
    for (auto [expected, args] : cases)
    {
        args.addArray ({ "--out", out.getFullPathName(), "--length", "0.5" });
        const auto parsed = parseRenderArguments (args);
        ASSERT_TRUE (parsed.job.has_value());
        const auto result = runRender (*parsed.job);
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.error.contains (expected)) << result.error;
        EXPECT_EQ (out.loadFileAsString(), "an older render");
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file left behind";
}

TEST_F (RenderTool, RendersTheDemoPatternToAReadableWav)
{
    const auto out = folder.getChildFile ("demo.wav");
    auto job = jobWith ({ "--length", "1.5", "--rate", "44100", "--block", "100" });
    job.outputFile = out;
    const auto result = runRender (job);
    ASSERT_TRUE (result.ok) << result.error;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) std::ceil (1.5 * 44100.0));
    EXPECT_GT (result.audio.getMagnitude (0, 0, result.audio.getNumSamples()), 0.05f);
}

TEST_F (RenderTool, NotesFromAMidiFileStartOnTheirSample)
{
    auto job = jobWith ({ "--length", "1" });
    job.midiFile = writeMidi (57, 0.25, 0.75);
    const auto result = runRender (job, false);
    ASSERT_TRUE (result.ok) << result.error;

    const int onset = 12000; // 0.25 s at 48 kHz, with the limiter's look-ahead taken out
    EXPECT_EQ (result.audio.getMagnitude (0, 0, onset), 0.0f);
    EXPECT_GT (result.audio.getMagnitude (0, onset, 64), 0.0f);
}

TEST_F (RenderTool, CommandLineReportsErrorsWithAStatus)
{
    const auto out = folder.getChildFile ("cli.wav");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { BRELVANIX_RENDER_BINARY, "--set", "cutoff=99999", "--out",
                                                  out.getFullPathName() }));
    const auto text = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_NE (child.getExitCode(), 0u);
    EXPECT_TRUE (text.contains ("cutoff")) << text;
    EXPECT_FALSE (out.exists());

    juce::ChildProcess ok;
    ASSERT_TRUE (ok.start (juce::StringArray { BRELVANIX_RENDER_BINARY, "--length", "0.2", "--quiet", "--out",
                                               out.getFullPathName() }));
    ok.readAllProcessOutput();
    ASSERT_TRUE (ok.waitForProcessToFinish (30000));
    EXPECT_EQ (ok.getExitCode(), 0u);
    EXPECT_TRUE (out.existsAsFile());
}
