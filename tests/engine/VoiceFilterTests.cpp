/*
 * Feeds bursts, sines and constant levels sample by sample into a VoiceFilter and checks what
 * comes out in each mode. ringAfterBurst measures what the filter does on its own once the input
 * has stopped, and sineGain measures its settled gain at one frequency. The later tests read the
 * ladder and state-variable states directly, because the filter keeps both structures side by side
 * and a mode runs just one of them. State carries over between process calls, so a measurement
 * that must not see earlier input starts with a new filter.
 */
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;

// Tangent form of the cutoff that process expects in place of hertz. 1000 Hz at 48 kHz gives tan
// (0.06545), about 0.0656.
float prewarp (float hz) { return std::tan (3.14159265f * hz / sampleRate); }

struct Ring
{
    double earlyRms = 0.0; // 0.25 .. 0.5 s after the burst
    double lateRms = 0.0;  // 0.75 .. 1 s
    // Counted over the last quarter second, so four times this number is the ringing frequency in
    // Hz.
    int lateRisingCrossings = 0;
};

// A 64-sample burst of 0.5, then silence for a second.
Ring ringAfterBurst (int mode, float res, float cutoffHz)
{
    VoiceFilter f;
    const float g = prewarp (cutoffHz);
    Ring ring;
    float previous = 0.0f;
    const int n = static_cast<int> (sampleRate);
    for (int i = 0; i < n; ++i)
    {
        // After sample 63 the input is zero, so whatever the two windows measure comes from the
        // filter's own feedback.
        const float y = f.process (i < 64 ? 0.5f : 0.0f, g, res, mode);
        if (i >= n / 4 && i < n / 2)
            ring.earlyRms += double (y) * y;
        if (i >= 3 * n / 4)
        {
            ring.lateRms += double (y) * y;
            // Needs a strictly negative sample first, so one cycle counts once and an output
            // resting at zero counts nothing.
            if (previous < 0.0f && y >= 0.0f)
                ++ring.lateRisingCrossings;
        }
        previous = y;
    }
    // Both windows hold n / 4 = 12000 samples, so the same divisor turns either sum into a mean
    // square.
    ring.earlyRms = std::sqrt (ring.earlyRms / (n / 4));
    ring.lateRms = std::sqrt (ring.lateRms / (n / 4));
    return ring;
}

TEST (VoiceFilter, Lp24AtFullResonanceKeepsRingingAtTheCutoff)
{
    for (float cutoff : { 300.0f, 1000.0f, 4000.0f })
    {
        const Ring ring = ringAfterBurst (filterLp24, 1.0f, cutoff);
        // The absolute floor is needed beside the ratio below, which a tiny but steady residue
        // would also pass.
        EXPECT_GT (ring.lateRms, 0.1) << cutoff;
        EXPECT_GT (ring.lateRms, 0.8 * ring.earlyRms) << cutoff; // sustained, not decaying
        // At 300 Hz about 75 crossings are expected. One crossing is worth 4 Hz, well inside the 9
        // Hz allowed there.
        EXPECT_NEAR (ring.lateRisingCrossings * 4.0, cutoff, 0.03 * cutoff);
    }
}

TEST (VoiceFilter, OtherModesDecayAtFullResonance)
{
    for (int mode : { filterLp18, filterLp12, filterBp, filterHp })
    {
        const Ring ring = ringAfterBurst (mode, 1.0f, 1000.0f);
        EXPECT_LT (ring.lateRms, 1e-3) << "mode " << mode;
        // The added 1e-30 lets the strict comparison hold when both windows have died away to
        // exactly zero.
        EXPECT_LT (ring.lateRms, 0.1 * ring.earlyRms + 1e-30) << "mode " << mode;
    }
}

// Steady-state gain for a sine at hz, measured after the filter has settled.
double sineGain (int mode, float res, float cutoffHz, float hz, float amplitude = 0.01f)
{
    // The default amplitude of 0.01 keeps saturation out of the measurement: 2 tanh (0.005)
    // differs from 0.01 by less than one part in 100000.
    VoiceFilter f;
    const float g = prewarp (cutoffHz);
    const int n = 48000;
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = amplitude * std::sin (6.2831853f * hz * static_cast<float> (i) / sampleRate);
        const float y = f.process (x, g, res, mode);
        if (i > n / 2)
            peak = std::max (peak, double (std::abs (y)));
    }
    return peak / amplitude;
}

TEST (VoiceFilter, Lp24WithoutResonanceIsAPlainFourPoleLowPass)
{
    // Unity in the pass band, -12 dB at the cutoff (four poles of -3 dB), no peak anywhere.
    EXPECT_NEAR (sineGain (filterLp24, 0.0f, 1000.0f, 20.0f), 1.0, 0.01);
    EXPECT_NEAR (sineGain (filterLp24, 0.0f, 1000.0f, 1000.0f), 0.25, 0.01);
    // Starts above the unity pass band so that the first frequency passes. From then on no gain
    // may exceed the one before it by more than the 1e-3 slack.
    double previous = 2.0;
    for (float hz : { 20.0f, 100.0f, 300.0f, 600.0f, 900.0f, 1000.0f, 1200.0f, 2000.0f, 5000.0f })
    {
        const double gain = sineGain (filterLp24, 0.0f, 1000.0f, hz);
        EXPECT_LE (gain, previous + 1e-3) << hz;
        previous = gain;
    }
    // Resonance makes a peak at the cutoff.
    EXPECT_GT (sineGain (filterLp24, 0.8f, 1000.0f, 1000.0f), 1.0);
}

TEST (VoiceFilter, Lp12AtLowFrequencyIsSoftSaturation)
{
    // At DC the state-variable low-pass passes its input, tanh(x / 2), and the output gain of 2
    // restores the level.
    for (float x : { 0.01f, 0.5f, 1.0f, 4.0f, -3.0f })
    {
        // A new filter for each level keeps the previous level's charge out. 20000 samples let it
        // settle; an input of 4 then ends near 2 tanh (2) = 1.93.
        VoiceFilter f;
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = f.process (x, prewarp (1000.0f), 0.5f, filterLp12);
        EXPECT_NEAR (y, 2.0f * std::tanh (0.5f * x), 1e-4f) << x;
    }
    EXPECT_NEAR (sineGain (filterLp12, 0.0f, 2000.0f, 20.0f), 1.0, 0.01);
}

TEST (VoiceFilter, BandAndHighPassRejectDc)
{
    for (int mode : { filterBp, filterHp })
    {
        VoiceFilter f;
        float y = 1.0f;
        for (int i = 0; i < 48000; ++i)
            y = f.process (0.5f, prewarp (500.0f), 0.3f, mode);
        EXPECT_NEAR (y, 0.0f, 1e-4f) << mode;
    }
}

TEST (VoiceFilter, SwitchingModesResumesEachStructureFromItsOwnState)
{
    VoiceFilter f;
    const float g = prewarp (800.0f);
    for (int i = 0; i < 500; ++i)
        f.process (std::sin (0.05f * static_cast<float> (i)), g, 0.7f, filterLp24);
    // Copies, not references: they must hold the state from before the LP 12 stretch.
    const LadderFilter ladder = f.ladder;
    const StateVariableFilter untouched = f.svf;
    EXPECT_EQ (untouched.s1, 0.0f);

    for (int i = 0; i < 300; ++i)
        f.process (0.3f, g, 0.7f, filterLp12);
    EXPECT_EQ (f.ladder.z1, ladder.z1);
    EXPECT_EQ (f.ladder.z4, ladder.z4);
    EXPECT_NE (f.svf.s2, 0.0f);

    // Back in LP 24 the ladder carries on as if the LP 12 stretch had not happened.
    VoiceFilter reference;
    // Only the ladder state is handed over, so exact equality also shows that the charged
    // state-variable half has no say in LP 24.
    reference.ladder = ladder;
    EXPECT_EQ (f.process (0.2f, g, 0.7f, filterLp24), reference.process (0.2f, g, 0.7f, filterLp24));
}

TEST (VoiceFilter, Lp18TapsTheThirdStageOfTheSameLadder)
{
    VoiceFilter f;
    LadderFilter ladder;
    const float g = prewarp (1500.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float x = i % 50 < 25 ? 0.8f : -0.8f;
        float third = 0.0f;
        // Rebuilds by hand the drive and feedback the filter uses at resonance 0.9. The comparison
        // is exact, so a change to the filter's scaling, even one that only rounds differently,
        // must be repeated here.
        ladder.process (0.22f * x, g, 4.1f * 0.97f * 0.9f, third);
        ASSERT_EQ (f.process (x, g, 0.9f, filterLp18), third / 0.22f);
    }
}

TEST (VoiceFilter, UnknownModeIsSilentAndResetClears)
{
    VoiceFilter f;
    // Alternating the modes charges both structures, so that the checks below have non-zero states
    // to compare.
    for (int i = 0; i < 100; ++i)
        f.process (0.5f, prewarp (1000.0f), 0.5f, i % 2 == 0 ? filterLp24 : filterBp);
    const VoiceFilter before = f;
    for (int mode : { -1, 5, 99 })
        EXPECT_EQ (f.process (0.5f, prewarp (1000.0f), 0.5f, mode), 0.0f);
    // An unknown mode returns zero without advancing either structure, so the states still equal
    // the copy.
    EXPECT_EQ (f.ladder.z2, before.ladder.z2);
    EXPECT_EQ (f.svf.s1, before.svf.s1);

    f.reset();
    for (float s : { f.ladder.z1, f.ladder.z2, f.ladder.z3, f.ladder.z4, f.svf.s1, f.svf.s2 })
        EXPECT_EQ (s, 0.0f);
}
} // namespace
