/*
 * Runs generated noise, sines and silence through the distortion stage and compares the output
 * with a reference: the untouched input, a separate plain implementation, a second stage set up
 * differently, or values worked out by hand. The stage shapes buffers in place, so a test that
 * needs its input later copies it before the first call. Results that must not depend on block
 * size, code path or quality are compared by their bits, while levels and decays get tolerances.
 * The stage carries filter states, ramps and its mode from one call to the next, so a test that
 * needs a known start prepares a new stage or settles the ramps first.
 */
#include "fx/DistortionStage.h"
#include "PlainForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Both channels have the same length, which runBlocks relies on when it takes its length from the
// left one alone. A Stereo built from just a size is silence.
struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (size_t n = 0) : l (n, 0.0f), r (n, 0.0f) {}
};

// One seeded generator feeds both channels in turn, so left and right differ, yet the same
// arguments give the same samples again. The shortcut test uses this to recreate its input after
// the buffer has been overwritten.
Stereo noise (size_t n, float amplitude, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.l[i] = dist (gen);
        s.r[i] = dist (gen);
    }
    return s;
}

// The phase comes from the sample index rather than a running sum, so rounding errors do not build
// up over long signals. Both channels carry the same samples.
Stereo sine (size_t n, double hz, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.l[i] = s.r[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);
    return s;
}

// Skipping the first `from` samples keeps ramps and filter settling out of the measurement. `from`
// must be below the size, since an empty range would divide zero by zero.
float rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return (float) std::sqrt (sum / (double) (v.size() - from));
}

// Leaves driveOffset at its default; tests that need an offset set it on the returned value.
DistortionSettings settingsFor (int mode, float drive, float mix = 1.0f, float tone = 0.75f)
{
    DistortionSettings s;
    s.mode = mode;
    s.drive = drive;
    s.mix = mix;
    s.tone = tone;
    return s;
}

// Runs a whole signal through the stage in blocks of `block` samples.
void runBlocks (DistortionStage& stage, Stereo& s, int block, const DistortionSettings& settings)
{
    // The last block is cut to what remains: 3000 samples in blocks of 512 give five full blocks
    // and one of 440. `block` must be above zero, or the loop would never advance.
    for (size_t start = 0; start < s.l.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, s.l.size() - start);
        stage.process (s.l.data() + start, s.r.data() + start, n, settings);
    }
}

// Stricter than comparing values: 0.0 and -0.0 count as different, and NaNs with the same bits
// count as equal. The size check comes first so that memcmp cannot read past the shorter vector.
bool identical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// GoogleTest builds a new fixture for each test, so no state or ramp leaks from one test into
// another.
struct DistortionFixture : ::testing::Test
{
    DistortionStage stage;
    void SetUp() override { stage.prepare (rate, 512); }
};
} // namespace

TEST_F (DistortionFixture, OffPassesBitForBit)
{
    const auto input = noise (3000, 1.5f, 1);
    auto s = input;
    // All five calls work on the start of the same buffer. That is fine only because off must
    // change nothing, so the repeats cannot add up, and the zero-length call must leave the buffer
    // alone as well.
    for (int block : { 0, 1, 512, 77, 300 })
        stage.process (s.l.data(), s.r.data(), block, settingsFor (DistortionStage::off, 1.0f));
    runBlocks (stage, s, 512, settingsFor (DistortionStage::off, 0.7f));
    EXPECT_TRUE (identical (s.l, input.l));
    EXPECT_TRUE (identical (s.r, input.r));
}

TEST_F (DistortionFixture, ZeroMixStillPassesThroughTheOversamplerFilters)
{
    const auto input = noise (2048, 0.5f, 2);
    auto s = input;
    runBlocks (stage, s, 256, settingsFor (DistortionStage::fuzz, 0.5f, 0.0f));

    // The reference oversampler has two channels and one doubling stage, so it runs at twice the
    // rate, with the polyphase IIR filters at maximum quality and no rounding of the latency to
    // whole samples. Any other choice would give different bits.
    juce::dsp::Oversampling<float> os (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    os.initProcessing (256);
    auto expected = input;
    for (size_t start = 0; start < expected.l.size(); start += 256)
    {
        float* chans[2] = { expected.l.data() + start, expected.r.data() + start };
        juce::dsp::AudioBlock<float> block (chans, 2, 256);
        // Going up and straight down again leaves only the filters' own effect, which is what a
        // fully dry mix must still contain. 2048 is eight times 256, so there is no short last
        // block to handle.
        os.processSamplesUp (block);
        os.processSamplesDown (block);
    }
    EXPECT_TRUE (identical (s.l, expected.l));
    EXPECT_TRUE (identical (s.r, expected.r));
    // Without this check, a stage and a reference that both left the signal alone would pass too.
    EXPECT_FALSE (identical (s.l, input.l));
}

TEST_F (DistortionFixture, MatchesThePlainFormBitForBit)
{
    // Every mode, with the drive ramping (LFO offsets changing per block) and block sizes changing
    // from call to call.
    const int blocks[] = { 512, 1, 0, 33, 256, 511, 64, 200 };
    for (int mode = 1; mode <= 7; ++mode)
    {
        // The stage's own plain form (cached drive powers, JUCE's oversampler); its fast form is
        // held to the stated bound instead (FastFormsTests).
        DistortionStage fast;
        fast.setUsePlainForms (true);
        fast.prepare (rate, 512);
        PlainDistortion plain (fast, rate, 512);

        auto a = noise (20000, 1.2f, (unsigned) mode);
        auto b = a;
        size_t pos = 0;
        for (int k = 0; pos < a.l.size(); ++k)
        {
            // The zero-length entry leaves `pos` where it is, but k still moves on to the next
            // size, so the loop ends. One round of the eight sizes covers 1577 samples, so 20000
            // samples take more than twelve rounds.
            const int n = (int) std::min ((size_t) blocks[k % 8], a.l.size() - pos);
            // Five drive values against eight block sizes: a pairing comes round again only after
            // 40 calls.
            auto settings = settingsFor (mode, 0.3f + 0.1f * (float) (k % 5), 0.8f, 0.4f);
            // Eight calls without an offset alternate with eight that have one. At k = 8 the drive
            // is 0.6 and the offset 0.25 * sin(8), about 0.247, which makes a target near 0.847.
            settings.driveOffset = (k / 8) % 2 == 0 ? 0.0f : 0.25f * std::sin ((float) k);
            fast.process (a.l.data() + pos, a.r.data() + pos, n, settings);
            plain.process (b.l.data() + pos, b.r.data() + pos, n, settings);
            pos += (size_t) n;
        }
        EXPECT_TRUE (identical (a.l, b.l)) << "mode " << mode;
        EXPECT_TRUE (identical (a.r, b.r)) << "mode " << mode;
    }
}

TEST_F (DistortionFixture, IdenticalChannelsShortcutMatchesTheStereoPathBitForBit)
{
    // The voices reach the distortion as one signal on both channels; shaping it once and copying
    // must give exactly what the two-channel path gives, in every mode and across mode changes.
    const int blocks[] = { 512, 1, 0, 33, 256, 511, 64, 200 };
    DistortionStage stereo, shortcut;
    stereo.prepare (rate, 512);
    shortcut.prepare (rate, 512);

    auto a = noise (60000, 1.2f, 99);
    // The shortcut is only valid when both channels hold the same samples, so the right one is
    // overwritten with the left.
    a.r = a.l;
    auto b = a;
    size_t pos = 0;
    for (int k = 0; pos < a.l.size(); ++k)
    {
        const int n = (int) std::min ((size_t) blocks[k % 8], a.l.size() - pos);
        // The mode moves on every 12 calls and wraps after seven modes. The run takes over 300
        // calls, so each mode is entered several times, with the state another mode left behind.
        auto settings = settingsFor (1 + (k / 12) % 7, 0.2f + 0.1f * (float) (k % 7), 0.7f, 0.6f);
        settings.driveOffset = 0.2f * std::sin ((float) k);
        stereo.process (a.l.data() + pos, a.r.data() + pos, n, settings);
        shortcut.processIdenticalChannels (b.l.data() + pos, b.r.data() + pos, n, settings);
        pos += (size_t) n;
    }
    EXPECT_TRUE (identical (a.l, b.l));
    // The right channel is compared too, because the shortcut has to write it rather than leave
    // the input there.
    EXPECT_TRUE (identical (a.r, b.r));
    EXPECT_FALSE (identical (a.l, noise (60000, 1.2f, 99).l)) << "the signal was shaped";
}

TEST (DistortionTable, IdenticalAtEverySampleRate)
{
    DistortionStage reference;
    reference.prepare (48000.0, 512);
    for (double sr : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        DistortionStage other;
        // The block size differs from the reference as well, so the table may depend on neither
        // value given to prepare.
        other.prepare (sr, 128);
        EXPECT_EQ (std::memcmp (reference.levelCompensation, other.levelCompensation, sizeof (reference.levelCompensation)), 0)
            << sr;
    }
}

TEST (DistortionTable, EntriesRestoreTheTestToneLevel)
{
    DistortionStage d;
    d.prepare (rate, 64);
    const auto& t = d.levelCompensation;
    for (int j = 0; j < 33; ++j)
    {
        EXPECT_EQ (t[DistortionStage::off][j], 1.0f);
        EXPECT_EQ (t[DistortionStage::crush][j], 1.0f);
    }
    // Hard clip at 0 dB leaves a 0.3 sine untouched: unity, up to the small mean of 4.7 cycles.
    EXPECT_NEAR (t[DistortionStage::hardClip][0], 1.0f, 0.01f);
    // tanh(0.3 sin) is a little quieter than its input, so its entry is a little above 1.
    EXPECT_GT (t[DistortionStage::overdrive][0], 1.0f);
    // For small x, tanh(x) is about x - x³/3, which lowers the RMS of a 0.3 sine by roughly
    // 0.3²/4, or 2 percent. The entry should therefore be near 1.02.
    EXPECT_LT (t[DistortionStage::overdrive][0], 1.05f);
    // At +36 dB hard clip is nearly a ±1 square (RMS about 1) against an input RMS of 0.3/√2.
    EXPECT_NEAR (t[DistortionStage::hardClip][32], 0.3f / std::sqrt (2.0f), 0.01f);
    for (int m = 1; m <= 6; ++m)
        for (int j = 0; j < 33; ++j)
        {
            EXPECT_GE (t[m][j], 0.05f);
            EXPECT_LE (t[m][j], 4.0f);
        }
}

TEST (DistortionShapes, TubeSaturatesAsymmetrically)
{
    struct Case { int mode; float e; float expected; };
    // Tube's negative side levels off at -0.6 instead of -1. The -0.3 case expects 0.6 * tanh(-0.3
    // / 0.6), about -0.277, against 0.291 for +0.3. Rectify turns silence into -0.6, the offset
    // that the DC blocker test starts from.
    const Case cases[] = {
        { DistortionStage::tube, 100.0f, 1.0f },          { DistortionStage::tube, -100.0f, -0.6f },
        { DistortionStage::tube, 0.3f, std::tanh (0.3f) }, { DistortionStage::tube, -0.3f, 0.6f * std::tanh (-0.5f) },
        { DistortionStage::overdrive, -100.0f, -1.0f },   { DistortionStage::hardClip, -3.0f, -1.0f },
        { DistortionStage::hardClip, 0.5f, 0.5f },        { DistortionStage::fuzz, -100.0f, -1.0f },
        { DistortionStage::fuzz, 0.0f, 0.0f },            { DistortionStage::foldback, 1.0f, std::sin (1.5f) },
        { DistortionStage::rectify, 0.0f, -0.6f },        { DistortionStage::rectify, -100.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (DistortionStage::shape (c.mode, c.e), c.expected, 1e-6f) << "mode " << c.mode << " e " << c.e;
}

TEST_F (DistortionFixture, DriveControlsAtTheEndsOfTheRange)
{
    // 2π * 12 / 96000 is about 0.000785, and one minus that gives 0.999215.
    EXPECT_NEAR (stage.dcCoef, 0.999215f, 1e-6f) << "a 12 Hz pole at the oversampled 96 kHz";
    const auto zero = stage.controlsFor (DistortionStage::overdrive, 0.0f);
    EXPECT_EQ (zero.inputGain, 1.0f);
    EXPECT_EQ (zero.compensation, stage.levelCompensation[DistortionStage::overdrive][0]);
    const auto full = stage.controlsFor (DistortionStage::overdrive, 1.0f);
    // Full drive is +36 dB: 10^(36 / 20) = 63.0957.
    EXPECT_NEAR (full.inputGain, 63.0957f, 1e-3f);
    // The top of the range has to land on entry 32 itself, as there is no entry 33 to interpolate
    // towards.
    EXPECT_EQ (full.compensation, stage.levelCompensation[DistortionStage::overdrive][32]);
    // This drive times 32 is 16.5, halfway between two entries, so the result must be their plain
    // average.
    const auto half = stage.controlsFor (DistortionStage::foldback, 0.5f / 32.0f + 0.5f);
    EXPECT_FLOAT_EQ (half.compensation, 0.5f * (stage.levelCompensation[DistortionStage::foldback][16]
                                                + stage.levelCompensation[DistortionStage::foldback][17]));
}

TEST_F (DistortionFixture, CrushStepAndHoldAtBothEnds)
{
    struct Case { float drive; float step; int hold; };
    // Full drive gives the coarsest grid and a new value every 40 samples; zero drive gives a fine
    // grid and a new value on each sample.
    for (const Case c : { Case { 1.0f, 1.0f / 8.0f, 40 }, Case { 0.0f, 1.0f / 65536.0f, 1 } })
    {
        const auto controls = stage.controlsFor (DistortionStage::crush, c.drive);
        DistortionStage::ChannelState ch;
        std::vector<int> updates;
        float previous = ch.crushHeld;
        for (int n = 0; n < 400; ++n)
        {
            // A slow ramp that moves by more than one step per sample.
            const float x = -0.9f + 0.0045f * (float) n + 0.3f * c.step;
            const float y = DistortionStage::crushSample (ch, x, controls);
            const float steps = y / c.step;
            // Both steps are powers of two, so the division is exact and the result can be tested
            // for equality with a whole number.
            ASSERT_EQ (steps, std::round (steps)) << "not on the grid: " << y;
            if (y != previous)
                updates.push_back (n);
            previous = y;
            if (c.hold > 1 && ((n + 1) % c.hold == 0))
            {
                // A new value is taken on the last sample of each hold. At full drive and n = 39,
                // x is -0.687, or -5.496 steps, which rounds to -5 and gives -0.625.
                EXPECT_EQ (y, std::round (x / c.step) * c.step) << "hold ended at " << n;
            }
        }
        ASSERT_GE (updates.size(), 2u);
        // The ramp moves 0.18 during a hold of 40, more than the 0.125 step, so each new value
        // differs from the last and shows up as an update. Gaps between updates must then be whole
        // holds.
        for (size_t k = 1; k < updates.size(); ++k)
            EXPECT_EQ ((updates[k] - updates[k - 1]) % c.hold, 0) << "drive " << c.drive;
        if (c.hold == 1)
        {
            EXPECT_EQ (updates.size(), 400u);
        }
        else
        {
            // Until the first hold ends the output stays at the initial held value, which
            // `previous` starts from, so the first update falls on n = 39.
            EXPECT_EQ (updates.front(), c.hold - 1);
        }
    }
}

TEST_F (DistortionFixture, FullDriveOverdriveKeepsTheToneNearItsInputLevel)
{
    for (float drive : { 0.0f, 0.5f, 1.0f })
    {
        // A new stage for each drive, since a reused one would ramp on from the previous setting.
        DistortionStage d;
        d.prepare (rate, 512);
        auto s = sine (24000, 110.0, 0.3f);
        runBlocks (d, s, 512, settingsFor (DistortionStage::overdrive, drive, 1.0f, 1.0f));
        const float inputRms = 0.3f / std::sqrt (2.0f);
        // Measuring starts after a quarter of a second. The 12000 samples left hold 27.5 cycles of
        // 110 Hz, a whole number of half cycles, so the cut at the ends does not skew the RMS.
        EXPECT_NEAR (20.0f * std::log10 (rms (s.l, 12000) / inputRms), 0.0f, 1.5f) << "drive " << drive;
    }
}

TEST_F (DistortionFixture, RectifyOffsetDecaysThroughTheDcBlocker)
{
    Stereo s (48000);
    stage.process (nullptr, nullptr, 0, settingsFor (DistortionStage::off, 0.0f, 1.0f)); // mix settled at 1
    runBlocks (stage, s, 480, settingsFor (DistortionStage::rectify, 0.0f, 1.0f, 1.0f));
    const float offset = -0.6f * stage.levelCompensation[DistortionStage::rectify][0];
    // Guards the checks below, which would say little if the offset were tiny to begin with.
    ASSERT_LT (offset, -0.3f);
    // The offset shows at first and then dies away with the 12 Hz pole: never a standing DC step.
    EXPECT_LT (s.l[100], 0.5f * offset);
    // Samples 480 apart are 10 ms apart, over which a 12 Hz pole decays to about exp(-0.754) =
    // 0.47 of its value. The offset must shrink at each comparison without crossing zero.
    for (size_t i = 200; i + 480 < s.l.size(); i += 480)
    {
        EXPECT_LT (s.l[i], 0.0f);
        EXPECT_LT (std::abs (s.l[i + 480]), std::abs (s.l[i]));
    }
    EXPECT_LT (std::abs (s.l.back()), 1e-6f);
}

TEST_F (DistortionFixture, ModeChangeClearsStateButNotTheRamps)
{
    // Fuzz for a while, then Foldback: the same as a fresh stage that starts in Foldback, because
    // the switch clears the oversampler and the channel states (the ramps are settled in both).
    const auto settings = settingsFor (DistortionStage::foldback, 0.6f, 0.9f, 0.5f);
    auto warm = noise (4096, 0.7f, 9);
    // Drive, mix and tone match the later Foldback settings, so apart from the mode only leftover
    // state could make the two stages differ.
    runBlocks (stage, warm, 512, settingsFor (DistortionStage::fuzz, 0.6f, 0.9f, 0.5f));

    auto a = noise (2048, 0.7f, 10);
    auto b = a;
    runBlocks (stage, a, 512, settings);
    DistortionStage fresh;
    fresh.prepare (rate, 512);
    fresh.process (nullptr, nullptr, 0, settingsFor (DistortionStage::off, 0.6f, 0.9f)); // settle the ramps
    runBlocks (fresh, b, 512, settings);
    EXPECT_TRUE (identical (a.l, b.l));

    // Without a mode change the ramps carry on: a new drive target is reached only after 30 ms.
    stage.process (a.l.data(), a.r.data(), 512, settingsFor (DistortionStage::foldback, 0.1f));
    // 512 samples last about 10.7 ms, roughly a third of the 30 ms ramp, so the drive must still
    // be on its way down from 0.6.
    EXPECT_TRUE (stage.driveSmoother.isSmoothing());
    EXPECT_GT (stage.driveSmoother.getCurrentValue(), 0.1f);
}

TEST_F (DistortionFixture, DriveTargetIncludesTheClampedLfoOffset)
{
    struct Case { float drive, offset, expected; };
    // The sums are 1.2, held to 1; -0.3, held to 0; and 0.65, which passes unchanged. Only the
    // ramp's target is read, so it does not matter that the cases share one stage.
    const Case cases[] = { { 0.9f, 0.3f, 1.0f }, { 0.2f, -0.5f, 0.0f }, { 0.4f, 0.25f, 0.65f } };
    for (const auto& c : cases)
    {
        auto settings = settingsFor (DistortionStage::overdrive, c.drive);
        settings.driveOffset = c.offset;
        Stereo s (16);
        stage.process (s.l.data(), s.r.data(), 16, settings);
        EXPECT_FLOAT_EQ (stage.driveSmoother.getTargetValue(), c.expected);
    }
}

TEST_F (DistortionFixture, LongBlocksAreTakenInPiecesWithTheSameResult)
{
    DistortionStage small;
    small.prepare (rate, 64);
    auto a = noise (4096, 0.8f, 3);
    auto b = a;
    runBlocks (stage, a, 512, settingsFor (DistortionStage::tube, 0.7f));
    // Each call is eight times the announced size, so filter states and ramps must carry on across
    // the pieces exactly as they do within one block.
    runBlocks (small, b, 512, settingsFor (DistortionStage::tube, 0.7f)); // 512 > its announced 64
    EXPECT_TRUE (identical (a.l, b.l));
    EXPECT_TRUE (identical (a.r, b.r));
}

TEST (DistortionUnprepared, PassesTheSignalUnchanged)
{
    DistortionStage d;
    const auto input = noise (256, 1.0f, 4);
    auto s = input;
    // prepare is left out on purpose. Hard clip at full drive would alter this noise plainly, so
    // equal bits show that nothing was applied.
    d.process (s.l.data(), s.r.data(), 256, settingsFor (DistortionStage::hardClip, 1.0f));
    EXPECT_TRUE (identical (s.l, input.l));
}

TEST_F (DistortionFixture, ResetClearsTheChannelStates)
{
    auto s = noise (1024, 0.9f, 5);
    runBlocks (stage, s, 512, settingsFor (DistortionStage::crush, 0.8f));
    // Shows that there is state to clear; otherwise the zeros below would prove nothing about
    // reset. Crush is the mode used so that its hold fields are in play as well.
    ASSERT_NE (stage.channel[0].dcOut, 0.0f);
    stage.reset();
    for (const auto& ch : stage.channel)
    {
        EXPECT_EQ (ch.dcPrevIn, 0.0f);
        EXPECT_EQ (ch.dcOut, 0.0f);
        EXPECT_EQ (ch.toneState, 0.0f);
        EXPECT_EQ (ch.crushHeld, 0.0f);
        EXPECT_EQ (ch.crushCount, 0.0f);
    }
}

namespace
{
// The largest step from one sample to the next from `from` on.
float largestStep (const std::vector<float>& v, size_t from)
{
    float largest = 0.0f;
    // Starts at 1 at the earliest because each step looks back one sample. With a larger `from`,
    // the step leading into that sample is included.
    for (size_t i = std::max<size_t> (from, 1); i < v.size(); ++i)
        largest = std::max (largest, std::abs (v[i] - v[i - 1]));
    return largest;
}
} // namespace

// High runs the shapes with corners at four times the rate; the tanh curves and Crush's
// sample-and-hold stay as Standard has them.
TEST_F (DistortionFixture, HighKeepsOverdriveTubeAndCrushAsStandardHasThem)
{
    for (int mode : { (int) DistortionStage::overdrive, (int) DistortionStage::tube, (int) DistortionStage::crush })
    {
        DistortionStage standard, high;
        // Chosen before prepare, so the stage starts in High and no crossfade from Standard is
        // part of the comparison.
        high.setQuality (OscillatorQuality::high);
        standard.prepare (rate, 512);
        high.prepare (rate, 512);
        auto a = noise (4096, 0.8f, 6);
        auto b = a;
        runBlocks (standard, a, 512, settingsFor (mode, 0.6f));
        runBlocks (high, b, 512, settingsFor (mode, 0.6f));
        EXPECT_TRUE (identical (a.l, b.l)) << "mode " << mode;
    }
}

TEST_F (DistortionFixture, HighChangesTheShapesWithCornersAndKeepsTheirLevel)
{
    for (int mode : { (int) DistortionStage::fuzz, (int) DistortionStage::hardClip, (int) DistortionStage::foldback,
                      (int) DistortionStage::rectify })
    {
        DistortionStage high;
        high.setQuality (OscillatorQuality::high);
        high.prepare (rate, 512);
        auto a = sine (9600, 220.0, 0.5f);
        auto b = a;
        // The fixture's stage is reused from mode to mode while `high` is new each time, so their
        // ramps can start from different places. Measuring from sample 4800, or 100 ms, leaves the
        // 30 ms ramps out of the level comparison.
        runBlocks (stage, a, 512, settingsFor (mode, 0.6f));
        runBlocks (high, b, 512, settingsFor (mode, 0.6f));
        EXPECT_FALSE (identical (a.l, b.l)) << "mode " << mode;
        // The same shapes: within a few tenths of a dB of Standard's level.
        EXPECT_NEAR (20.0f * std::log10 (rms (b.l, 4800) / rms (a.l, 4800)), 0.0f, 0.3f) << "mode " << mode;
    }
}

TEST_F (DistortionFixture, HighLongBlocksAreTakenInPiecesWithTheSameResult)
{
    DistortionStage big, small;
    for (auto* d : { &big, &small })
        d->setQuality (OscillatorQuality::high);
    big.prepare (rate, 512);
    small.prepare (rate, 64);
    auto a = noise (4096, 0.8f, 7);
    auto b = a;
    runBlocks (big, a, 512, settingsFor (DistortionStage::hardClip, 0.7f));
    runBlocks (small, b, 512, settingsFor (DistortionStage::hardClip, 0.7f));
    EXPECT_TRUE (identical (a.l, b.l));
}

// A quality change while the stage sounds crossfades between the two forms: no step larger than
// the signal's own, and silence afterwards comes to rest exactly as before.
TEST_F (DistortionFixture, AQualityChangeWhileSoundingCrossfadesWithoutAStep)
{
    for (int mode : { (int) DistortionStage::fuzz, (int) DistortionStage::rectify, (int) DistortionStage::hardClip })
        for (auto first : { OscillatorQuality::standard, OscillatorQuality::high })
        {
            DistortionStage d;
            d.setQuality (first);
            d.prepare (rate, 512);
            auto s = sine (120000, 110.0, 0.6f);
            // The tone stops after a quarter of a second, leaving 2.25 seconds of silence for the
            // filters and the DC blocker to run out.
            for (size_t i = 12000; i < s.l.size(); ++i)
                s.l[i] = s.r[i] = 0.0f;
            const auto settings = settingsFor (mode, 0.6f);
            for (size_t start = 0; start < s.l.size(); start += 256)
            {
                // 4096 is 16 * 256, so a block starts exactly there and the quality changes once,
                // while the tone is still sounding.
                if (start == 4096)
                    d.setQuality (first == OscillatorQuality::high ? OscillatorQuality::standard : OscillatorQuality::high);
                d.process (s.l.data() + start, s.r.data() + start, (int) std::min<size_t> (256, s.l.size() - start), settings);
            }
            std::vector<float> before (s.l.begin(), s.l.begin() + 4096);
            // Covers 96 samples before the change and 704 after it, so a jump at the switch or
            // during the fade that follows would be seen.
            std::vector<float> around (s.l.begin() + 4000, s.l.begin() + 4800);
            // The signal's own largest step is taken from sample 1024 on, since the onset could
            // contain a bigger one and loosen the limit.
            EXPECT_LE (largestStep (around, 0), 1.2f * largestStep (before, 1024) + 1.0e-3f) << "mode " << mode;
            // Once silent, the stage rests on exact zeros in its new form.
            EXPECT_EQ (s.l.back(), 0.0f) << "mode " << mode;
            // An output of zero alone could hide state that is still decaying, so the stage is
            // also asked whether it has come to rest.
            EXPECT_TRUE (d.isAtRest()) << "mode " << mode;
        }
}
