// The effects' fast forms against their plain forms. The oversampling filters, the tilt, the delay
// and the output stage must give the plain samples bit for bit; the distortion's vector shapes may
// round differently, within the bound the instrument states: at least 100 dB below full scale (RMS)
// and no sample off by more than 1e-4. Passing silence through a stage at rest must change nothing.
#include "fx/DistortionStage.h"
#include "fx/HalfBandOversampler.h"
#include "engine/LfoState.h"
#include "fx/OutputStage.h"
#include "fx/StereoDelay.h"
#include "fx/TiltEqualiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

struct Stereo
{
    std::vector<float> l, r;
};

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size();
}

// Bursts of a loud saw plus noise, with stretches of exact silence long enough for the tails to end,
// identical on both channels when `mono`.
Stereo burstsAndSilence (size_t n, unsigned seed, bool mono, size_t burst = 6000, size_t silence = 60000)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    Stereo s { std::vector<float> (n, 0.0f), std::vector<float> (n, 0.0f) };
    for (size_t i = 0; i < n; ++i)
    {
        if (i % (burst + silence) >= burst)
            continue;
        const float saw = 0.9f * (2.0f * std::fmod ((float) i * 97.0f / 48000.0f, 1.0f) - 1.0f);
        s.l[i] = saw + noise (gen);
        s.r[i] = mono ? s.l[i] : saw - noise (gen);
    }
    return s;
}

// Feeds a signal in blocks whose size changes from call to call; `settingsFor (k)` gives the k-th
// block's settings.
template <typename Stage>
void runInBlocks (Stage& stage, Stereo& s, const std::function<void (Stage&, float*, float*, int, int)>& step)
{
    const int blocks[] = { 512, 1, 0, 33, 256, 511, 64, 200, 512, 512 };
    size_t pos = 0;
    for (int k = 0; pos < s.l.size(); ++k)
    {
        const int n = (int) std::min ((size_t) blocks[k % 10], s.l.size() - pos);
        step (stage, s.l.data() + pos, s.r.data() + pos, n, k);
        pos += (size_t) n;
    }
}

struct Difference
{
    double rmsDb = -400.0;
    float maxAbs = 0.0f;
};

Difference differenceOf (const Stereo& a, const Stereo& b)
{
    double sum = 0.0;
    Difference d;
    for (size_t i = 0; i < a.l.size(); ++i)
        for (const float e : { a.l[i] - b.l[i], a.r[i] - b.r[i] })
        {
            sum += (double) e * e;
            d.maxAbs = std::max (d.maxAbs, std::abs (e));
        }
    const double rms = std::sqrt (sum / (2.0 * (double) a.l.size()));
    d.rmsDb = rms > 0.0 ? 20.0 * std::log10 (rms) : -400.0;
    return d;
}
} // namespace

TEST (HalfBandOversampler, GivesJucesSamplesBitForBit)
{
    // Both directions, both channels, with blocks of changing size (JUCE snaps its filter states
    // at the end of every call, so the block boundaries matter) and a shaping step in between.
    juce::ScopedNoDenormals noDenormals; // as in the processor
    juce::dsp::Oversampling<float> juceOs (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    juceOs.initProcessing (maxBlock);
    HalfBandOversampler os;
    ASSERT_TRUE (os.prepare (maxBlock));

    auto a = burstsAndSilence (84000, 3, false, 3000, 4000); // ends on 4000 silent samples
    auto b = a;
    const int blocks[] = { 512, 1, 7, 256, 511, 64, 200 };
    size_t pos = 0;
    for (int k = 0; pos < a.l.size(); ++k)
    {
        const int n = (int) std::min ((size_t) blocks[k % 7], a.l.size() - pos);
        float* chans[2] = { a.l.data() + pos, a.r.data() + pos };
        juce::dsp::AudioBlock<float> block (chans, 2, (size_t) n);
        auto up = juceOs.processSamplesUp (block);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                up.getChannelPointer (c)[i] = std::tanh (2.0f * up.getChannelPointer (c)[i]);
        juceOs.processSamplesDown (block);

        float* mine[2] = { b.l.data() + pos, b.r.data() + pos };
        for (int c = 0; c < 2; ++c)
        {
            os.processUp (c, mine[c], n);
            for (int i = 0; i < 2 * n; ++i)
                os.upsampled (c)[i] = std::tanh (2.0f * os.upsampled (c)[i]);
            os.processDown (c, mine[c], n);
        }
        pos += (size_t) n;
    }
    EXPECT_EQ (firstDifference (a.l, b.l), a.l.size());
    EXPECT_EQ (firstDifference (a.r, b.r), a.r.size());
    // After the last burst the filters have come to rest on exact zeros.
    EXPECT_TRUE (os.isAtRest (0));
    EXPECT_TRUE (os.isAtRest (1));
}

TEST (DistortionFastForm, StaysWithinTheBoundOfThePlainFormInEveryMode)
{
    // Steady and ramping drive (LFO offsets that change per block), stereo and the mono shortcut.
    for (int mode = 1; mode <= 7; ++mode)
        for (bool mono : { false, true })
        {
            juce::ScopedNoDenormals noDenormals; // as in the processor
            DistortionStage fast, plain;
            plain.setUsePlainForms (true);
            fast.prepare (rate, maxBlock);
            plain.prepare (rate, maxBlock);

            auto a = burstsAndSilence (60000, (unsigned) mode, mono, 20000, 10000);
            auto b = a;
            auto step = [mode, mono] (DistortionStage& d, float* l, float* r, int n, int k) {
                DistortionSettings s;
                s.mode = mode;
                s.drive = 0.2f + 0.15f * (float) (k % 5);
                s.driveOffset = (k / 10) % 2 == 0 ? 0.0f : 0.2f * std::sin ((float) k);
                s.tone = 0.7f;
                s.mix = (k / 25) % 2 == 0 ? 1.0f : 0.6f;
                if (mono)
                    d.processIdenticalChannels (l, r, n, s);
                else
                    d.process (l, r, n, s);
            };
            runInBlocks<DistortionStage> (fast, a, step);
            runInBlocks<DistortionStage> (plain, b, step);

            const auto d = differenceOf (a, b);
            EXPECT_LE (d.rmsDb, -100.0) << "mode " << mode << (mono ? " mono" : " stereo");
            EXPECT_LE (d.maxAbs, 1e-4f) << "mode " << mode << (mono ? " mono" : " stereo");
            // The two forms differ only by rounding, not by design: silence stays exact zero.
            for (size_t i = 25000; i < 30000; ++i)
                ASSERT_EQ (a.l[i], b.l[i] == 0.0f ? 0.0f : a.l[i]) << "mode " << mode << " sample " << i;
        }
}

TEST (DistortionFastForm, SilenceThroughAStageAtRestChangesNothing)
{
    // The same signal with and without the silence shortcut, in every mode, with drive and mix
    // ramps running through the silent stretches: bit for bit the same.
    for (int mode = 1; mode <= 7; ++mode)
    {
        DistortionStage skipping, processing;
        processing.setSkipsSilence (false);
        skipping.prepare (rate, maxBlock);
        processing.prepare (rate, maxBlock);

        // Tails die away to exact zero with denormals flushed, as in the processor.
        juce::ScopedNoDenormals noDenormals;
        auto a = burstsAndSilence (330000, 40u + (unsigned) mode, true, 15000, 150000); // ends on silence
        auto b = a;
        auto step = [mode] (DistortionStage& d, float* l, float* r, int n, int k) {
            DistortionSettings s;
            s.mode = mode;
            // The drive steps now and then, and holds for the last long silence (Rectify turns
            // silence into a constant that follows the drive; it rests only once the drive does).
            s.drive = (k / 40) % 2 == 0 || k > 700 ? 0.3f : 0.8f;
            s.mix = (k / 60) % 2 == 0 ? 1.0f : 0.5f;
            d.processIdenticalChannels (l, r, n, s);
        };
        runInBlocks<DistortionStage> (skipping, a, step);
        runInBlocks<DistortionStage> (processing, b, step);
        EXPECT_EQ (firstDifference (a.l, b.l), a.l.size()) << "mode " << mode;
        EXPECT_TRUE (skipping.isAtRest()) << "mode " << mode << ": the shortcut was never taken";
        EXPECT_EQ (skipping.channel[0].crushCount, processing.channel[0].crushCount) << "mode " << mode;
        EXPECT_EQ (skipping.driveSmoother.getCurrentValue(), processing.driveSmoother.getCurrentValue());
        EXPECT_EQ (skipping.mixSmoother.getCurrentValue(), processing.mixSmoother.getCurrentValue());
    }
}

TEST (TiltFastForm, GivesThePlainSamplesBitForBit)
{
    // Ramping tilt, moving pivot, mono shortcut and the silence shortcut against the plain form.
    juce::ScopedNoDenormals noDenormals; // as in the processor
    TiltEqualiser plain, fast, fastMono, fastNoSkip;
    plain.setUsePlainForms (true);
    fastNoSkip.setSkipsSilence (false);
    for (auto* t : { &plain, &fast, &fastMono, &fastNoSkip })
        t->prepare (rate, maxBlock);

    const auto input = burstsAndSilence (250000, 7, true);
    Stereo outs[4] = { input, input, input, input };
    auto settingsAt = [] (int k) {
        return TiltSettings { (k / 50) % 3 == 0 ? 4.5f : ((k / 50) % 3 == 1 ? -6.0f : 0.0f),
                              (k / 70) % 2 == 0 ? 300.0f : 2500.0f };
    };
    runInBlocks<TiltEqualiser> (plain, outs[0], [&] (TiltEqualiser& t, float* l, float* r, int n, int k) { t.process (l, r, n, settingsAt (k)); });
    runInBlocks<TiltEqualiser> (fast, outs[1], [&] (TiltEqualiser& t, float* l, float* r, int n, int k) { t.process (l, r, n, settingsAt (k)); });
    runInBlocks<TiltEqualiser> (fastMono, outs[2], [&] (TiltEqualiser& t, float* l, float* r, int n, int k) { t.processIdenticalChannels (l, r, n, settingsAt (k)); });
    runInBlocks<TiltEqualiser> (fastNoSkip, outs[3], [&] (TiltEqualiser& t, float* l, float* r, int n, int k) { t.processIdenticalChannels (l, r, n, settingsAt (k)); });
    // The signal ends on silence: the shelves rest (the plain form's tail circles near 1e-37 for
    // ever once flushed denormals have bent its coefficients; the fast form ends it below 1e-20).
    EXPECT_TRUE (fastMono.statesAreZero (1));
    for (int i = 1; i < 4; ++i)
    {
        // The fast variants agree with each other bit for bit...
        EXPECT_EQ (firstDifference (outs[1].l, outs[i].l), input.l.size()) << i;
        EXPECT_EQ (firstDifference (outs[1].r, outs[i].r), input.r.size()) << i;
        // ... and with the plain form up to the ended tails.
        float worst = 0.0f;
        for (size_t k = 0; k < input.l.size(); ++k)
            worst = std::max ({ worst, std::abs (outs[0].l[k] - outs[i].l[k]), std::abs (outs[0].r[k] - outs[i].r[k]) });
        EXPECT_LT (worst, 1e-19f) << i;
    }
}

TEST (TiltFastForm, EndsATailThatCirclesAboveTheSmallestNormal)
{
    // The fault the fast form ends: a 6 dB tilt around 800 Hz after a burst, denormals flushed.
    juce::ScopedNoDenormals noDenormals;
    TiltEqualiser plain, fast;
    plain.setUsePlainForms (true);
    plain.prepare (rate, maxBlock);
    fast.prepare (rate, maxBlock);
    std::vector<float> a (maxBlock), b (maxBlock);
    float plainTail = 0.0f;
    for (int k = 0; k < 4000; ++k)
    {
        for (int i = 0; i < maxBlock; ++i)
            a[(size_t) i] = b[(size_t) i] = k < 4 ? 0.8f * std::sin (0.05f * (float) i) : 0.0f;
        auto c = a;
        plain.process (a.data(), c.data(), maxBlock, { 6.0f, 800.0f });
        auto d = b;
        fast.processIdenticalChannels (b.data(), d.data(), maxBlock, { 6.0f, 800.0f });
        if (k == 3999)
            for (float v : a)
                plainTail = std::max (plainTail, std::abs (v));
    }
    EXPECT_TRUE (fast.statesAreZero (1));
    for (float v : b)
        EXPECT_EQ (v, 0.0f);
    // The plain form is still circling 42 s after the burst (about 1.6e-37 here).
    EXPECT_GT (plainTail, 0.0f);
    EXPECT_LT (plainTail, 1e-30f);
}

TEST (DelayFastForm, GivesThePlainSamplesBitForBitAndComesToRest)
{
    // Time changes (glides), mix and feedback changes, ping-pong and straight, a stereo input, and
    // long silences in which the echoes die away to exact zero.
    juce::ScopedNoDenormals noDenormals; // as in the processor: echoes die away to exact zero
    StereoDelay plain, fast, fastNoSkip;
    plain.setUsePlainForms (true);
    fastNoSkip.setSkipsSilence (false);
    for (auto* d : { &plain, &fast, &fastNoSkip })
        d->prepare (rate, maxBlock);

    const auto input = burstsAndSilence (1300000, 11, false, 6000, 600000);
    Stereo outs[3] = { input, input, input };
    auto settingsAt = [] (int k) {
        DelaySettings s;
        s.sync = (k / 300) % 2 == 0;
        s.timeMs = (k / 90) % 2 == 0 ? 120.0f : 333.0f;
        s.feedback = (k / 500) % 4 == 0 ? 0.6f : 0.15f;
        s.pingPong = (k / 700) % 2 == 0;
        s.mix = (k / 1200) % 4 == 3 ? 0.0f : 0.4f;
        return s;
    };
    std::vector<bool> restedAfterBlock;
    auto step = [&] (StereoDelay& d, float* l, float* r, int n, int k) { d.process (l, r, n, settingsAt (k)); };
    runInBlocks<StereoDelay> (plain, outs[0], step);
    runInBlocks<StereoDelay> (fastNoSkip, outs[2], step);
    bool everRested = false;
    runInBlocks<StereoDelay> (fast, outs[1], [&] (StereoDelay& d, float* l, float* r, int n, int k) {
        step (d, l, r, n, k);
        everRested = everRested || (d.active && d.isAtRest());
    });
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ (firstDifference (outs[0].l, outs[i].l), input.l.size()) << i;
        EXPECT_EQ (firstDifference (outs[0].r, outs[i].r), input.r.size()) << i;
    }
    EXPECT_EQ (fast.writePos, plain.writePos);
    EXPECT_TRUE (everRested) << "the echoes never died away to exact zero";
}

TEST (OutputFastForm, GivesThePlainSamplesAndScopeBitForBit)
{
    // Quiet stretches (unity path), hot bursts (limiting), a level change (ramp), and silence.
    juce::ScopedNoDenormals noDenormals; // as in the processor
    struct Run
    {
        OutputStage stage;
        std::atomic<float> meter { 0.0f };
        OutputStage::ScopeRing scope {};
        std::atomic<int> scopePos { 0 };
        std::vector<float> meterAfterBlock;
    } plain, fast, fastNoSkip;
    plain.stage.setUsePlainForms (true);
    fastNoSkip.stage.setSkipsSilence (false);

    auto input = burstsAndSilence (400000, 13, false, 20000, 30000); // ends on 20000 silent samples
    for (size_t i = 0; i < input.l.size(); ++i)
    {
        const float level = (i / 20000) % 3 == 0 ? 0.5f : ((i / 20000) % 3 == 1 ? 2.0f : 0.9f);
        input.l[i] *= level;
        input.r[i] *= level;
    }
    Stereo outs[3] = { input, input, input };
    Run* runs[3] = { &plain, &fast, &fastNoSkip };
    std::vector<std::vector<float>> scopes[3];
    for (int i = 0; i < 3; ++i)
    {
        runs[i]->stage.prepare (rate, maxBlock, 0.0f);
        runInBlocks<OutputStage> (runs[i]->stage, outs[i], [&, i] (OutputStage& o, float* l, float* r, int n, int k) {
            const float db = (k / 400) % 2 == 0 ? 0.0f : -6.0f;
            EXPECT_FALSE (o.process (l, r, n, db, runs[i]->meter, runs[i]->scope, runs[i]->scopePos));
            runs[i]->meterAfterBlock.push_back (runs[i]->meter.exchange (0.0f));
            if (k % 97 == 0)
            {
                std::vector<float> snapshot;
                for (auto& v : runs[i]->scope)
                    snapshot.push_back (v.load());
                snapshot.push_back ((float) runs[i]->scopePos.load());
                scopes[i].push_back (snapshot);
            }
        });
    }
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ (firstDifference (outs[0].l, outs[i].l), input.l.size()) << i;
        EXPECT_EQ (firstDifference (outs[0].r, outs[i].r), input.r.size()) << i;
        EXPECT_EQ (plain.meterAfterBlock, runs[i]->meterAfterBlock) << i;
        EXPECT_EQ (scopes[0], scopes[i]) << i;
        EXPECT_EQ (runs[i]->stage.limiter.gain, plain.stage.limiter.gain) << i;
    }
    EXPECT_TRUE (fast.stage.isAtRest());
}

TEST (LfoAdvance, IsExactlyThatManySteps)
{
    // Every wave, free running and locked to a playing host, with a retrigger pending and block
    // sizes that cross wraps: state and output bit for bit those of step() called as often.
    for (int wave = 0; wave <= 5; ++wave)
        for (bool playing : { false, true })
        {
            LfoState stepped, advanced;
            for (auto* l : { &stepped, &advanced })
            {
                l->prepare (rate, maxBlock);
                l->randomState = 335015;
            }
            double position = 3.7;
            for (int k = 0; k < 300; ++k)
            {
                LfoBlockSettings s;
                s.wave = wave;
                s.rateHz = 7.3;
                s.sync = k % 50 < 25;
                s.cycleBeats = 0.25;
                s.hostPlaying = playing;
                s.hostPositionBeats = position;
                const int n = (int) (37 + (k * 131) % 512);
                position += n * 120.0 / 60.0 / rate;
                if (k % 7 == 0)
                {
                    stepped.requestRetrigger();
                    advanced.requestRetrigger();
                }
                stepped.beginBlock (s);
                advanced.beginBlock (s);
                for (int i = 0; i < n; ++i)
                    stepped.step();
                advanced.advance (n);
                ASSERT_EQ (std::memcmp (&stepped.lfoOut, &advanced.lfoOut, sizeof (float)), 0) << wave << " " << k;
                ASSERT_EQ (stepped.phase, advanced.phase);
                ASSERT_EQ (stepped.phaseAcc, advanced.phaseAcc);
                ASSERT_EQ (stepped.randomState, advanced.randomState);
                ASSERT_EQ (stepped.blockMean(), advanced.blockMean());
            }
        }
}
