#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct EnvelopeFixture : ::testing::Test
{
    Envelope env;

    void SetUp() override { env.sampleRate = 48000.0; }

    // Ticks until the stage leaves `stage` and returns the number of the tick that did it.
    int ticksUntilStageLeaves (EnvelopeStage stage, int limit = 1000000)
    {
        for (int i = 1; i <= limit; ++i)
        {
            env.tick();
            if (env.stage != stage)
                return i;
        }
        return -1;
    }
};

TEST_F (EnvelopeFixture, OneMillisecondAttackReachesFullLevelOnTick48)
{
    // From 0 the attack aims at 1.3 with time constant a / 1.47 and crosses 1 after
    // ln(1.3 / 0.3) / 1.47 x 48 = 47.9 samples.
    env.setParameters (0.001f, 0.25f, 0.0f, 0.1f);
    env.start();
    for (int i = 1; i < 48; ++i)
    {
        EXPECT_LT (env.tick(), 1.0f) << "tick " << i;
        EXPECT_EQ (env.stage, EnvelopeStage::Attack);
    }
    EXPECT_EQ (env.tick(), 1.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Decay);
}

TEST_F (EnvelopeFixture, ReleaseFromFullLevelEndsOnTick2403)
{
    // 1 x exp(-4.6 n / 1200) falls below 0.0001 for n > 1200 ln(10^4) / 4.6 = 2402.7.
    env.setParameters (0.001f, 0.25f, 1.0f, 0.025f);
    env.level = 1.0f;
    env.stage = EnvelopeStage::Release;
    EXPECT_EQ (ticksUntilStageLeaves (EnvelopeStage::Release), 2403);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
    EXPECT_EQ (env.level, 0.0f);
}

TEST_F (EnvelopeFixture, TimesBelowTheFloorActAsTwoTenthsOfAMillisecond)
{
    Envelope floor = env;
    floor.setParameters (0.0002f, 0.0002f, 0.3f, 0.0002f);
    for (float t : { 0.0001f, 0.0f, -1.0f })
    {
        env.setParameters (t, t, 0.3f, t);
        EXPECT_EQ (env.attackCoefficient, floor.attackCoefficient);
        EXPECT_EQ (env.decayCoefficient, floor.decayCoefficient);
        EXPECT_EQ (env.releaseCoefficient, floor.releaseCoefficient);
    }
    // 0.2 ms at 48 kHz: full level after 9.6 x 1.466 / 1.47 = 9.57 samples.
    env.level = 0.0f;
    env.start();
    EXPECT_EQ (ticksUntilStageLeaves (EnvelopeStage::Attack), 10);
}

TEST_F (EnvelopeFixture, RetriggerDuringReleaseStartsFromTheCurrentLevel)
{
    env.setParameters (0.01f, 0.25f, 1.0f, 0.5f);
    env.start();
    const int fromZero = ticksUntilStageLeaves (EnvelopeStage::Attack);

    env.level = 0.5f;
    env.stage = EnvelopeStage::Release;
    env.start();
    EXPECT_EQ (env.level, 0.5f);
    EXPECT_GT (env.tick(), 0.5f);
    const int fromHalf = 1 + ticksUntilStageLeaves (EnvelopeStage::Attack);
    // From 0.5 the distance to 1.3 is 0.8 instead of 1.3: ln(0.8 / 0.3) of ln(1.3 / 0.3) of the time.
    EXPECT_NEAR (double (fromHalf) / fromZero, std::log (0.8 / 0.3) / std::log (1.3 / 0.3), 0.01);
}

TEST_F (EnvelopeFixture, DecayHoldsAtSustainAndNeverEndsByItself)
{
    struct Case
    {
        float sustain;
        float expected;
    };
    for (const Case c : { Case { 1.0f, 1.0f }, Case { 0.0f, 0.0f }, Case { 0.4f, 0.4f } })
    {
        env.setParameters (0.001f, 0.1f, c.sustain, 0.1f);
        env.level = 1.0f;
        env.stage = EnvelopeStage::Decay;
        for (int i = 0; i < 48000 * 5; ++i)
            env.tick();
        EXPECT_EQ (env.stage, EnvelopeStage::Decay);
        // Float rounding parks the approach within a few ulps of the distance.
        EXPECT_NEAR (env.level, c.expected, 1e-4f);
    }
    // One decay time leaves about 1 % of the distance.
    env.setParameters (0.001f, 0.1f, 0.0f, 0.1f);
    env.level = 1.0f;
    for (int i = 0; i < 4800; ++i)
        env.tick();
    EXPECT_NEAR (env.level, std::exp (-4.6f), 1e-4f);
}

TEST_F (EnvelopeFixture, NewSustainDuringDecayIsApproachedWithoutAJump)
{
    env.setParameters (0.001f, 0.1f, 1.0f, 0.1f);
    env.level = 1.0f;
    env.stage = EnvelopeStage::Decay;
    env.setParameters (0.001f, 0.1f, 0.2f, 0.1f);
    EXPECT_EQ (env.level, 1.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Decay);
    const float first = env.tick();
    EXPECT_LT (first, 1.0f);
    EXPECT_GT (first, 0.99f);
}

TEST_F (EnvelopeFixture, IdleTickChangesNothing)
{
    env.setParameters (0.001f, 0.1f, 1.0f, 0.1f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (env.tick(), 0.0f);
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);

    env.release(); // an idle envelope stays idle
    EXPECT_EQ (env.stage, EnvelopeStage::Idle);
}

TEST_F (EnvelopeFixture, CoefficientsFollowTheSampleRate)
{
    for (double sr : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        env.sampleRate = sr;
        env.setParameters (0.001f, 0.25f, 0.0f, 0.1f);
        env.level = 0.0f;
        env.stage = EnvelopeStage::Attack;
        const int ticks = ticksUntilStageLeaves (EnvelopeStage::Attack);
        EXPECT_NEAR (ticks, 0.001 * sr * std::log (1.3 / 0.3) / 1.47, 1.0) << sr;
    }
}
} // namespace
