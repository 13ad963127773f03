// A block with a flood of bound controller messages against the same block with none: what the
// split at every message costs. Mono voice on the factory-style setting at 48 kHz, 512 samples.
#include "plugin/BrelvanixProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int block = 512;

enum Flood
{
    none = 0,        // no controller message
    unbound = 1,     // 512 messages no binding answers
    oneBound = 2,    // 512 messages to the cutoff's controller, one per sample
    everyBound = 3,  // 512 messages spread over 56 controllers, each parameter bound to one
};

void BM_ProcessorBlockWithControllerFlood (benchmark::State& state)
{
    const auto flood = (Flood) state.range (0);
    BrelvanixProcessor processor;
    auto setPlain = [&processor] (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    setPlain (ParamIDs::distMode, 1.0f);
    setPlain (ParamIDs::distDrive, 0.55f);
    setPlain (ParamIDs::tilt, 1.5f);
    setPlain (ParamIDs::delayMix, 0.22f);
    setPlain (ParamIDs::aSustain, 1.0f);

    ControllerMap map;
    if (flood == everyBound)
    {
        for (int p = 0; p < ParamIDs::count; ++p)
        {
            ControllerBinding binding;
            binding.controller = 64 + p; // clear of the wheel, the pedal and the 14-bit pairs
            binding.parameter = p;
            // Keep the voice mode, the filter mode and the output where the sound stays comparable.
            binding.rangeMin = binding.rangeMax = 0.5f;
            map.bind (binding, ParamIDs::count);
        }
    }
    else
    {
        ControllerBinding cutoff;
        cutoff.controller = 74;
        cutoff.parameter = ParamIDs::indexOf (ParamIDs::cutoff);
        map.bind (cutoff, ParamIDs::count);
    }
    processor.getControllers().setMap (map);
    processor.prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer note, midi;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    processor.processBlock (buffer, note);

    if (flood != none)
        for (int i = 0; i < block; ++i)
        {
            const int controller = flood == unbound ? 20 : flood == oneBound ? 74 : 64 + i % ParamIDs::count;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, i % 128), i);
        }

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["per_block"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * block / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_ProcessorBlockWithControllerFlood)->ArgName ("flood")->DenseRange (0, 3);
