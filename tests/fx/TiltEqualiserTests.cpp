#include "fx/TiltEqualiser.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

// Magnitude in dB of the low shelf followed by the high shelf, evaluated from their coefficients.
double responseDb (const TiltEqualiser& eq, double hz)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / eq.sampleRate);
    auto h = [&] (const TiltEqualiser::Biquad& b) {
        return ((double) b.b0 + (double) b.b1 * z1 + (double) b.b2 * z1 * z1)
               / (1.0 + (double) b.a1 * z1 + (double) b.a2 * z1 * z1);
    };
    return 20.0 * std::log10 (std::abs (h (eq.lowShelf[0]) * h (eq.highShelf[0])));
}

struct TiltFixture : ::testing::Test
{
    TiltEqualiser eq;
    void SetUp() override { eq.prepare (rate, 512); }

    void run (std::vector<float>& l, std::vector<float>& r, int block, TiltSettings s)
    {
        for (size_t start = 0; start < l.size(); start += (size_t) block)
            eq.process (l.data() + start, r.data() + start, (int) std::min ((size_t) block, l.size() - start), s);
    }
};
} // namespace

TEST_F (TiltFixture, FlatTiltPassesBitForBit)
{
    const auto input = noise (4000, 1);
    auto l = input, r = input;
    run (l, r, 300, { 0.0f, 800.0f });
    EXPECT_EQ (std::memcmp (l.data(), input.data(), input.size() * sizeof (float)), 0);

    // After a tilt returns to flat and its ramp has finished, the bypass is exact again.
    run (l, r, 300, { 3.0f, 800.0f });
    run (l, r, 300, { 0.0f, 800.0f }); // 4000 samples: far longer than the 30 ms ramp back
    auto again = input;
    auto againR = input;
    run (again, againR, 256, { 0.0f, 800.0f });
    EXPECT_EQ (std::memcmp (again.data(), input.data(), input.size() * sizeof (float)), 0);
    for (const auto* b : { &eq.lowShelf[0], &eq.lowShelf[1], &eq.highShelf[0], &eq.highShelf[1] })
    {
        EXPECT_EQ (b->s1, 0.0f);
        EXPECT_EQ (b->s2, 0.0f);
    }
}

TEST_F (TiltFixture, StepReachesItsTargetAfterThirtyMillisecondsInChunkSteps)
{
    // 30 ms at 48 kHz is 1440 samples, 45 chunks of 32; the value used steps once per chunk.
    std::vector<float> l (32, 0.1f), r (32, 0.1f);
    std::vector<float> used;
    for (int chunk = 0; chunk < 50; ++chunk)
    {
        eq.process (l.data(), r.data(), 32, { 6.0f, 800.0f });
        used.push_back (eq.lastTilt);
    }
    for (int chunk = 0; chunk < 45; ++chunk)
        EXPECT_NEAR (used[(size_t) chunk], 6.0f * (float) chunk / 45.0f, 1e-4f) << chunk;
    for (int chunk = 45; chunk < 50; ++chunk)
        EXPECT_EQ (used[(size_t) chunk], 6.0f);
    EXPECT_FALSE (eq.tiltSmoother.isSmoothing());
}

TEST_F (TiltFixture, ShelvesTiltAroundThePivot)
{
    struct Case { float tilt; float pivot; };
    for (const Case c : { Case { 6.0f, 800.0f }, Case { -6.0f, 800.0f }, Case { 3.0f, 200.0f }, Case { -4.5f, 3000.0f } })
    {
        eq.computeCoefficients (c.tilt, c.pivot);
        // The two half-gains cancel at the pivot; far below it the low shelf's cut remains, far
        // above it the high shelf's boost.
        EXPECT_NEAR (responseDb (eq, c.pivot), 0.0, 0.05) << c.tilt << " dB at " << c.pivot;
        EXPECT_NEAR (responseDb (eq, c.pivot / 64.0), -c.tilt, 0.6) << c.tilt << " dB at " << c.pivot;
        EXPECT_NEAR (responseDb (eq, std::min (c.pivot * 16.0, 20000.0)), c.tilt, 1.0) << c.tilt << " dB at " << c.pivot;
    }
}

TEST_F (TiltFixture, PivotIsLimitedToTheAudibleBandOfTheRate)
{
    TiltEqualiser low, limited;
    low.prepare (22050.0, 64);
    limited.prepare (22050.0, 64);
    low.computeCoefficients (6.0f, 5000.0f);
    limited.computeCoefficients (6.0f, 0.4f * 22050.0f);
    EXPECT_NE (low.highShelf[0].b0, limited.highShelf[0].b0); // 5000 Hz is still below 0.4 × rate
    limited.computeCoefficients (6.0f, 12000.0f);
    low.computeCoefficients (6.0f, 0.4f * 22050.0f);
    EXPECT_EQ (low.highShelf[0].b0, limited.highShelf[0].b0);
}

TEST_F (TiltFixture, PrepareRampsFromFlatToTheSetting)
{
    eq.prepare (44100.0, 512);
    std::vector<float> l (128, 0.25f), r (128, 0.25f);
    eq.process (l.data(), r.data(), 128, { -3.0f, 800.0f });
    EXPECT_TRUE (eq.tiltSmoother.isSmoothing());
    EXPECT_LT (eq.tiltSmoother.getCurrentValue(), 0.0f);
    EXPECT_GT (eq.tiltSmoother.getCurrentValue(), -3.0f);
    EXPECT_EQ (l[0], 0.25f) << "the first chunk starts flat";
}

TEST_F (TiltFixture, ClearZeroesTheStatesAndChangingBlocksMatchOneBlock)
{
    const auto input = noise (1000, 2);
    auto a = input, aR = input, b = input, bR = input;
    run (a, aR, 1000, { 4.0f, 1200.0f });
    TiltEqualiser other;
    other.prepare (rate, 512);
    // Chunks follow the block starts, so only blocks that are multiples of 32 reproduce one big block.
    for (size_t start = 0, k = 0; start < b.size(); ++k)
    {
        const int n = (int) std::min<size_t> (k % 2 == 0 ? 64 : 160, b.size() - start);
        other.process (b.data() + start, bR.data() + start, n, { 4.0f, 1200.0f });
        start += (size_t) n;
    }
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);

    eq.clear();
    for (const auto* q : { &eq.lowShelf[0], &eq.lowShelf[1], &eq.highShelf[0], &eq.highShelf[1] })
    {
        EXPECT_EQ (q->s1, 0.0f);
        EXPECT_EQ (q->s2, 0.0f);
    }

    eq.process (nullptr, nullptr, 0, { 4.0f, 1200.0f }); // an empty block is harmless
}
