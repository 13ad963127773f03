// The two oscillator qualities side by side in one run, at 48 kHz: one Mono voice and eight Poly
// voices through the engine as the processor drives it (runs of 256 samples, the cutoff moving
// every sample), and processBlock with the factory-style effects. Arg "high" 0 is Standard, 1 High;
// "sound" 0 is the default saw into LP 24 (a silent sub), 1 a square with a sub square at FM into
// LP 12.
#include "engine/VoiceManager.h"
#include "plugin/BrelvanixProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Both the engine and the processor are prepared at this rate, and the real-time figure divides by
// it, so changing it moves all three together. The cutoff sweep has its own literal 48000 for its
// period.
constexpr double rate = 48000.0;
constexpr int run = 256;

// Call this after the timing loop, when the iteration count is complete. The library divides a
// rate counter by the elapsed time, and the invert flag turns samples per second into seconds per
// sample. For example, 1000 iterations of 256 samples are 256000 samples, or about 5.33 s of
// audio; rendered in 0.1 s, that gives an x_realtime of about 53.
void counters (benchmark::State& state, int samplesPerIteration)
{
    const double samples = (double) state.iterations() * samplesPerIteration;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

void BM_QualityEngine (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto quality = state.range (0) != 0 ? OscillatorQuality::high : OscillatorQuality::standard;
    const bool poly = state.range (2) != 0;
    VoiceManager vm;
    vm.prepare (rate);
    vm.setQuality (quality);
    vm.voiceModeIndex = poly ? VoiceManager::poly : VoiceManager::mono;
    VoiceParams p;
    if (state.range (1) == 1)
    {
        p.squareWave = 1;
        p.subWaveIndex = subSquare;
        p.subGain = 0.6f;
        p.subFmDepth = 0.5f;
        p.filterModeIndex = filterLp12;
    }
    // No note-off is ever sent, so full sustain keeps the held voices at level however many
    // iterations the library chooses.
    p.ampSustain = 1.0f;
    p.filterSustain = 0.3f;
    auto setUpEnvelopes = [&] {
        for (auto& v : vm.voices)
        {
            v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
            v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
        }
    };
    setUpEnvelopes();
    // Poly gets a different note for each voice, three semitones apart from 40 upwards, with
    // alternating velocities; Mono gets note 40 alone.
    for (int n = 0; n < (poly ? VoiceManager::numVoices : 1); ++n)
        vm.noteOn (40 + 3 * n, n % 2 == 0 ? 1.0f : 0.6f);

    float cutoff[run], resonance[run], out[run];
    int position = 0;
    float sum = 0.0f;
    for (auto _ : state)
    {
        // Repeated inside the timed loop, so its cost counts towards each run of 256 samples.
        setUpEnvelopes();
        for (int i = 0; i < run; ++i, ++position)
        {
            // The sweep stays between 8.2 and 9.2. The wrapped position keeps the float argument
            // small: it peaks near 6.24, just short of a full turn, so the sine repeats almost
            // seamlessly every 48000 samples.
            cutoff[i] = 8.7f + 0.5f * std::sin ((float) (position % 48000) * 1.3e-4f);
            resonance[i] = p.filterResonance;
        }
        vm.renderBlock (p, cutoff, resonance, out, run);
        // Summing every output sample gives the optimiser barrier below a value that depends on
        // the whole run.
        for (float y : out)
            sum += y;
        benchmark::DoNotOptimize (sum);
    }
    counters (state, run);
}

void setPlain (BrelvanixProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // The host-facing setter takes a normalised value, so the plain one is converted through the
    // parameter's own range first. The id must name an existing parameter.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_QualityProcessor (benchmark::State& state)
{
    constexpr int block = 512;
    const bool poly = state.range (1) != 0;
    BrelvanixProcessor processor;
    processor.setOscillatorQuality (state.range (0) != 0 ? OscillatorQuality::high : OscillatorQuality::standard);
    setPlain (processor, ParamIDs::distMode, 1.0f);
    setPlain (processor, ParamIDs::distDrive, 0.55f);
    setPlain (processor, ParamIDs::tilt, 1.5f);
    setPlain (processor, ParamIDs::delayMix, 0.22f);
    setPlain (processor, ParamIDs::aSustain, 1.0f);
    if (poly)
        setPlain (processor, ParamIDs::voiceMode, 1.0f);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes, none;
    const int chord[] = { 36, 43, 48, 51, 55, 60, 63, 67 };
    for (int i = 0; i < (poly ? 8 : 1); ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, chord[i], (juce::uint8) 100), 0);
    // The note-ons go in with one untimed block; the timed blocks pass no events and measure held
    // notes only.
    processor.processBlock (buffer, notes);
    for (auto _ : state)
    {
        processor.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    counters (state, block);
}
} // namespace

BENCHMARK (BM_QualityEngine)->ArgNames ({ "high", "sound", "poly" })->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 0, 1 } });
BENCHMARK (BM_QualityProcessor)->ArgNames ({ "high", "poly" })->ArgsProduct ({ { 0, 1 }, { 0, 1 } });
