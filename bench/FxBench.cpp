// Cost of the LFO and each effect stage per sample at 48 kHz, and of the whole chain as the processor
// runs it on a factory-style setting (Overdrive at drive 0.55, tilt +1.5 dB, delay mix 0.22), in
// 512-sample blocks.
#include "fx/DistortionStage.h"
#include "fx/EffectsChain.h"
#include "engine/LfoState.h"
#include "fx/OutputStage.h"
#include "fx/StereoDelay.h"
#include "fx/TiltEqualiser.h"

#include "../tests/fx/PlainForms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// A 110 Hz saw at the level the voices hand to the effects, refilled into the working block each
// time because every stage works in place.
struct BenchSignal
{
    std::vector<float> sourceL, sourceR, l, r;
    BenchSignal() : sourceL (benchBlock), sourceR (benchBlock), l (benchBlock), r (benchBlock)
    {
        for (int i = 0; i < benchBlock; ++i)
        {
            const double p = std::fmod (110.0 * i / benchRate, 1.0);
            sourceL[(size_t) i] = sourceR[(size_t) i] = (float) (0.4 * (2.0 * p - 1.0));
        }
    }
    void refill()
    {
        std::copy (sourceL.begin(), sourceL.end(), l.begin());
        std::copy (sourceR.begin(), sourceR.end(), r.begin());
    }
};

void perSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * benchBlock);
    state.counters["per_sample"] = benchmark::Counter ((double) benchBlock,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

DistortionSettings factoryDistortion (int mode = DistortionStage::overdrive)
{
    DistortionSettings s;
    s.mode = mode;
    s.drive = 0.55f;
    s.tone = 0.75f;
    s.mix = 1.0f;
    return s;
}

DelaySettings factoryDelay()
{
    DelaySettings s; // "1/8D" synced, ping-pong, feedback 0.35, tone 4 kHz
    s.mix = 0.22f;
    return s;
}

void BM_Lfo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    LfoState lfo;
    lfo.prepare (benchRate, benchBlock);
    lfo.randomState = 335015;
    LfoBlockSettings s;
    s.wave = (int) state.range (0);
    s.sync = false;
    float sink = 0.0f;
    for (auto _ : state)
    {
        lfo.beginBlock (s);
        for (int i = 0; i < benchBlock; ++i)
            sink += lfo.step();
        benchmark::DoNotOptimize (sink);
    }
    perSample (state);
}
BENCHMARK (BM_Lfo)->Arg (LfoState::sine)->Arg (LfoState::triangle)->Arg (LfoState::random);

// Runs a distortion (the stage itself or its plain form) on the factory-style setting. Steady drive:
// the power of ten is taken once per block. Moving drive (an LFO offset that changes every block
// keeps the 30 ms ramp running): it is taken once per oversampled sample.
template <typename Distortion>
void runDistortion (benchmark::State& state, Distortion& d)
{
    BenchSignal sig;
    auto s = factoryDistortion ((int) state.range (0));
    const bool moving = state.range (1) != 0;
    int block = 0;
    for (auto _ : state)
    {
        sig.refill();
        s.driveOffset = moving ? ((block++ & 1) != 0 ? 0.2f : -0.2f) : 0.0f;
        d.process (sig.l.data(), sig.r.data(), benchBlock, s);
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}

void BM_Distortion (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    DistortionStage d;
    d.prepare (benchRate, benchBlock);
    runDistortion (state, d);
}
BENCHMARK (BM_Distortion)
    ->ArgNames ({ "mode", "movingDrive" })
    ->Args ({ DistortionStage::overdrive, 0 })
    ->Args ({ DistortionStage::overdrive, 1 })
    ->Args ({ DistortionStage::tube, 0 })
    ->Args ({ DistortionStage::foldback, 0 })
    ->Args ({ DistortionStage::crush, 0 })
    ->Args ({ DistortionStage::crush, 1 });

// High: the shapes with corners at four times the rate between the steep and the short
// half-band (Hard Clip through its antiderivative).
void BM_DistortionHigh (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    DistortionStage d;
    d.setQuality (OscillatorQuality::high);
    d.prepare (benchRate, benchBlock);
    runDistortion (state, d);
}
BENCHMARK (BM_DistortionHigh)
    ->ArgNames ({ "mode", "movingDrive" })
    ->Args ({ DistortionStage::fuzz, 0 })
    ->Args ({ DistortionStage::fuzz, 1 })
    ->Args ({ DistortionStage::hardClip, 0 })
    ->Args ({ DistortionStage::foldback, 0 })
    ->Args ({ DistortionStage::rectify, 0 });

// The same settings through the plain form: powers of ten per oversampled sample and channel.
void BM_DistortionPlain (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    DistortionStage tables;
    tables.prepare (benchRate, benchBlock);
    PlainDistortion d (tables, benchRate, benchBlock);
    runDistortion (state, d);
}
BENCHMARK (BM_DistortionPlain)
    ->ArgNames ({ "mode", "movingDrive" })
    ->Args ({ DistortionStage::overdrive, 0 })
    ->Args ({ DistortionStage::overdrive, 1 })
    ->Args ({ DistortionStage::crush, 0 });

// Argument: 0 the fast form, 1 the plain form.
void BM_Tilt (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    TiltEqualiser eq;
    eq.setUsePlainForms (state.range (0) != 0);
    eq.prepare (benchRate, benchBlock);
    BenchSignal sig;
    const TiltSettings s { 1.5f, 800.0f };
    for (auto _ : state)
    {
        sig.refill();
        eq.process (sig.l.data(), sig.r.data(), benchBlock, s);
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}
BENCHMARK (BM_Tilt)->ArgName ("plain")->Arg (0)->Arg (1);

void BM_Delay (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    StereoDelay delay;
    delay.setUsePlainForms (state.range (0) != 0);
    delay.prepare (benchRate, benchBlock);
    BenchSignal sig;
    const auto s = factoryDelay();
    for (auto _ : state)
    {
        sig.refill();
        delay.process (sig.l.data(), sig.r.data(), benchBlock, s);
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}
BENCHMARK (BM_Delay)->ArgName ("plain")->Arg (0)->Arg (1);

// The output stage at a rate given in Hz: the look-ahead window grows with it (62 entries at
// 48 kHz, 250 at 192 kHz), which the running minimum makes irrelevant. Fast and plain form; a hot
// signal the limiter works on (2.5 × the saw, above the threshold) or a quiet one (0.6 peak) that
// leaves the limiter at rest.
void BM_Output (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    OutputStage out;
    out.setUsePlainForms (state.range (1) != 0);
    out.prepare ((double) state.range (0), benchBlock, 0.0f);
    std::atomic<float> meter { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };
    BenchSignal sig;
    for (auto _ : state)
    {
        sig.refill();
        for (auto& v : sig.l)
            v *= state.range (2) != 0 ? 2.5f : 1.5f; // hot enough to keep the limiter working, or quiet
        out.process (sig.l.data(), sig.r.data(), benchBlock, 0.0f, meter, scope, scopePos);
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}
BENCHMARK (BM_Output)
    ->ArgNames ({ "rate", "plain", "hot" })
    ->Args ({ 48000, 0, 1 })
    ->Args ({ 48000, 1, 1 })
    ->Args ({ 48000, 0, 0 })
    ->Args ({ 48000, 1, 0 })
    ->Args ({ 192000, 0, 1 });

// High: the limiter also reads the crests between the samples; hot and quiet as above, 48 kHz.
void BM_OutputHigh (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    OutputStage out;
    out.setQuality (OscillatorQuality::high);
    out.prepare (48000.0, benchBlock, 0.0f);
    std::atomic<float> meter { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };
    BenchSignal sig;
    for (auto _ : state)
    {
        sig.refill();
        for (auto& v : sig.l)
            v *= state.range (0) != 0 ? 2.5f : 1.5f;
        out.process (sig.l.data(), sig.r.data(), benchBlock, 0.0f, meter, scope, scopePos);
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}
BENCHMARK (BM_OutputHigh)->ArgName ("hot")->Arg (1)->Arg (0);

// The limiter alone, with the running window minimum and with the plain full scan of the window;
// both give the same samples (see the output stage's tests).
template <typename Limiter>
void runLimiter (benchmark::State& state, Limiter& lim)
{
    BenchSignal sig;
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < benchBlock; ++i)
        {
            float a, b;
            lim.process (2.5f * sig.sourceL[(size_t) i], sig.sourceR[(size_t) i], a, b);
            sink += a + b;
        }
        benchmark::DoNotOptimize (sink);
    }
    perSample (state);
}

void BM_Limiter (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    PeakLimiter lim;
    lim.prepare ((double) state.range (0));
    runLimiter (state, lim);
}
BENCHMARK (BM_Limiter)->Arg (48000)->Arg (192000);

void BM_LimiterPlainScan (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    PlainLimiter lim ((double) state.range (0));
    runLimiter (state, lim);
}
BENCHMARK (BM_LimiterPlainScan)->Arg (48000)->Arg (192000);

// The chain as the processor runs it on the voices' mono sum (the distortion and the tilt work on
// one channel and copy), with the factory-style settings, fast and plain forms, at 48 and 96 kHz.
void BM_EffectsChain (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as in the processor
    const bool plain = state.range (0) != 0;
    EffectsChain chain;
    chain.setUsePlainForms (plain);
    chain.prepare ((double) state.range (1), benchBlock, 0.0f);
    EffectsSettings settings;
    settings.distortion = factoryDistortion();
    settings.tilt = { 1.5f, 800.0f };
    settings.delay = factoryDelay();
    std::atomic<float> meter { 0.0f };
    OutputStage::ScopeRing scope {};
    std::atomic<int> scopePos { 0 };
    BenchSignal sig;
    for (auto _ : state)
    {
        sig.refill();
        if (chain.process (sig.l.data(), sig.r.data(), benchBlock, settings, meter, scope, scopePos))
            state.SkipWithError ("non-finite sample");
        benchmark::DoNotOptimize (sig.l.data());
    }
    perSample (state);
}
BENCHMARK (BM_EffectsChain)
    ->ArgNames ({ "plain", "rate" })
    ->Args ({ 0, 48000 })
    ->Args ({ 1, 48000 })
    ->Args ({ 0, 96000 })
    ->Args ({ 1, 96000 });
} // namespace
