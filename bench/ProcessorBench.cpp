// The whole instrument as the host runs it: processBlock with voices and the full effects chain,
// reported per output sample and as a multiple of real time at 48 kHz.
#include "plugin/BrelvanixProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;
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

void runProcessor (benchmark::State& state, bool poly, bool effects)
{
    BrelvanixProcessor processor;
    if (effects)
        factoryStyle (processor);
    if (poly)
        setPlain (processor, ParamIDs::voiceMode, 1.0f);
    setPlain (processor, ParamIDs::aSustain, 1.0f);
    processor.prepareToPlay (rate, block);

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
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * block,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}

void BM_ProcessorMonoVoiceNoEffects (benchmark::State& s) { runProcessor (s, false, false); }
void BM_ProcessorMonoVoiceFactoryEffects (benchmark::State& s) { runProcessor (s, false, true); }
void BM_ProcessorPolyEightVoicesFactoryEffects (benchmark::State& s) { runProcessor (s, true, true); }
} // namespace

BENCHMARK (BM_ProcessorMonoVoiceNoEffects);
BENCHMARK (BM_ProcessorMonoVoiceFactoryEffects);
BENCHMARK (BM_ProcessorPolyEightVoicesFactoryEffects);
