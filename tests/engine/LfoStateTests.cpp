#include "engine/LfoState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t processorSeed = 335015;

// The generator written out independently: xorshift32 with shifts 13, 17, 5.
uint32_t xorshift (uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float asRandom (uint32_t x) { return (float) ((double) (int32_t) x / 2147483648.0); }

struct LfoFixture : ::testing::Test
{
    LfoState lfo;

    void SetUp() override
    {
        lfo.prepare (rate, 512);
        lfo.randomState = processorSeed;
    }

    LfoBlockSettings freeRunning (int wave, double hz) const
    {
        LfoBlockSettings s;
        s.wave = wave;
        s.rateHz = hz;
        s.sync = false;
        return s;
    }

    // Runs n samples as one block and returns the outputs.
    std::vector<float> run (const LfoBlockSettings& s, int n)
    {
        lfo.beginBlock (s);
        std::vector<float> out ((size_t) n);
        for (auto& v : out)
            v = lfo.step();
        return out;
    }
};
} // namespace

TEST (LfoWaves, ShapesAtKeyPhases)
{
    struct Case { int wave; float p; float expected; };
    const Case cases[] = {
        { LfoState::sine, 0.25f, 1.0f },       { LfoState::sine, 0.75f, -1.0f },
        { LfoState::triangle, 0.0f, 0.0f },    { LfoState::triangle, 0.125f, 0.5f },
        { LfoState::triangle, 0.25f, 1.0f },   { LfoState::triangle, 0.5f, 0.0f },
        { LfoState::triangle, 0.75f, -1.0f },  { LfoState::triangle, 0.875f, -0.5f },
        { LfoState::sawUp, 0.0f, -1.0f },      { LfoState::sawUp, 0.75f, 0.5f },
        { LfoState::sawDown, 0.0f, 1.0f },     { LfoState::sawDown, 0.75f, -0.5f },
        { LfoState::square, 0.49f, 1.0f },     { LfoState::square, 0.5f, -1.0f },
    };
    for (const auto& c : cases)
    {
        LfoState lfo;
        LfoBlockSettings s;
        s.wave = c.wave;
        lfo.beginBlock (s);
        EXPECT_NEAR (lfo.waveValue (c.p), c.expected, 1e-6f) << "wave " << c.wave << " at " << c.p;
    }
}

TEST_F (LfoFixture, SquareEdgesAreSmoothedRamps)
{
    // 1 Hz: the falling edge is at sample 24000. Let the output settle on +1 first.
    const auto out = run (freeRunning (LfoState::square, 1.0), 48000);
    const float coef = (float) (1.0 - std::exp (-1.0 / (0.002 * rate)));

    float largestStep = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
    // A one-pole can move at most coef × (distance to the target) per sample: never a jump to −1.
    EXPECT_LE (largestStep, 2.0f * coef + 1e-6f);
    EXPECT_GT (largestStep, 1.9f * coef);

    EXPECT_NEAR (out[23990], 1.0f, 1e-4f);
    // 2 ms (one time constant) after the edge it has covered 1 − 1/e of the way from +1 to −1.
    EXPECT_NEAR (out[23999 + 96], 1.0f - 2.0f * (1.0f - std::exp (-1.0f)), 0.03f);
    EXPECT_NEAR (out[23999 + 1920], -1.0f, 1e-3f);
}

TEST_F (LfoFixture, RandomDrawsOncePerCycleAndHolds)
{
    // 10 Hz free-running: ten wraps in one second, each drawing the next value of the generator.
    const auto s = freeRunning (LfoState::random, 10.0);
    uint32_t expectedState = processorSeed;
    int draws = 0;
    float held = lfo.heldRandom;

    lfo.beginBlock (s);
    for (int i = 0; i < 48000 + 10; ++i)
    {
        lfo.step();
        if (lfo.randomState != expectedState)
        {
            expectedState = xorshift (expectedState);
            ASSERT_EQ (lfo.randomState, expectedState) << "more than one draw at sample " << i;
            ++draws;
            held = asRandom (expectedState);
            EXPECT_LT (lfo.phase, 2.0 * 10.0 / rate) << "a draw away from the wrap, at sample " << i;
        }
        ASSERT_EQ (lfo.heldRandom, held);
    }
    EXPECT_EQ (draws, 10);
}

TEST_F (LfoFixture, RetriggerRestartsThePhaseAndDraws)
{
    const auto s = freeRunning (LfoState::random, 2.0);
    run (s, 6000); // a quarter of the way through the cycle
    const uint32_t before = lfo.randomState;
    ASSERT_NEAR (lfo.phase, 0.25, 1e-9);

    lfo.requestRetrigger();
    lfo.beginBlock (s);
    lfo.step();

    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_FALSE (lfo.retriggerPending);
    // The retrigger draws, and because the restarted phase lies below the previous one the wrap
    // rule draws once more: the second value is the one that is held.
    EXPECT_EQ (lfo.randomState, xorshift (xorshift (before)));
    EXPECT_EQ (lfo.heldRandom, asRandom (xorshift (xorshift (before))));

    // The cycle then runs on from the note.
    for (int i = 0; i < 12000; ++i)
        lfo.step();
    EXPECT_NEAR (lfo.phase, 0.5, 1e-9);
}

TEST_F (LfoFixture, SyncedBarLastsTwoSecondsAndRestartsOnBarLines)
{
    // Blocks of 6000 samples are a quarter of a beat at 120 bpm, so every block starts on an exact
    // host position.
    LfoBlockSettings s;
    s.wave = LfoState::sawUp;
    s.sync = true;
    s.cycleBeats = LfoState::cycleBeatsFor (2); // "1 bar"
    s.tempoBpm = 120.0;
    s.hostPlaying = true;

    std::vector<int> wraps;
    int sample = 0;
    for (int block = 0; block < 3 * 16 + 1; ++block)
    {
        s.hostPositionBeats = 0.25 * block;
        lfo.beginBlock (s);
        for (int i = 0; i < 6000; ++i, ++sample)
        {
            const double previous = lfo.phase;
            lfo.step();
            if (lfo.phase < previous)
                wraps.push_back (sample);
            if (sample % 96000 == 0)
            {
                EXPECT_EQ (lfo.phase, 0.0) << "bar line at sample " << sample;
            }
        }
    }
    EXPECT_EQ (wraps, (std::vector<int> { 96000, 192000, 288000 }));
}

TEST_F (LfoFixture, FreeRunningStretchLeavesItsOffsetWhenLockingResumes)
{
    LfoBlockSettings s;
    s.wave = LfoState::sawUp;
    s.sync = true;
    s.cycleBeats = 4.0;
    s.tempoBpm = 120.0;
    s.hostPlaying = false;
    run (s, 24000); // host stopped: a quarter of the 2 s cycle at the tempo rate
    ASSERT_NEAR (lfo.phase, 0.25, 1e-9);

    s.hostPlaying = true;
    s.hostPositionBeats = 2.0; // half a bar
    run (s, 1);
    EXPECT_NEAR (lfo.phase, 0.5 - 0.25, 1e-9);
}

TEST_F (LfoFixture, SyncWithHostStoppedRunsAtTheTempoRate)
{
    struct Case { double tempo; int division; int samplesForHalfCycle; };
    const Case cases[] = { { 120.0, 4, 12000 }, { 120.0, 2, 48000 }, { 90.0, 5, 8000 }, { 240.0, 7, 4000 } };
    for (const auto& c : cases)
    {
        lfo.prepare (rate, 512);
        LfoBlockSettings s;
        s.sync = true;
        s.tempoBpm = c.tempo;
        s.cycleBeats = LfoState::cycleBeatsFor (c.division);
        run (s, c.samplesForHalfCycle);
        EXPECT_NEAR (lfo.phase, 0.5, 1e-9) << c.tempo << " bpm, division " << c.division;
    }
}

TEST_F (LfoFixture, HostJumpingBackDrawsMidCycle)
{
    LfoBlockSettings s;
    s.wave = LfoState::random;
    s.sync = true;
    s.cycleBeats = 4.0;
    s.hostPlaying = true;
    s.hostPositionBeats = 1.5;
    run (s, 64);
    const uint32_t before = lfo.randomState;

    s.hostPositionBeats = 1.0; // a loop jumps back within the same bar
    run (s, 1);
    EXPECT_EQ (lfo.randomState, xorshift (before));
    EXPECT_NEAR (lfo.phase, 0.25, 1e-12);
}

TEST_F (LfoFixture, PrepareResetsThePhaseButNotTheRandomSequence)
{
    run (freeRunning (LfoState::random, 7.0), 20000);
    lfo.requestRetrigger();
    const uint32_t state = lfo.randomState;
    const float held = lfo.heldRandom;

    lfo.prepare (44100.0, 256);
    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_EQ (lfo.phaseAcc, 0.0);
    EXPECT_EQ (lfo.lfoOut, 0.0f);
    EXPECT_EQ (lfo.randomState, state);
    EXPECT_EQ (lfo.heldRandom, held);
    EXPECT_TRUE (lfo.retriggerPending);
}

TEST_F (LfoFixture, BlockMeanFeedsTheDriveOffset)
{
    lfo.beginBlock (freeRunning (LfoState::square, 1.0));
    EXPECT_EQ (lfo.blockMean(), 0.0f) << "an empty block gives no drive offset";

    const auto out = run (freeRunning (LfoState::square, 1.0), 480);
    float sum = 0.0f;
    for (float v : out)
        sum += v;
    EXPECT_EQ (lfo.blockMean(), sum / 480.0f);

    const auto routing = LfoRouting::fromControls (1.0f, false, false, false, false, true, true);
    EXPECT_EQ (routing.driveOffset (lfo.blockMean()), -0.5f * lfo.blockMean());
}

TEST (LfoRoutingDepths, SwitchesAndInversions)
{
    struct Case { float depth; bool to, inv; float cutoff, reso, drive; };
    const Case cases[] = {
        { 1.0f, true, false, 3.0f, 0.45f, 0.5f },
        { 1.0f, true, true, -3.0f, -0.45f, -0.5f },
        { 0.5f, true, false, 1.5f, 0.225f, 0.25f },
        { 1.0f, false, true, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto r = LfoRouting::fromControls (c.depth, c.to, c.inv, c.to, c.inv, c.to, c.inv);
        EXPECT_FLOAT_EQ (r.cutoffDepth, c.cutoff);
        EXPECT_FLOAT_EQ (r.resoDepth, c.reso);
        EXPECT_FLOAT_EQ (r.driveDepth, c.drive);
    }
}

TEST_F (LfoFixture, InvertedSawSweepsTheCutoffFromAboveToBelow)
{
    // Depth 1, inverted: +3 octaves at the start of each cycle, −3 at its end (after the smoothing
    // has caught up with the first reset).
    const auto routing = LfoRouting::fromControls (1.0f, true, true, false, false, false, false);
    const auto out = run (freeRunning (LfoState::sawUp, 1.0), 2 * 48000);
    const float early = out[48000 + 960] * routing.cutoffDepth;   // 20 ms into the second cycle
    const float late = out[2 * 48000 - 1] * routing.cutoffDepth;
    EXPECT_NEAR (early, 3.0f * (1.0f - 2.0f * 0.02f), 0.15f);
    EXPECT_NEAR (late, -3.0f, 0.15f);
}
