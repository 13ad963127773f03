// The render tool playing a pattern bank: a slot, a chain, and the same samples as the processor
// playing that chain under a host's transport.
#include "RenderJob.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/PatternBankFile.h"
#include "sequencer/PatternText.h"
#include "tools/RenderToolProcess.h"

#include <gtest/gtest.h>

#include <set>

using render_test::readWav;
using render_test::runTool;

namespace
{
// Builds a Pattern from its text form, then sets the root and the rate on top of what the parser
// filled in. EXPECT is used because the ASSERT macros need a void function, so text that fails to
// parse marks the test failed and still returns a Pattern.
Pattern line (const char* steps, int root, StepRate rate = StepRate::sixteenth)
{
    Pattern p;
    EXPECT_TRUE (PatternText::parse (steps, p));
    p.rootNote = root;
    p.rate = rate;
    return p;
}

// Keeps the same bank twice: in memory for the processor and as a file for the tool, so both sides
// of a comparison start from equal data. Slots are counted from 0 across both letters: index 0 is
// A1, 1 is A2 and 10 is B3.
struct BankRender : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder, scratch, bankFile;
    PatternBank bank;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        scratch = folder.getChildFile ("scratch");
        ASSERT_TRUE (scratch.createDirectory());
        bank.slots[0] = line ("C Ca . C+ C . D# C", 48);             // two beats of sixteenths
        bank.slots[1] = line ("G G Gs A# . G", 43, StepRate::eighth); // three beats of eighths
        bank.slots[10] = line ("C . C . F F", 50, StepRate::sixteenthTriplet);
        bank.slots[10].swing = 0.6f;
        bankFile = folder.getChildFile ("Song.bxbank");
        ASSERT_TRUE (PatternBankFile::save (bank, bankFile));
    }
    // GoogleTest calls this even when an ASSERT in SetUp has failed, so the folder goes in that
    // case too.
    void TearDown() override { folder.deleteRecursively(); }

    static RenderJob jobFrom (const juce::StringArray& args)
    {
        // A refused command line fails the test here, and value_or then hands back a default job
        // instead of reading an empty optional.
        auto parsed = parseRenderArguments (args);
        EXPECT_TRUE (parsed.job.has_value()) << parsed.error << " for " << args.joinIntoString (" ");
        return parsed.job.value_or (RenderJob {});
    }
};

// A host's transport at 120 bpm from beat 0.
struct Transport : juce::AudioPlayHead
{
    // Set by the caller before each block; nothing here advances it.
    juce::int64 sample = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setTimeInSamples (sample);
        // A beat at 120 bpm lasts 0.5 s, 24000 samples at 48 kHz, so sample 48000 is beat 2. The
        // divisor ties this transport to that sample rate.
        info.setPpqPosition ((double) sample / 24000.0);
        return info;
    }
};

// The chain through a processor given the bank through its own functions, as the page would:
// `samples` samples of output, the look-ahead skipped as the render tool skips it.
juce::AudioBuffer<float> throughTheProcessor (const PatternBank& bank, const char* chain, int samples, int blockSize)
{
    BrelvanixProcessor processor;
    // Read, changed and written back, so the settings not named here keep the processor's own
    // values.
    auto settings = processor.getSequencerSettings();
    settings.enabled = true;
    settings.pattern = bank.slots[0];
    processor.setSequencerSettings (settings);
    processor.setPatternBank (bank);
    // The result of parse is dereferenced unchecked, so `chain` must be valid chain text.
    processor.setPatternChain (*PatternChain::parse (chain));
    processor.setChainMode (true);

    Transport transport;
    processor.setPlayHead (&transport);
    processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    // Read after prepareToPlay, once the processor knows its rate and block size.
    const int latency = processor.getLatencySamples();
    juce::AudioBuffer<float> out (2, samples);
    juce::AudioBuffer<float> block (2, blockSize);
    // The loop runs `latency` samples past the wanted length, because that many are dropped at the
    // start. With 100 samples of latency, 480100 are processed and 480000 kept.
    for (int done = 0; done < samples + latency; done += blockSize)
    {
        // The last block is cut short when the total is no multiple of the block size.
        const int n = std::min (blockSize, samples + latency - done);
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        // The transport counts from the first processed sample, the dropped ones included, so beat
        // 0 falls on the first call to processBlock.
        transport.sample = done;
        processor.processBlock (block, midi);
        for (int i = 0; i < n; ++i)
            if (done + i >= latency)
                for (int c = 0; c < 2; ++c)
                    out.setSample (c, done + i - latency, block.getSample (c, i));
    }
    // The transport is declared after the processor and so is destroyed before it; clearing the
    // pointer keeps the processor from holding a dead play head.
    processor.setPlayHead (nullptr);
    return out;
}
} // namespace

// Renders one argument list twice, through the binary and in process, and holds both against a
// processor driven directly. The in-process samples must match to the bit, the file within its
// rounding.
TEST_F (BankRender, AChainRendersSampleForSampleAsTheProcessorPlaysIt)
{
    // A1 twice (4 beats), A2 (3 beats), B3 (two beats of swung triplets): 9 beats, then again.
    const auto out = folder.getChildFile ("chain.wav");
    juce::StringArray args;
    for (const auto& a : { juce::String ("--sequencer"), juce::String ("--bank"), bankFile.getFullPathName(), juce::String ("--chain"),
                           juce::String ("A1x2,A2,B3"), juce::String ("--length"), juce::String ("10"), juce::String ("--quiet"),
                           juce::String ("--out"), out.getFullPathName() })
        args.add (a);
    const auto run = runTool (args, scratch);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto wav = readWav (out);
    ASSERT_TRUE (wav.ok);
    // 10 s at 48 kHz. That is 20 beats at 120 bpm, long enough for the chain to start over.
    ASSERT_EQ (wav.length, 480000);

    const auto job = jobFrom (args);
    const auto inProcess = renderToMemory (job);
    ASSERT_TRUE (inProcess.result.ok) << inProcess.result.error;
    const auto reference = throughTheProcessor (bank, "A1x2,A2,B3", 480000, 512);

    float worst = 0.0f, loudest = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        // Compares the bytes of the floats, so even a difference in the last bit fails.
        EXPECT_EQ (std::memcmp (inProcess.audio.getReadPointer (c), reference.getReadPointer (c), sizeof (float) * 480000), 0)
            << "channel " << c << ": the render tool's chain differs from the processor's";
        for (int i = 0; i < 480000; ++i)
        {
            worst = std::max (worst, std::abs (wav.audio.getSample (c, i) - reference.getSample (c, i)));
            loudest = std::max (loudest, std::abs (reference.getSample (c, i)));
        }
    }
    // Two silent renders would also agree, so the reference has to be audible for the comparison
    // to count.
    EXPECT_GT (loudest, 0.05f);
    // 8388608 is 2 to the power 23, so the tolerance is a single 24-bit step at a full scale of 1.
    EXPECT_LE (worst, 1.0f / 8388608.0f) << "the file is the render, to its 24-bit step";

    // Every slot of the chain is heard: its notes' pitches reach the voices.
    std::set<int> notes;
    // A second render with an observer that collects the first voice's target note; the set drops
    // repeats.
    renderToMemory (job, [&] (const BrelvanixProcessor& p, juce::int64, int) { notes.insert (p.getVoiceManager().voices[0].targetNote); });
    // 48 is A1's root, 53 is A2's A# (43 + 10) and 55 is B3's F (50 + 5). Note 50 would prove
    // little, since A2's G (43 + 7) and B3's root both give it.
    for (const int note : { 48, 53, 55 }) // one of each slot's own
        EXPECT_EQ (notes.count (note), 1u) << note;
}

TEST_F (BankRender, ASlotOfTheBankPlaysFromTheFirstSample)
{
    // The empty string at index 2 holds the place of the bank's path, which is set on the next
    // line.
    juce::StringArray args ({ "--sequencer", "--bank", "", "--slot", "a2", "--length", "2", "--quiet" });
    args.set (2, bankFile.getFullPathName());
    auto job = jobFrom (args);
    // -1 stays in place if the observer is never called for the first block, and both expectations
    // then fail.
    int firstNote = -1;
    int playing = -1;
    const auto rendered = renderToMemory (job, [&] (const BrelvanixProcessor& p, juce::int64 first, int) {
        if (first == 0)
        {
            firstNote = p.getVoiceManager().voices[0].targetNote;
            playing = p.getPlayingSlot();
        }
    });
    ASSERT_TRUE (rendered.result.ok) << rendered.result.error;
    EXPECT_EQ (playing, 1);
    EXPECT_EQ (firstNote, 43 + 7) << "A2's first step, a G over its root";
}

// Most refusals come from the parser alone, without starting a render; the last part needs a
// render, since the wrong kind of file is found out when it is read.
TEST_F (BankRender, BankArgumentsAreCheckedStrictly)
{
    // getFullPathName returns a reference to the string inside bankFile, so this raw pointer stays
    // valid while the fixture lives.
    const auto bankPath = bankFile.getFullPathName().toRawUTF8();
    const struct
    {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        { { "--bank", bankPath }, "add --sequencer" },
        { { "--sequencer", "--slot", "C1" }, "A1 to A8 or B1 to B8" },
        { { "--sequencer", "--slot" }, "needs a value" },
        { { "--sequencer", "--chain", "A1x2,,A2" }, "e.g. \"A1x2,A2,B3\"" },
        { { "--sequencer", "--chain", "" }, "e.g. \"A1x2,A2,B3\"" },
        { { "--sequencer", "--chain", "A1x100" }, "1 to 99 repeats" },
        { { "--sequencer", "--bank", bankPath, "--pattern", "Slide City" }, "takes no --pattern" },
        { { "--sequencer", "--bank", "" }, "needs a bank file" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (const auto* a : c.args)
            args.add (a);
        const auto parsed = parseRenderArguments (args);
        EXPECT_FALSE (parsed.job.has_value()) << args.joinIntoString (" ");
        // Only a fragment of the message is required, so its other wording may change.
        EXPECT_TRUE (parsed.error.contains (c.error)) << parsed.error;
    }

    // A file that is not a bank is refused when the render begins, and nothing is written.
    const auto notABank = folder.getChildFile ("not.bxbank");
    // Well-formed XML of another kind, so the refusal has to come from what the file holds and not
    // from a syntax error.
    ASSERT_TRUE (notABank.replaceWithText ("<BrelvanixPattern steps=\"C\"/>"));
    const auto out = folder.getChildFile ("never.wav");
    juce::StringArray args ({ "--sequencer", "--bank", "", "--out", "", "--quiet" });
    args.set (2, notABank.getFullPathName());
    args.set (4, out.getFullPathName());
    // jobFrom expects the parse to succeed: the arguments are in order, and the error must come
    // from runRender below.
    const auto job = jobFrom (args);
    const auto result = runRender (job);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.contains ("not a pattern bank")) << result.error;
    EXPECT_FALSE (out.exists());
}
