#include "fx/DistortionStage.h"
#include "fx/OutputStage.h"
#include "fx/StereoDelay.h"
#include "fx/TiltEqualiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The four stages in the processor's order, on a factory-style setting.
struct EffectsChain : ::testing::Test
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    DistortionStage distortion;
    TiltEqualiser tilt;
    StereoDelay delay;
    OutputStage output;
    std::atomic<float> meterPeak { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };

    DistortionSettings dist;
    TiltSettings tiltSettings { 1.5f, 800.0f };
    DelaySettings delaySettings;
    std::vector<float> l = std::vector<float> (block), r = std::vector<float> (block);
    int clock = 0;

    void SetUp() override
    {
        distortion.prepare (rate, block);
        tilt.prepare (rate, block);
        delay.prepare (rate, block);
        output.prepare (rate, block, 0.0f);
        dist.mode = DistortionStage::overdrive;
        dist.drive = 0.55f;
        delaySettings.mix = 0.22f;
    }

    // One block of a 110 Hz saw; returns whether the output stage saw a non-finite sample.
    bool runBlock (bool resetOnNonFinite, int poisonAt = -1)
    {
        for (int i = 0; i < block; ++i, ++clock)
            l[(size_t) i] = r[(size_t) i] = 0.8f * (2.0f * std::fmod (110.0f * (float) clock / 48000.0f, 1.0f) - 1.0f);
        if (poisonAt >= 0)
            l[(size_t) poisonAt] = std::numeric_limits<float>::quiet_NaN();

        distortion.process (l.data(), r.data(), block, dist);
        tilt.process (l.data(), r.data(), block, tiltSettings);
        delay.process (l.data(), r.data(), block, delaySettings);
        const bool bad = output.process (l.data(), r.data(), block, 0.0f, meterPeak, scope, scopePos);
        if (bad && resetOnNonFinite)
        {
            distortion.reset();
            tilt.clear();
            delay.clear();
        }
        return bad;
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
} // namespace

TEST_F (EffectsChain, NanUpstreamIsCaughtAndTheChainRecovers)
{
    for (int k = 0; k < 100; ++k)
        ASSERT_FALSE (runBlock (true));
    const float normalPeak = blockPeak();
    ASSERT_GT (normalPeak, 0.3f);

    EXPECT_TRUE (runBlock (true, 40));
    blockPeak(); // every output sample is finite

    // After the resets the next blocks are clean again and, once the echoes of the cleared delay
    // have built up again (1/8 dotted is 375 ms), as loud as before.
    for (int k = 0; k < 400; ++k)
        EXPECT_FALSE (runBlock (true)) << "block " << k << " after the reset";
    EXPECT_NEAR (blockPeak(), normalPeak, 0.05f);
}

TEST_F (EffectsChain, WithoutTheResetsTheFiltersStayPoisoned)
{
    // Why the output stage asks for the resets: a NaN caught in the oversampler's and the tilt's
    // filter states would otherwise silence every later block.
    for (int k = 0; k < 10; ++k)
        runBlock (false);
    EXPECT_TRUE (runBlock (false, 40));
    EXPECT_TRUE (runBlock (false));
    EXPECT_TRUE (runBlock (false));
}

TEST_F (EffectsChain, FactorySettingStaysUnderFullScale)
{
    dist.drive = 1.0f;
    delaySettings.feedback = 0.95f;
    delaySettings.mix = 0.5f;
    tiltSettings.tiltDb = 6.0f;
    float peak = 0.0f;
    for (int k = 0; k < 400; ++k)
    {
        ASSERT_FALSE (runBlock (true));
        peak = std::max (peak, blockPeak());
    }
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.8f);
    EXPECT_EQ (meterPeak.load(), peak);
}
