/*
 * Checks the oscillators sample by sample, from the pure functions polyBlep and pulseWave up to
 * oscillatorMix. MainOscillator hands out a value it prepared one call earlier, held in pending,
 * and can still correct it when an edge falls inside the current step. The tests therefore either
 * set phase and pending by hand or spend one call on priming. SubOscillator answers for its
 * current phase at once. The mix tests share both oscillators and one VoiceParams, and read the
 * pitch from how far a phase moves per call.
 */
#include "engine/Oscillators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct BlepCase
{
    float t, dt, expected;
};

// For t = 0.05 and dt = 0.1, x is 0.5 and the residual is 1 - 0.25 - 1 = -0.25; t = 0.95 gives x =
// -0.5 and +0.25. At t = dt the formula ends at 2 - 1 - 1 = 0, so the curve joins the zero region
// without a step.
TEST (PolyBlep, ResidualTable)
{
    // Inside the sample after the step: 2x - x^2 - 1 with x = t/dt; before it: x^2 + 2x + 1 with
    // x = (t - 1)/dt; nothing elsewhere or when the oscillator stands still.
    const BlepCase cases[] = {
        { 0.0f, 0.1f, -1.0f },  { 0.05f, 0.1f, -0.25f }, { 0.95f, 0.1f, 0.25f },
        { 0.5f, 0.1f, 0.0f },   { 0.1f, 0.1f, 0.0f },    { 0.0f, 0.0f, 0.0f },
        { 0.99f, 0.0f, 0.0f },  { 0.0f, -0.2f, 0.0f },   { 0.2f, 0.45f, 2.0f * (0.2f / 0.45f) - (0.2f / 0.45f) * (0.2f / 0.45f) - 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (polyBlep (c.t, c.dt), c.expected, 1e-6f) << "t=" << c.t << " dt=" << c.dt;
}

TEST (PulseWave, LevelsAwayFromEdgesHaveNoMean)
{
    // With its mean removed a 25 % pulse sits at +1.5 / -0.5, a 50 % pulse at +1 / -1.
    EXPECT_NEAR (pulseWave (0.1f, 0.001f, 0.25f), 1.5f, 1e-6f);
    EXPECT_NEAR (pulseWave (0.6f, 0.001f, 0.25f), -0.5f, 1e-6f);
    EXPECT_NEAR (pulseWave (0.25f, 0.001f, 0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR (pulseWave (0.75f, 0.001f, 0.5f), -1.0f, 1e-6f);

    // One full cycle in 4800 steps. The phase is computed from i rather than accumulated, so each
    // point is visited once and no drift enters the sum.
    for (float width : { 0.25f, 0.5f })
    {
        const int n = 4800;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += pulseWave (static_cast<float> (i) / n, 1.0f / n, width);
        EXPECT_NEAR (sum / n, 0.0, 1e-3) << "width " << width;
    }
}

// The output sample that starts at phase t must be the classic two-point BLEP waveform at t: the
// naive value, minus the saw's residual at the wrap, or for the square plus the residual at the
// wrap and minus the one at the falling edge in mid-cycle.
float classicSaw (double t, float dt)
{
    return 2.0f * static_cast<float> (t) - 1.0f - polyBlep (static_cast<float> (t), dt);
}

float classicSquare (double t, float dt)
{
    const float tf = static_cast<float> (t);
    // The phase as seen from the falling edge: t = 0.55 becomes 0.05, just after it, and t = 0.45
    // becomes 0.95, just before it. That lets polyBlep treat this edge like the wrap.
    const double half = std::fmod (t + 0.5, 1.0);
    return (t < 0.5 ? 1.0f : -1.0f) + polyBlep (tf, dt) - polyBlep (static_cast<float> (half), dt);
}

TEST (MainOscillator, MatchesTheClassicBlepWaveformAtEveryIncrement)
{
    // At 0.45 the corrected regions of the square's two edges overlap: t = 0.2 lies after the wrap
    // and, with half = 0.7, also before the falling edge, so both residuals apply to one sample.
    for (double increment : { 0.0123, 0.1, 0.237, 0.45 })
        for (bool square : { false, true })
        {
            MainOscillator osc;
            osc.phase = 0.3;
            osc.process (increment, square); // primes the pending value
            for (int i = 0; i < 500; ++i)
            {
                // Read before process, which advances the phase; the value returned belongs to the
                // phase at the start of the call.
                const double startPhase = osc.phase;
                const float expected = square ? classicSquare (startPhase, static_cast<float> (increment))
                                              : classicSaw (startPhase, static_cast<float> (increment));
                ASSERT_NEAR (osc.process (increment, square), expected, 2e-5f)
                    << "increment " << increment << (square ? " square" : " saw") << " sample " << i;
            }
        }
}

// 0.75 and 0.25 are exact in binary, so the phase lands on 1 without rounding and the results can
// be compared for equality.
TEST (MainOscillator, SawReachingOneExactlyPutsTheWholeCorrectionOnTheNextSample)
{
    MainOscillator osc;
    osc.phase = 0.75;
    osc.pending = 0.5f; // the naive saw at 0.75
    EXPECT_EQ (osc.process (0.25, false), 0.5f); // f = 0: nothing owed to this sample
    EXPECT_EQ (osc.phase, 0.0);
    EXPECT_EQ (osc.pending, 0.0f); // naive -1 plus the full correction of +1
    EXPECT_EQ (osc.process (0.25, false), 0.0f);
    // The call before moved the phase to 0.25, where the naive saw is 2 x 0.25 - 1 = -0.5, with no
    // correction left over.
    EXPECT_EQ (osc.process (0.25, false), -0.5f);
}

// The saw goes from 0.9 to 1.1 and wraps to 0.1, so f = 0.1 / 0.2 = 0.5. The next value is the
// naive -0.8 plus 0.25, which is -0.55.
TEST (MainOscillator, WrapInsideTheSampleSplitsTheCorrection)
{
    MainOscillator osc;
    osc.phase = 0.9;
    osc.pending = 0.8f;
    // f = 0.5: -0.25 now, +0.25 on the next sample (saw steps down by 2).
    EXPECT_NEAR (osc.process (0.2, false), 0.55f, 1e-6f);
    EXPECT_NEAR (osc.pending, -0.55f, 1e-6f);

    MainOscillator sq;
    sq.phase = 0.4;
    sq.pending = 1.0f;
    // The falling edge at 0.5 with f = 0.5: -0.25 now, +0.25 next.
    EXPECT_NEAR (sq.process (0.2, true), 0.75f, 1e-6f);
    EXPECT_NEAR (sq.pending, -0.75f, 1e-6f);
}

TEST (MainOscillator, StandsStillAtIncrementZeroOrBelow)
{
    // NaN is listed because ordered comparisons with it are false: a plain test for increment <= 0
    // would let it through to the phase.
    for (double increment : { 0.0, -0.01, -3.0, std::nan ("") })
    {
        MainOscillator osc;
        osc.phase = 0.3;
        osc.pending = 0.7f;
        EXPECT_EQ (osc.process (increment, false), 0.7f); // the pending value, no correction
        EXPECT_EQ (osc.phase, 0.3);
        const float held = osc.process (increment, false);
        EXPECT_NEAR (held, -0.4f, 1e-6f); // the naive saw at 0.3 from now on
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (osc.process (increment, false), held);
    }
}

// The square's edges lie 0.5 apart, so a step of 0.45 crosses at most one of them. Equality is
// exact because a limited increment must run the very same arithmetic as 0.45 itself.
TEST (MainOscillator, IncrementsAboveTheLimitRunAt045)
{
    for (bool square : { false, true })
        for (double increment : { 0.46, 0.9, 5.0 })
        {
            MainOscillator fast, limit;
            fast.phase = limit.phase = 0.1;
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (fast.process (increment, square), limit.process (0.45, square));
            EXPECT_EQ (fast.phase, limit.phase);
        }
}

struct SubShapeCase
{
    int32_t shape;
    float level;
};

TEST (SubOscillator, EveryShapeHasTheSameRmsLevel)
{
    // The common level is 1 / sqrt(3) = 0.5774, the RMS of a full-scale triangle or saw. A square
    // has RMS 1 and needs A = 0.5774; a sine has 0.7071 and needs 0.8165. The pulse has A = 1, so
    // its w must already be at that RMS. The bare index 7 must come out at the square's level.
    const SubShapeCase cases[] = { { subSquare, 0.5774f }, { subSine, 0.8165f }, { subTriangle, 1.0f },
                                   { subSaw, 1.0f }, { subPulse25, 1.0f }, { 7, 0.5774f } };
    for (const auto& c : cases)
    {
        SubOscillator sub;
        const int n = 9600;
        double sumSquares = 0.0;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto out = sub.process (1.0 / n, c.shape, 0.0, 0.5);
            EXPECT_EQ (out.A, c.level);
            sumSquares += double (out.A * out.w) * double (out.A * out.w);
            peak = std::max (peak, std::abs (out.A * out.w));
        }
        // The tolerance leaves room for the samples that are rounded off around the edges.
        EXPECT_NEAR (std::sqrt (sumSquares / n), 1.0 / std::sqrt (3.0), 0.004) << "shape " << c.shape;
        if (c.shape == subSquare)
        {
            EXPECT_NEAR (peak, 0.5774f, 1e-3f);
        }
        if (c.shape == subSine)
        {
            EXPECT_NEAR (peak, 0.8165f, 1e-3f);
        }
    }
}

// The value comes back on the first call, with no priming, and the hand-set phase counts only
// because a new SubOscillator has no lock waiting.
TEST (SubOscillator, TriangleIsPiecewiseLinear)
{
    const float phases[] = { 0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 0.875f };
    const float values[] = { 0.0f, 0.5f, 1.0f, 0.0f, -1.0f, -0.5f };
    for (int i = 0; i < 6; ++i)
    {
        SubOscillator sub;
        sub.phase = phases[i];
        EXPECT_NEAR (sub.process (0.001, subTriangle, 0.0, 0.5).w, values[i], 1e-6f) << phases[i];
    }
}

TEST (SubOscillator, LockAlignsToTheMainPhaseOnce)
{
    for (double ratio : { 0.5, 0.25 })
    {
        SubOscillator sub;
        // Far from the locked phase, so a lock that did nothing would show. With ratio 0.5 the
        // phase becomes 0.6 x 0.5 = 0.3 and ends the call at 0.31.
        sub.phase = 0.9;
        sub.lockPhase = true;
        const auto out = sub.process (0.01, subSine, 0.6, ratio);
        EXPECT_NEAR (out.w, std::sin (6.2831853f * static_cast<float> (0.6 * ratio)), 1e-5f);
        EXPECT_FALSE (sub.lockPhase);
        EXPECT_NEAR (sub.phase, 0.6 * ratio + 0.01, 1e-12);
        // The main phase passed here is 0, so another lock would leave the phase at 0.01 instead
        // of 0.32.
        sub.process (0.01, subSine, 0.0, ratio); // no second lock
        EXPECT_NEAR (sub.phase, 0.6 * ratio + 0.02, 1e-12);
    }
}

struct MixFixture : ::testing::Test
{
    MainOscillator mainOsc;
    SubOscillator subOsc;
    VoiceParams p;
    const double sr = 48000.0;

    // Enough for steps between zero and one cycle, where the phase can only fall by wrapping.
    int countWraps (double& phase, double before) const { return phase < before ? 1 : 0; }
};

TEST_F (MixFixture, SubRunsOneOrTwoOctavesDown)
{
    for (float ratio : { 0.5f, 0.25f })
    {
        p.subRatio = ratio;
        // Only the sub starts afresh; the main oscillator runs on from the previous ratio, which
        // does not affect the count.
        subOsc = {};
        int wraps = 0;
        for (int i = 0; i < 48000; ++i)
        {
            const double before = subOsc.phase;
            oscillatorMix (mainOsc, subOsc, 440.0 / sr, 0.0f, p);
            wraps += countWraps (subOsc.phase, before);
        }
        EXPECT_NEAR (wraps, 440.0 * ratio, 1.0) << "ratio " << ratio;
    }
}

TEST_F (MixFixture, FullSineFmSwingsTheMainIncrementFromZeroToDouble)
{
    p.subWaveIndex = subSine;
    p.subFmDepth = 1.0f;
    p.subFmEnvAmount = 0.0f;
    const double base = 440.0 / sr;
    double smallest = 1.0, largest = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        const double before = mainOsc.phase;
        oscillatorMix (mainOsc, subOsc, 440.0 / sr, 0.0f, p);
        // Undoes the wrap: from 0.995 to 0.005 the difference is -0.99, and adding 1 gives the
        // true step of 0.01.
        const double step = std::fmod (mainOsc.phase - before + 1.0, 1.0);
        smallest = std::min (smallest, step);
        largest = std::max (largest, step);
    }
    // The sine scales the increment by 1 + sine, so -1 stops the main oscillator and +1 doubles
    // its speed.
    EXPECT_NEAR (smallest, 0.0, base * 1e-3);
    EXPECT_NEAR (largest, 2.0 * base, base * 1e-3);
}

TEST_F (MixFixture, EnvelopeFollowingFmVanishesWithTheEnvelope)
{
    p.subWaveIndex = subSine;
    p.subFmDepth = 1.0f;
    p.subFmEnvAmount = 1.0f;
    const double base = 440.0 / sr;
    for (int i = 0; i < 500; ++i)
    {
        const double before = mainOsc.phase;
        // The envelope argument is 0 and the FM follows it fully, so each step must be the plain
        // increment even at full depth.
        oscillatorMix (mainOsc, subOsc, 440.0 / sr, 0.0f, p);
        ASSERT_NEAR (std::fmod (mainOsc.phase - before + 1.0, 1.0), base, 1e-12);
    }
}

TEST_F (MixFixture, SubIsMixedAtItsNormalisedLevel)
{
    p.subWaveIndex = subSine;
    p.subGain = 0.5f;
    // Both copies are taken before the first mix call, so they start from the same state as the
    // pair under test.
    MainOscillator alone = mainOsc;
    SubOscillator probe = subOsc;
    for (int i = 0; i < 200; ++i)
    {
        const auto sub = probe.process (0.5 * 220.0 / sr, subSine, alone.phase, 0.5);
        // The envelope value of 0.3 has no part in the expected sum: without FM it must not touch
        // the mix.
        const float expected = alone.process (220.0 / sr, false) + 0.8165f * sub.w * 0.5f;
        ASSERT_NEAR (oscillatorMix (mainOsc, subOsc, 220.0 / sr, 0.3f, p), expected, 1e-6f);
    }
}
} // namespace
