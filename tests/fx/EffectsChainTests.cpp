#include "fx/EffectsChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// A 110 Hz saw, identical on both channels as the voices' sum always is.
void fillSaw (std::vector<float>& l, std::vector<float>& r, int& clock)
{
    for (size_t i = 0; i < l.size(); ++i, ++clock)
        l[i] = r[i] = 0.8f * (2.0f * std::fmod (110.0f * (float) clock / 48000.0f, 1.0f) - 1.0f);
}

EffectsSettings factoryStyleSettings()
{
    EffectsSettings s;
    s.distortion.mode = DistortionStage::overdrive;
    s.distortion.drive = 0.55f;
    s.tilt = { 1.5f, 800.0f };
    s.delay.mix = 0.22f;
    return s;
}

// The chain the processor runs, on a factory-style setting.
struct EffectsChainTest : ::testing::Test
{
    EffectsChain chain;
    std::atomic<float> meterPeak { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };

    EffectsSettings settings = factoryStyleSettings();
    std::vector<float> l = std::vector<float> (block), r = std::vector<float> (block);
    int clock = 0;

    void SetUp() override { chain.prepare (rate, block, 0.0f); }

    // One block of the saw; returns whether the chain saw a non-finite sample.
    bool runBlock (int poisonAt = -1)
    {
        fillSaw (l, r, clock);
        if (poisonAt >= 0)
            l[(size_t) poisonAt] = std::numeric_limits<float>::quiet_NaN();
        return chain.process (l.data(), r.data(), block, settings, meterPeak, scope, scopePos);
    }

    float blockPeak() const
    {
        float peak = 0.0f;
        for (size_t i = 0; i < l.size(); ++i)
        {
            EXPECT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
            peak = std::max (peak, std::max (std::abs (l[i]), std::abs (r[i])));
        }
        return peak;
    }
};

// The four stages one by one, each on both channels: what the chain must give bit for bit.
struct SeparateStages
{
    DistortionStage distortion;
    TiltEqualiser tilt;
    StereoDelay delay;
    OutputStage output;
    std::atomic<float> meterPeak { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };

    SeparateStages (bool plain, bool skipsSilence)
    {
        distortion.setUsePlainForms (plain);
        tilt.setUsePlainForms (plain);
        delay.setUsePlainForms (plain);
        output.setUsePlainForms (plain);
        distortion.setSkipsSilence (skipsSilence);
        tilt.setSkipsSilence (skipsSilence);
        delay.setSkipsSilence (skipsSilence);
        output.setSkipsSilence (skipsSilence);
        distortion.prepare (rate, block);
        tilt.prepare (rate, block);
        delay.prepare (rate, block);
        output.prepare (rate, block, 0.0f);
    }

    bool process (float* left, float* right, int n, const EffectsSettings& s) noexcept
    {
        distortion.process (left, right, n, s.distortion);
        tilt.process (left, right, n, s.tilt);
        delay.process (left, right, n, s.delay);
        return output.process (left, right, n, s.outputDb, meterPeak, scope, scopePos);
    }
};

// Blocks of the saw, then enough exact silence for every tail to end, on the chain or the stages;
// the left channel's samples and the scope as they came out.
struct Run
{
    std::vector<float> left, right, scope;
    float meterPeak = 0.0f;
};

template <typename Effects>
Run runThroughSilence (Effects& effects, std::atomic<float>& meter, OutputStage::ScopeRing& scopeRing,
                       const std::function<bool (Effects&, float*, float*, int, const EffectsSettings&)>& process)
{
    auto s = factoryStyleSettings();
    s.distortion.mode = DistortionStage::fuzz;
    // Echoes that end, so that every stage comes to rest within the silence.
    s.delay.feedback = 0.0f;
    Run run;
    std::vector<float> l (block), r (block);
    int clock = 0;
    for (int k = 0; k < 900; ++k)
    {
        if (k < 40)
            fillSaw (l, r, clock);
        else
            std::fill (l.begin(), l.end(), 0.0f), std::fill (r.begin(), r.end(), 0.0f);
        // Settings that move now and then, so that the smoothers ramp across silent blocks too.
        s.tilt.tiltDb = (k / 100) % 2 == 0 ? 1.5f : -3.0f;
        s.outputDb = (k / 150) % 2 == 0 ? 0.0f : -6.0f;
        EXPECT_FALSE (process (effects, l.data(), r.data(), block, s)) << k;
        run.left.insert (run.left.end(), l.begin(), l.end());
        run.right.insert (run.right.end(), r.begin(), r.end());
    }
    for (const auto& v : scopeRing)
        run.scope.push_back (v.load());
    run.meterPeak = meter.load();
    return run;
}

Run runChain (bool plain, bool skipsSilence)
{
    EffectsChain chain;
    chain.setUsePlainForms (plain);
    chain.setSkipsSilence (skipsSilence);
    chain.prepare (rate, block, 0.0f);
    std::atomic<float> meter { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };
    return runThroughSilence<EffectsChain> (chain, meter, scope,
                                            [&] (EffectsChain& c, float* a, float* b, int n, const EffectsSettings& s)
                                            { return c.process (a, b, n, s, meter, scope, scopePos); });
}

Run runStages (bool plain, bool skipsSilence)
{
    SeparateStages stages (plain, skipsSilence);
    return runThroughSilence<SeparateStages> (stages, stages.meterPeak, stages.scope,
                                              [] (SeparateStages& st, float* a, float* b, int n,
                                                  const EffectsSettings& s) { return st.process (a, b, n, s); });
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size();
}

void expectBitForBit (const Run& a, const Run& b)
{
    EXPECT_EQ (firstDifference (a.left, b.left), a.left.size());
    EXPECT_EQ (firstDifference (a.right, b.right), a.right.size());
    EXPECT_EQ (firstDifference (a.scope, b.scope), a.scope.size());
    EXPECT_EQ (a.meterPeak, b.meterPeak);
}
} // namespace

TEST_F (EffectsChainTest, NanUpstreamIsCaughtAndTheChainRecovers)
{
    for (int k = 0; k < 100; ++k)
        ASSERT_FALSE (runBlock());
    const float normalPeak = blockPeak();
    ASSERT_GT (normalPeak, 0.3f);

    EXPECT_TRUE (runBlock (40));
    blockPeak(); // every output sample is finite

    // After its resets the next blocks are clean again and, once the echoes of the cleared delay
    // have built up again (1/8 dotted is 375 ms), as loud as before.
    for (int k = 0; k < 400; ++k)
        EXPECT_FALSE (runBlock()) << "block " << k << " after the reset";
    EXPECT_NEAR (blockPeak(), normalPeak, 0.05f);
}

TEST (EffectsStages, WithoutTheResetsTheFiltersStayPoisoned)
{
    // Why the chain starts its stages again from rest: a NaN caught in the oversampler's and the
    // tilt's filter states would otherwise silence every later block.
    SeparateStages stages (false, true);
    const auto s = factoryStyleSettings();
    std::vector<float> l (block), r (block);
    int clock = 0;
    auto runBlock = [&] (int poisonAt)
    {
        fillSaw (l, r, clock);
        if (poisonAt >= 0)
            l[(size_t) poisonAt] = std::numeric_limits<float>::quiet_NaN();
        return stages.process (l.data(), r.data(), block, s);
    };
    for (int k = 0; k < 10; ++k)
        runBlock (-1);
    EXPECT_TRUE (runBlock (40));
    EXPECT_TRUE (runBlock (-1));
    EXPECT_TRUE (runBlock (-1));
}

TEST_F (EffectsChainTest, FactorySettingStaysUnderFullScale)
{
    settings.distortion.drive = 1.0f;
    settings.delay.feedback = 0.95f;
    settings.delay.mix = 0.5f;
    settings.tilt.tiltDb = 6.0f;
    float peak = 0.0f;
    for (int k = 0; k < 400; ++k)
    {
        ASSERT_FALSE (runBlock());
        peak = std::max (peak, blockPeak());
    }
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.8f);
    EXPECT_EQ (meterPeak.load(), peak);
}

TEST_F (EffectsChainTest, ReportsTheLimitersLookahead)
{
    OutputStage alone;
    for (const double sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        chain.prepare (sampleRate, block, 0.0f);
        alone.prepare (sampleRate, block, 0.0f);
        EXPECT_EQ (chain.lookahead(), alone.lookahead()) << sampleRate;
    }
}

// The chain works the voices' sum on one channel and copies it: bit for bit what the stages give
// on both channels, in either form, through sound and silence, with the silence skip on or off.
TEST (EffectsChainForms, GivesTheStagesSamplesOnBothChannelsBitForBit)
{
    struct Case
    {
        bool plain, skipsSilence;
    };
    for (const auto c : { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } })
    {
        SCOPED_TRACE (testing::Message() << "plain " << c.plain << ", skips silence " << c.skipsSilence);
        expectBitForBit (runChain (c.plain, c.skipsSilence), runStages (c.plain, c.skipsSilence));
    }
}

TEST (EffectsChainForms, SilenceSkipChangesNothingAndThePlainFormReachesEveryStage)
{
    const auto skipping = runChain (false, true);
    // The run ends in seconds of exact silence, where every stage has come to rest and skips.
    const auto restFrom = skipping.left.size() - (size_t) (300 * block);
    for (size_t i = restFrom; i < skipping.left.size(); ++i)
        ASSERT_TRUE (skipping.left[i] == 0.0f && skipping.right[i] == 0.0f) << i;
    expectBitForBit (skipping, runChain (false, false));
    // The distortion's fast shapes round differently, so a chain left in the fast form would
    // fail the comparison with the plain stages above; here the forms are told apart at all.
    const auto fast = runChain (false, true), plain = runChain (true, true);
    EXPECT_LT (firstDifference (fast.left, plain.left), fast.left.size());
}
