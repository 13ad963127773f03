// The whole instrument as the host runs it: processBlock with voices and the full effects chain,
// reported per output sample and as a multiple of real time, fast and plain forms in the same run,
// at 48 and 96 kHz.
#include "plugin/BrelvanixProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int block = 512;

void setPlain (BrelvanixProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The factory bank's typical acid setting: some overdrive, a little tilt and delay.
void factoryStyle (BrelvanixProcessor& p)
{
    setPlain (p, ParamIDs::distMode, 1.0f);
    setPlain (p, ParamIDs::distDrive, 0.55f);
    setPlain (p, ParamIDs::tilt, 1.5f);
    setPlain (p, ParamIDs::delayMix, 0.22f);
}

void perSampleCounters (benchmark::State& state, double sampleRate)
{
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * block,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * block / sampleRate, benchmark::Counter::kIsRate);
}

// plain: the plain forms (the plain run also processes silence in full).
void runProcessor (benchmark::State& state, bool poly, bool effects, bool plain, double sampleRate,
                   OscillatorQuality quality = OscillatorQuality::standard)
{
    BrelvanixProcessor processor;
    processor.setOscillatorQuality (quality);
    processor.setUsePlainForms (plain);
    processor.setSkipsSilence (! plain);
    if (effects)
        factoryStyle (processor);
    if (poly)
        setPlain (processor, ParamIDs::voiceMode, 1.0f);
    setPlain (processor, ParamIDs::aSustain, 1.0f);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes, none;
    const int chord[] = { 36, 43, 48, 51, 55, 60, 63, 67 };
    for (int i = 0; i < (poly ? 8 : 1); ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, chord[i], (juce::uint8) 100), 0);
    processor.processBlock (buffer, notes);

    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    perSampleCounters (state, sampleRate);
}

// An instance on the factory-style setting after a note and all of its tails: the echoes have died
// away to exact zero, the distortion's and the tilt's filters have come to rest. The LFO and the
// smoothers still run, as they must.
void BM_ProcessorIdleAfterTails (benchmark::State& state)
{
    const bool plain = state.range (0) != 0;
    const auto sampleRate = (double) state.range (1);
    BrelvanixProcessor processor;
    processor.setUsePlainForms (plain);
    processor.setSkipsSilence (state.range (2) != 0);
    factoryStyle (processor);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer on, off, none;
    on.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    off.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
    processor.processBlock (buffer, on);
    for (int i = 0; i < 40; ++i)
        processor.processBlock (buffer, none);
    processor.processBlock (buffer, off);
    // Forty seconds: the echoes fade below the smallest float, then the delay line empties.
    for (int i = 0; i < (int) (40.0 * sampleRate / block); ++i)
        processor.processBlock (buffer, none);

    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    perSampleCounters (state, sampleRate);
}

// Arguments: plain forms (0 fast, 1 plain) and the sample rate in Hz.
void runFormAndRate (benchmark::State& s, bool poly, bool effects)
{
    runProcessor (s, poly, effects, s.range (0) != 0, (double) s.range (1));
}
void BM_ProcessorMonoVoiceNoEffects (benchmark::State& s) { runFormAndRate (s, false, false); }
void BM_ProcessorMonoVoiceFactoryEffects (benchmark::State& s) { runFormAndRate (s, false, true); }
void BM_ProcessorPolyEightVoicesFactoryEffects (benchmark::State& s) { runFormAndRate (s, true, true); }

// Both oscillator qualities in the same run, 48 kHz, factory-style effects: arguments High (0 or 1)
// and Poly with eight voices (1) or one Mono voice (0).
void BM_QualityProcessor (benchmark::State& s)
{
    runProcessor (s, s.range (1) != 0, true, false, 48000.0,
                  s.range (0) != 0 ? OscillatorQuality::high : OscillatorQuality::standard);
}

void formsAndRates (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "plain", "rate" });
    for (int r : { 48000, 96000 })
        for (int plain : { 0, 1 })
            b->Args ({ plain, r });
}
} // namespace

BENCHMARK (BM_ProcessorMonoVoiceNoEffects)->Apply (formsAndRates);
BENCHMARK (BM_ProcessorMonoVoiceFactoryEffects)->Apply (formsAndRates);
BENCHMARK (BM_ProcessorPolyEightVoicesFactoryEffects)->Apply (formsAndRates);
BENCHMARK (BM_QualityProcessor)->ArgNames ({ "high", "poly" })->ArgsProduct ({ { 0, 1 }, { 0, 1 } });
// Fast with the silence shortcuts, fast without them, and plain.
BENCHMARK (BM_ProcessorIdleAfterTails)
    ->ArgNames ({ "plain", "rate", "skip" })
    ->Args ({ 0, 48000, 1 })
    ->Args ({ 0, 48000, 0 })
    ->Args ({ 1, 48000, 0 })
    ->Args ({ 0, 96000, 1 })
    ->Args ({ 1, 96000, 0 });
