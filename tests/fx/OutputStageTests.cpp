/*
 * Feeds known signals through OutputStage and checks gain, look-ahead limiting, soft clipping,
 * metering and scope capture. The fixture keeps one stage for a whole test, so the delay line, the
 * limiter gain and the level glide carry over from block to block. A sample leaves
 * stage.lookahead() samples after it entered, which is why many expectations are read at an
 * offset. The limiter also runs alone against PlainLimiter, and the clip and decibel curves are
 * checked point by point.
 */
#include "fx/OutputStage.h"
#include "PlainForms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct OutputFixture : ::testing::Test
{
    static constexpr double rate = 48000.0;
    OutputStage stage;
    std::atomic<float> meterPeak { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };
    std::vector<float> l, r;

    void SetUp() override { stage.prepare (rate, 512, 0.0f); }

    // Overwrites l and r with the output, so tests refill both before the next block. The result
    // is true when the block contained a non-finite sample.
    bool process (float outputDb = 0.0f)
    {
        return stage.process (l.data(), r.data(), (int) l.size(), outputDb, meterPeak, scope, scopePos);
    }

    void silence (size_t n)
    {
        l.assign (n, 0.0f);
        r.assign (n, 0.0f);
    }
};
} // namespace

TEST (OutputLookahead, FollowsTheSampleRate)
{
    struct Case { double rate; int lookahead; };
    // The expected figure is 0.0013 s in samples, rounded, with a floor of 8: 48000 gives 62.4 and
    // so 62, while 4000 gives 5.2 and is raised to 8.
    const Case cases[] = { { 22050.0, 29 }, { 44100.0, 57 }, { 48000.0, 62 }, { 88200.0, 115 },
                           { 96000.0, 125 }, { 192000.0, 250 }, { 4000.0, 8 } };
    for (const auto& c : cases)
    {
        OutputStage s;
        EXPECT_EQ (s.lookahead(), 64) << "before the first prepare";
        s.prepare (c.rate, 256, 0.0f);
        EXPECT_EQ (s.lookahead(), c.lookahead) << c.rate;
    }
}

TEST (OutputLimiter, MatchesThePlainScanBitForBit)
{
    for (double sr : { 22050.0, 44100.0, 48000.0, 192000.0 })
    {
        PeakLimiter fast;
        fast.prepare (sr);
        PlainLimiter plain (sr);
        std::mt19937 gen ((unsigned) sr);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::uniform_int_distribution<int> burst (0, 400);
        float level = 0.5f;
        for (int i = 0; i < 200000; ++i)
        {
            // The level changes about once in 401 samples, while the widest window is 250, so some
            // reductions overlap and others run out and release.
            if (burst (gen) == 0)
                level = 0.2f + 3.0f * std::abs (dist (gen)); // quiet stretches, loud bursts, lone spikes
            const float inL = level * dist (gen);
            // Spikes on the right alone check that the louder channel sets the gain for both.
            const float inR = burst (gen) == 1 ? 6.0f * dist (gen) : level * dist (gen);
            float a, b, c, d;
            fast.process (inL, inR, a, b);
            plain.process (inL, inR, c, d);
            // Comparing bytes also tells -0.0 from 0.0, which == would accept as equal.
            ASSERT_EQ (std::memcmp (&a, &c, sizeof (float)), 0) << "sample " << i << " at " << sr;
            ASSERT_EQ (std::memcmp (&b, &d, sizeof (float)), 0) << "sample " << i << " at " << sr;
            ASSERT_EQ (fast.gain, plain.gain);
        }
        EXPECT_EQ (fast.scanWindowMinimum(), std::min (1.0f, *std::min_element (plain.history.begin(), plain.history.end())));
    }
}

TEST_F (OutputFixture, LoneSpikeComesOutNearPointEightSeven)
{
    // 0.84 / 4 = 0.21 is required; over the look-ahead the gain falls 99 % of the way there, to
    // about 0.218, so the delayed spike leaves at about 0.87, under the clipper's knee.
    silence (4096);
    l[1000] = r[1000] = 4.0f;
    EXPECT_FALSE (process());

    // L is 62 here, so the gain takes 62 attack steps before the spike leaves: 0.21 + 0.79 *
    // exp(-4.6) is about 0.218, and four times that is 0.87.
    const int L = stage.lookahead();
    const auto peakAt = (size_t) (std::max_element (l.begin(), l.end()) - l.begin());
    EXPECT_EQ (peakAt, (size_t) (1000 + L));
    EXPECT_NEAR (l[peakAt], 0.87f, 0.005f);
    EXPECT_LT (l[peakAt], OutputStage::clipKnee);
    EXPECT_EQ (l[peakAt], r[peakAt]);
}

TEST_F (OutputFixture, FullScaleSquareSettlesAtTheThreshold)
{
    l.resize (48000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = (i / 240) % 2 == 0 ? 1.0f : -1.0f; // 100 Hz
    r = l;
    process();
    float peak = 0.0f;
    // Only the last 0.1 s is measured. The square's magnitude is a constant 1, so the required
    // gain stays at 0.84 / 1.
    for (size_t i = 43200; i < l.size(); ++i)
        peak = std::max (peak, std::abs (l[i]));
    EXPECT_NEAR (peak, 0.84f, 0.001f);
    for (float v : l)
        ASSERT_LE (std::abs (v), 1.0f);
}

TEST_F (OutputFixture, NonFiniteSampleIsFlaggedAndSilenced)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        l.assign (512, 0.5f);
        r.assign (512, 0.5f);
        l[10] = bad;
        // The second bad sample sits in the other channel. With L = 62 the two come out at 72 and
        // 262, both inside this block.
        r[200] = bad;
        EXPECT_TRUE (process());
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
        }
        const auto L = (size_t) stage.lookahead();
        EXPECT_EQ (l[10 + L], 0.0f);
        EXPECT_EQ (r[10 + L], 0.0f) << "both channels of the sample are silenced";
        EXPECT_EQ (l[200 + L], 0.0f);
        EXPECT_FLOAT_EQ (l[100], 0.5f) << "the rest of the block carries on";

        l.assign (512, 0.5f);
        r.assign (512, 0.5f);
        // The same stage is reused, so the flag must cover one block only and the bad samples must
        // leave no trace in the limiter.
        EXPECT_FALSE (process()) << "the next block processes normally";
        EXPECT_FLOAT_EQ (l[300], 0.5f);
    }
}

TEST_F (OutputFixture, OutputLevelGlidesLinearlyOverFiftyMilliseconds)
{
    // 0.5 stays below the limiter's threshold, so the output is the delayed input times the gain.
    l.assign (4800, 0.5f);
    r = l;
    process (0.0f);
    l.assign (4800, 0.5f);
    r = l;
    process (-24.0f);

    const float target = std::pow (10.0f, 0.05f * -24.0f);
    const auto L = (size_t) stage.lookahead();
    // The first L outputs were already in the delay line at the old level. The gain therefore acts
    // ahead of the delay, and the glide first shows at index L.
    EXPECT_FLOAT_EQ (l[L - 1], 0.5f);
    // Each sample moves the gain 1/2400 of the way. At k = 1199 it is halfway: 0.5 * (1 - 0.9369 /
    // 2), about 0.266.
    for (size_t k : { (size_t) 0, (size_t) 599, (size_t) 1199, (size_t) 2398 })
        EXPECT_NEAR (l[L + k], 0.5f * (1.0f + (target - 1.0f) * (float) (k + 1) / 2400.0f), 5e-5f) << k;
    EXPECT_FLOAT_EQ (l[L + 2399], 0.5f * target);
    EXPECT_FLOAT_EQ (l.back(), 0.5f * target);
}

TEST_F (OutputFixture, MeterHoldsTheLargestPeakUntilTheEditorTakesIt)
{
    l.assign (64, 0.3f);
    r.assign (64, -0.1f);
    process();
    // With L = 62 the first block emitted just two samples of 0.3; the other 62 come out during
    // this one.
    l.assign (64, 0.1f);
    r.assign (64, 0.1f);
    process();
    EXPECT_FLOAT_EQ (meterPeak.load(), 0.3f);

    EXPECT_FLOAT_EQ (meterPeak.exchange (0.0f), 0.3f); // the editor's timer tick
    silence (0);
    process();
    EXPECT_EQ (meterPeak.load(), 0.0f) << "nothing new published";
    silence (200);
    process();
    EXPECT_FLOAT_EQ (meterPeak.load(), 0.1f) << "the tail of the last block, through the delay line";
}

TEST_F (OutputFixture, ScopeRingFollowsTheOutput)
{
    int expectedPos = 0;
    for (int n : { 700, 700, 0, 1, 1023, 1500 })
    {
        l.assign ((size_t) n, 0.0f);
        r.assign ((size_t) n, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = 0.4f * std::sin (0.01f * (float) (expectedPos + i));
            r[(size_t) i] = 0.2f;
        }
        process();
        // In the 1500-sample block the first 476 entries are overwritten by later ones, so only
        // the last 1024 can be compared.
        for (int i = std::max (0, n - 1024); i < n; ++i)
            ASSERT_EQ (scope[(size_t) ((expectedPos + i) % 1024)].load(), (l[(size_t) i] + r[(size_t) i]) * 0.5f);
        expectedPos = (expectedPos + n) % 1024;
        EXPECT_EQ (scopePos.load(), expectedPos);
    }
}

TEST (OutputSoftClip, KneeAndCeiling)
{
    struct Case { float in; float out; };
    // Above the knee the expected curve is 0.89 + 0.11 * tanh((x - 0.89) / 0.11), so 1.0 maps to
    // about 0.974.
    const Case cases[] = { { 0.5f, 0.5f }, { 0.89f, 0.89f }, { -0.89f, -0.89f },
                           { 1.0f, 0.89f + 0.11f * std::tanh (1.0f) }, { -1.0f, -(0.89f + 0.11f * std::tanh (1.0f)) },
                           { 100.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (OutputStage::softClip (c.in), c.out, 1e-6f) << c.in;
    EXPECT_EQ (OutputStage::softClip (0.3f), 0.3f);
    EXPECT_NEAR (OutputStage::softClip (0.8901f), 0.8901f, 1e-6f) << "no kink at the knee";
    for (float y = 0.0f; y < 50.0f; y += 0.01f)
        ASSERT_LE (std::abs (OutputStage::softClip (y)), 1.0f);
}

TEST (OutputGain, DecibelsToGain)
{
    EXPECT_EQ (OutputStage::gainForDb (0.0f), 1.0f);
    EXPECT_NEAR (OutputStage::gainForDb (6.0f), 1.99526f, 1e-4f);
    EXPECT_NEAR (OutputStage::gainForDb (-24.0f), 0.0630957f, 1e-6f);
    // The plain formula would give 1e-6 here; the result has to be exactly zero.
    EXPECT_EQ (OutputStage::gainForDb (-120.0f), 0.0f);
}
