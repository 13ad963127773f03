#include "fx/StereoDelay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
DelaySettings settings (float mix, bool pingPong = false, float feedback = 0.5f)
{
    DelaySettings s;
    s.sync = false;
    s.timeMs = 100.0f;
    s.feedback = feedback;
    s.toneHz = 4000.0f;
    s.pingPong = pingPong;
    s.mix = mix;
    return s;
}

struct DelayFixture : ::testing::Test
{
    static constexpr double rate = 48000.0;
    StereoDelay delay;
    std::vector<float> l, r;

    void SetUp() override { delay.prepare (rate, 512); }

    // Runs n samples in blocks of 480; `impulseAt` puts a unit sample into both channels.
    void run (size_t n, const DelaySettings& s, long impulseAt = -1)
    {
        l.assign (n, 0.0f);
        r.assign (n, 0.0f);
        if (impulseAt >= 0)
            l[(size_t) impulseAt] = r[(size_t) impulseAt] = 1.0f;
        for (size_t start = 0; start < n; start += 480)
            delay.process (l.data() + start, r.data() + start, (int) std::min<size_t> (480, n - start), s);
    }

    static double sumAbs (const std::vector<float>& v, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += std::abs (v[i]);
        return sum;
    }
};
} // namespace

TEST_F (DelayFixture, SyncedQuarterAtOneTwentyIsHalfASecond)
{
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        StereoDelay d;
        d.prepare (sr, 256);
        DelaySettings s = settings (1.0f);
        s.sync = true;
        s.division = 8; // "1/4"
        s.tempoBpm = 120.0;
        EXPECT_EQ (d.requestedSamples (s), 0.5 * sr);

        // An impulse comes back exactly half a second later.
        const auto n = (size_t) sr;
        std::vector<float> a (n, 0.0f), b (n, 0.0f);
        a[0] = b[0] = 1.0f;
        d.process (a.data(), b.data(), (int) n, s);
        const auto echo = (size_t) (0.5 * sr);
        EXPECT_EQ (a[echo], 1.0f) << sr;
        EXPECT_EQ (a[echo - 1], 0.0f) << sr;
        EXPECT_EQ (a[echo + 1], 0.0f) << sr;
    }
}

TEST_F (DelayFixture, PingPongAlternatesSides)
{
    // Time 100 ms = 4800 samples; mix 0.5 gives dry and echoes both at full level once settled.
    run (48000, settings (0.5f, true, 0.5f));
    run (4 * 4800 + 1000, settings (0.5f, true, 0.5f), 0);
    const size_t T = 4800;

    EXPECT_EQ (l[T], 1.0f) << "first echo, unfiltered, on the left";
    EXPECT_EQ (sumAbs (r, 1, 2 * T), 0.0) << "nothing on the right before the second echo";
    EXPECT_EQ (sumAbs (l, T + 1, 3 * T), 0.0) << "the left is silent around the second echo";
    // The second echo is the first passed once through the loop low-pass (whose impulse response
    // sums to 1) and scaled by the feedback.
    EXPECT_NEAR (sumAbs (r, 2 * T, 3 * T), 0.5, 0.01);
    EXPECT_GT (sumAbs (l, 3 * T, 4 * T), 0.2) << "the third echo is back on the left";
    EXPECT_EQ (sumAbs (r, 3 * T + 10, 4 * T), 0.0);
}

TEST_F (DelayFixture, MixSetsDryAndEchoLevels)
{
    struct Case { float mix; float dry; float wet; };
    for (const Case c : { Case { 0.5f, 1.0f, 1.0f }, Case { 1.0f, 0.0f, 1.0f }, Case { 0.25f, 1.0f, 0.5f } })
    {
        delay.prepare (rate, 512);
        run (48000, settings (c.mix));       // let the 50 ms gains settle
        run (9600, settings (c.mix), 0);
        EXPECT_FLOAT_EQ (l[0], c.dry) << c.mix;
        EXPECT_FLOAT_EQ (l[4800], c.wet) << c.mix;
        EXPECT_FLOAT_EQ (r[4800], c.wet) << c.mix;
    }
}

TEST_F (DelayFixture, ZeroMixIsBypassedAndForgetsOldEchoes)
{
    std::vector<float> a (480, 0.3f), b (480, -0.2f);
    const auto a0 = a;
    delay.process (a.data(), b.data(), 480, settings (0.0f));
    EXPECT_EQ (std::memcmp (a.data(), a0.data(), a.size() * sizeof (float)), 0);
    EXPECT_FALSE (delay.active);

    run (4800, settings (0.8f, false, 0.9f), 0); // an impulse goes in with long repeats
    EXPECT_TRUE (delay.active);
    run (48000, settings (0.0f)); // mix off: the echo gain ramps out, then the unit switches off
    EXPECT_FALSE (delay.active);

    // Switching on again starts from silent buffers.
    run (48000, settings (0.8f, false, 0.9f));
    EXPECT_EQ (sumAbs (l, 0, l.size()) + sumAbs (r, 0, r.size()), 0.0);
}

TEST_F (DelayFixture, StartsAtItsTimeAndGlidesLaterChanges)
{
    auto s = settings (0.5f);
    s.timeMs = 250.0f;
    run (480, s);
    EXPECT_EQ (delay.timeSmoother.getCurrentValue(), 12000.0f) << "a delay that starts never glides in";

    s.timeMs = 500.0f;
    run (480 * 14, s); // 140 ms of the 150 ms glide
    EXPECT_TRUE (delay.timeSmoother.isSmoothing());
    EXPECT_GT (delay.timeSmoother.getCurrentValue(), 12000.0f);
    run (480, s);
    EXPECT_EQ (delay.timeSmoother.getCurrentValue(), 24000.0f);
}

TEST_F (DelayFixture, TimesAreLimitedToTheBuffer)
{
    struct Case { bool sync; int division; float ms; double tempo; double expected; };
    const double longest = (double) (delay.size - 4);
    const Case cases[] = {
        { true, 11, 0.0f, 20.0, longest },          // "1 bar" at 20 bpm would be 12 s
        { true, 11, 0.0f, 60.0, 4.0 * rate },       // exactly 4 s fits
        { false, 0, 0.001f, 120.0, 1.0 },           // shorter than one sample
        { false, 0, 2000.0f, 120.0, 96000.0 },
    };
    for (const auto& c : cases)
    {
        DelaySettings s = settings (0.5f);
        s.sync = c.sync;
        s.division = c.division;
        s.timeMs = c.ms;
        s.tempoBpm = c.tempo;
        delay.prepare (rate, 512);
        run (480, s);
        EXPECT_DOUBLE_EQ (delay.timeSmoother.getTargetValue(), c.expected);
    }
    EXPECT_EQ (delay.size, 192008);
}

TEST_F (DelayFixture, FeedbackAboveTheLimitStillDecays)
{
    // The loop gain is cut at 0.95, so even an absurd setting dies away.
    auto s = settings (1.0f, false, 5.0f);
    s.timeMs = 10.0f;
    run (48000, s); // let the echo gain settle at full level
    run (48000, s, 0);
    const double firstEcho = sumAbs (l, 480, 960);
    const double later = sumAbs (l, 47520, 48000);
    EXPECT_GT (firstEcho, 0.9);
    EXPECT_LT (later, 0.5 * firstEcho);
}

TEST_F (DelayFixture, ClearEmptiesTheBuffers)
{
    run (9600, settings (0.5f), 0);
    delay.clear();
    EXPECT_EQ (delay.writePos, 0);
    EXPECT_FALSE (delay.active);
    EXPECT_EQ (delay.toneL, 0.0f);
    std::vector<float> zeros (delay.bufL.size(), 0.0f);
    EXPECT_EQ (std::memcmp (delay.bufL.data(), zeros.data(), zeros.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (delay.bufR.data(), zeros.data(), zeros.size() * sizeof (float)), 0);

    StereoDelay unprepared;
    std::vector<float> a (64, 0.5f), b (64, 0.5f);
    unprepared.process (a.data(), b.data(), 64, settings (1.0f));
    EXPECT_EQ (a[10], 0.5f);
    delay.process (nullptr, nullptr, 0, settings (1.0f));
}
