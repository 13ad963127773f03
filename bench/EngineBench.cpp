// Voice engine timings at 48 kHz: one sounding voice per sample, Mono rendering the way the
// processor drives it (per-block envelope set-up, per-sample cutoff and resonance, note events),
// and Poly with all eight voices sounding. Reported as seconds per sample and as a multiple of
// real time (seconds of audio rendered per second of CPU on one core).

#include "engine/VoiceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
 #include <pmmintrin.h>
 #include <xmmintrin.h>
#endif

namespace
{
// The processor renders with denormals flushed to zero; so do the timings.
void flushDenormals()
{
#if defined(__SSE__) || defined(_M_X64)
    _mm_setcsr (_mm_getcsr() | 0x8040u); // flush-to-zero and denormals-are-zero
#endif
}

constexpr double benchRate = 48000.0;
constexpr int blockSize = 256;

void setCounters (benchmark::State& state, int64_t samples, double rate = benchRate)
{
    state.SetItemsProcessed (samples);
    const auto perSample = static_cast<benchmark::Counter::Flags> (benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["s_per_sample"] = benchmark::Counter (static_cast<double> (samples), perSample);
    state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (samples) / rate,
                                                       benchmark::Counter::kIsRate);
}

// Sound settings: 0 the default saw into LP 24; 1 square with a sine sub at full FM into LP 12.
VoiceParams paramsFor (int64_t flavour)
{
    VoiceParams p;
    if (flavour == 1)
    {
        p.squareWave = 1;
        p.subWaveIndex = subSine;
        p.subGain = 0.6f;
        p.subFmDepth = 1.0f;
        p.subFmEnvAmount = 0.5f;
        p.filterModeIndex = filterLp12;
    }
    p.ampSustain = 1.0f;
    p.filterSustain = 0.3f;
    return p;
}

void setUpEnvelopes (VoiceManager& vm, const VoiceParams& p)
{
    for (auto& v : vm.voices)
    {
        v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
        v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
    }
}

// One held note on one voice. Arg 0 picks the sound; arg 1 = 1 sweeps the cutoff every sample
// (as a ramping smoother or the LFO does), 0 leaves it still once the filter envelope has settled,
// where the voice reuses its cutoff coefficient.
void BM_MonoVoiceSample (benchmark::State& state)
{
    flushDenormals();
    VoiceManager vm;
    vm.prepare (benchRate);
    VoiceParams p = paramsFor (state.range (0));
    const bool sweep = state.range (1) != 0;
    setUpEnvelopes (vm, p);
    vm.noteOn (45, 100.0f / 127.0f);
    Voice& voice = vm.voices[0];

    int position = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            if (sweep)
                p.cutoffLog2 = 8.7f + 0.5f * std::sin (static_cast<float> (position % 48000) * 1.3e-4f);
            sum += voice.render (p);
        }
        benchmark::DoNotOptimize (sum);
    }
    setCounters (state, state.iterations() * blockSize);
}

// The processor's Mono loop: envelope set-up for all voices once per block, cutoff and resonance
// moving every sample, a sixteenth-note line at 120 bpm alternating slides, retriggers and accents.
void BM_MonoRendering (benchmark::State& state)
{
    flushDenormals();
    VoiceManager vm;
    vm.prepare (benchRate);
    VoiceParams p = paramsFor (state.range (0));
    const int notes[] = { 33, 45, 36, 48, 33, 40, 43, 45 };
    const int stepSamples = 6000;
    int position = 0, step = 0;

    float sum = 0.0f;
    for (auto _ : state)
    {
        setUpEnvelopes (vm, p);
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            if (position % stepSamples == 0)
            {
                const int note = notes[step % 8];
                if (step % 3 != 0)
                    vm.noteOff (notes[(step + 7) % 8]);
                vm.noteOn (note, step % 4 == 0 ? 1.0f : 0.6f);
                ++step;
            }
            p.cutoffLog2 = 8.7f + 0.5f * std::sin (static_cast<float> (position % 48000) * 1.3e-4f);
            p.filterResonance = 0.7f;
            sum += vm.voices[0].render (p);
        }
        benchmark::DoNotOptimize (sum);
    }
    setCounters (state, state.iterations() * blockSize);
}

// All eight voices sounding; arg 1 = 0 sums the voices' render() one after the other as a plain
// loop, 1 uses the engine's own render, which runs the voices side by side.
void BM_PolyEightVoices (benchmark::State& state)
{
    flushDenormals();
    VoiceManager vm;
    vm.prepare (benchRate);
    vm.voiceModeIndex = VoiceManager::poly;
    VoiceParams p = paramsFor (state.range (0));
    const bool sideBySide = state.range (1) != 0;
    setUpEnvelopes (vm, p);
    for (int n = 0; n < VoiceManager::numVoices; ++n)
        vm.noteOn (40 + 3 * n, n % 2 == 0 ? 1.0f : 0.6f);

    int position = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        setUpEnvelopes (vm, p);
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            p.cutoffLog2 = 8.7f + 0.5f * std::sin (static_cast<float> (position % 48000) * 1.3e-4f);
            if (sideBySide)
            {
                sum += vm.render (p);
            }
            else
            {
                float mix = 0.0f;
                for (auto& v : vm.voices)
                    mix += v.render (p);
                sum += mix;
            }
        }
        benchmark::DoNotOptimize (sum);
    }
    setCounters (state, state.iterations() * blockSize);
}
} // namespace

BENCHMARK (BM_MonoVoiceSample)->Args ({ 0, 1 })->Args ({ 1, 1 })->Args ({ 0, 0 })->Args ({ 1, 0 });
BENCHMARK (BM_MonoRendering)->Arg (0)->Arg (1);
BENCHMARK (BM_PolyEightVoices)->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 });

namespace
{
// Blocks of the engine's output with the cutoff sweeping every sample (the processor's smoother
// and LFO), rendered through renderBlock as the processor does between note events.
void renderBlocks (benchmark::State& state, VoiceManager& vm, VoiceParams& p, bool envelopesPerBlock, double rate)
{
    float cutoff[blockSize], resonance[blockSize], out[blockSize];
    int position = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        if (envelopesPerBlock)
            setUpEnvelopes (vm, p);
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            cutoff[i] = 8.7f + 0.5f * std::sin (static_cast<float> (position % 48000) * 1.3e-4f);
            resonance[i] = p.filterResonance;
        }
        vm.renderBlock (p, cutoff, resonance, out, blockSize);
        for (float y : out)
            sum += y;
        benchmark::DoNotOptimize (sum);
    }
    setCounters (state, state.iterations() * blockSize, rate);
}

// The engine as the processor drives it, in its fast form (arg "fast" 1) and its plain form (0)
// in the same run: one Mono voice with the cutoff sweeping every sample, and Poly with 1, 2, 4 or
// 8 voices sounding, at 48 or 96 kHz.
void BM_EngineMonoSweep (benchmark::State& state)
{
    flushDenormals();
    const double rate = static_cast<double> (state.range (2));
    VoiceManager vm;
    vm.prepare (rate);
    vm.setUsePlainForms (state.range (1) == 0);
    VoiceParams p = paramsFor (state.range (0));
    setUpEnvelopes (vm, p);
    vm.noteOn (45, 100.0f / 127.0f);

    renderBlocks (state, vm, p, false, rate);
}

void BM_EnginePolyVoices (benchmark::State& state)
{
    flushDenormals();
    const double rate = static_cast<double> (state.range (3));
    VoiceManager vm;
    vm.prepare (rate);
    vm.voiceModeIndex = VoiceManager::poly;
    vm.setUsePlainForms (state.range (2) == 0);
    VoiceParams p = paramsFor (state.range (0));
    setUpEnvelopes (vm, p);
    for (int n = 0; n < state.range (1); ++n)
        vm.noteOn (40 + 3 * n, n % 2 == 0 ? 1.0f : 0.6f);

    renderBlocks (state, vm, p, true, rate);
}
} // namespace

BENCHMARK (BM_EngineMonoSweep)
    ->ArgNames ({ "sound", "fast", "rate" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 48000, 96000 } });
BENCHMARK (BM_EnginePolyVoices)
    ->ArgNames ({ "sound", "voices", "fast", "rate" })
    ->ArgsProduct ({ { 0, 1 }, { 1, 2, 4, 8 }, { 0, 1 }, { 48000, 96000 } });

namespace
{
// The same with the baseline kernels (SSE2 on x86-64), as a CPU without AVX2 and FMA runs them:
// arg 0 = Mono, one voice; 1 = Poly, eight voices.
void BM_EngineBaselineKernels (benchmark::State& state)
{
    flushDenormals();
    VoiceManager vm;
    vm.prepare (benchRate);
    vm.setKernels (VoiceKernels::baseline());
    VoiceParams p = paramsFor (0);
    const bool poly = state.range (0) != 0;
    vm.voiceModeIndex = poly ? VoiceManager::poly : VoiceManager::mono;
    setUpEnvelopes (vm, p);
    if (poly)
        for (int n = 0; n < VoiceManager::numVoices; ++n)
            vm.noteOn (40 + 3 * n, n % 2 == 0 ? 1.0f : 0.6f);
    else
        vm.noteOn (45, 100.0f / 127.0f);
    renderBlocks (state, vm, p, poly, benchRate);
}
} // namespace

BENCHMARK (BM_EngineBaselineKernels)->ArgName ("poly")->Arg (0)->Arg (1);

namespace
{
// Both oscillator qualities in the same run, 48 kHz, cutoff sweeping every sample: arguments High
// (0 or 1), the sound (0 the default saw into LP 24, the sub silent; 1 a square with a sub square
// at FM into LP 12) and Poly with eight voices (1) or one Mono voice (0).
void BM_QualityEngine (benchmark::State& state)
{
    flushDenormals();
    const bool poly = state.range (2) != 0;
    VoiceManager vm;
    vm.prepare (benchRate);
    vm.setQuality (state.range (0) != 0 ? OscillatorQuality::high : OscillatorQuality::standard);
    vm.voiceModeIndex = poly ? VoiceManager::poly : VoiceManager::mono;
    VoiceParams p = paramsFor (0);
    if (state.range (1) == 1)
    {
        p.squareWave = 1;
        p.subWaveIndex = subSquare;
        p.subGain = 0.6f;
        p.subFmDepth = 0.5f;
        p.filterModeIndex = filterLp12;
    }
    setUpEnvelopes (vm, p);
    for (int n = 0; n < (poly ? VoiceManager::numVoices : 1); ++n)
        vm.noteOn (40 + 3 * n, n % 2 == 0 ? 1.0f : 0.6f);
    renderBlocks (state, vm, p, true, benchRate);
}
} // namespace

BENCHMARK (BM_QualityEngine)->ArgNames ({ "high", "sound", "poly" })->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 0, 1 } });
