// The whole instrument's fast forms against its plain forms: the default patch and every factory
// preset play the demo pattern at 44.1, 48 and 96 kHz through two processors, one switched to the
// plain forms. The fast one may round differently, but the difference must stay at least 100 dB
// below full scale (RMS) with no sample off by more than 1e-4. Where a self-oscillating filter
// turns a rounding difference into a drift of its own tone's phase, the level (within 0.01 dB) and
// the pitch (within 0.1 cent) must agree instead, window by window. Exact silence stays exact.
#include "DemoPattern.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/FactoryPresets.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double tempo = 120.0;

void applyPatch (BrelvanixProcessor& processor, int presetIndex)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    if (presetIndex < 0)
        return;
    for (const auto& v : getFactoryPresets()[(size_t) presetIndex].values)
    {
        auto* p = processor.apvts.getParameter (v.paramID);
        p->setValueNotifyingHost (p->convertTo0to1 (v.value));
    }
}

struct Render
{
    std::vector<float> l, r;
};

Render renderDemo (int presetIndex, double rate, bool plain)
{
    BrelvanixProcessor processor;
    processor.setUsePlainForms (plain);
    applyPatch (processor, presetIndex);
    processor.prepareToPlay (rate, blockSize);

    const auto pattern = makeDemoPattern (tempo);
    const double seconds = pattern.getEndTime() + 2.0;
    const auto total = (int) std::ceil (seconds * rate);

    Render out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    int nextEvent = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (; nextEvent < pattern.getNumEvents(); ++nextEvent)
        {
            const auto& message = pattern.getEventPointer (nextEvent)->message;
            const auto position = (int) std::llround (message.getTimeStamp() * rate);
            if (position >= start + n)
                break;
            midi.addEvent (message, std::max (0, position - start));
        }
        processor.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.l.begin() + start);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, out.r.begin() + start);
    }
    return out;
}

struct SampleDifference
{
    double rmsDb = -400.0;
    double maxAbs = 0.0;
    size_t zerosBroken = 0;   // samples of the plain form's silence that are not exact zeros in the fast one
};

SampleDifference compareSamples (const Render& fast, const Render& plain)
{
    SampleDifference d;
    double sum = 0.0;
    for (size_t i = 0; i < fast.l.size(); ++i)
        for (const auto& [a, b] : { std::pair { fast.l[i], plain.l[i] }, std::pair { fast.r[i], plain.r[i] } })
        {
            const double e = (double) a - (double) b;
            sum += e * e;
            d.maxAbs = std::max (d.maxAbs, std::abs (e));
        }

    // Silence: runs of at least 64 exact zeros on both channels of the plain form (a waveform can
    // also pass through an exact zero now and then; that is no silence).
    constexpr size_t minRun = 64;
    size_t runStart = 0;
    for (size_t i = 0; i <= plain.l.size(); ++i)
    {
        if (i < plain.l.size() && plain.l[i] == 0.0f && plain.r[i] == 0.0f)
            continue;
        if (i - runStart >= minRun)
            for (size_t k = runStart; k < i; ++k)
                if (fast.l[k] != 0.0f || fast.r[k] != 0.0f)
                    ++d.zerosBroken;
        runStart = i + 1;
    }
    const double rms = std::sqrt (sum / (2.0 * (double) fast.l.size()));
    d.rmsDb = rms > 0.0 ? 20.0 * std::log10 (rms) : -400.0;
    return d;
}

// Strongest spectral peak of a Hann-windowed stretch, refined between bins (parabola on the log
// magnitudes), in Hz.
double peakFrequency (const float* x, int order, double rate)
{
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * n), 0.0f);
    for (int i = 0; i < n; ++i)
        data[(size_t) i] = x[i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data());
    int best = 1;
    for (int k = 2; k < n / 2 - 1; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;
    const double a = std::log (std::max (1e-20f, data[(size_t) best - 1]));
    const double b = std::log (std::max (1e-20f, data[(size_t) best]));
    const double c = std::log (std::max (1e-20f, data[(size_t) best + 1]));
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return ((double) best + offset) * rate / n;
}

struct ToneDifference
{
    double worstLevelDb = 0.0;
    double worstPitchCents = 0.0;
};

// Window by window (about 0.17 s), wherever the plain form is louder than −60 dBFS.
ToneDifference compareTone (const Render& fast, const Render& plain, double rate)
{
    const int order = rate > 60000.0 ? 14 : 13;
    const int n = 1 << order;
    ToneDifference d;
    for (size_t start = 0; start + (size_t) n <= fast.l.size(); start += (size_t) n)
    {
        double sumA = 0.0, sumB = 0.0;
        for (size_t i = start; i < start + (size_t) n; ++i)
        {
            sumA += (double) fast.l[i] * fast.l[i];
            sumB += (double) plain.l[i] * plain.l[i];
        }
        if (sumB / n < 1e-6)
            continue;
        d.worstLevelDb = std::max (d.worstLevelDb, std::abs (10.0 * std::log10 (sumA / sumB)));
        const double fa = peakFrequency (fast.l.data() + start, order, rate);
        const double fb = peakFrequency (plain.l.data() + start, order, rate);
        d.worstPitchCents = std::max (d.worstPitchCents, std::abs (1200.0 * std::log2 (fa / fb)));
    }
    return d;
}

bool amplifiesRounding (int presetIndex)
{
    if (presetIndex < 0)
        return false;
    for (const auto& v : getFactoryPresets()[(size_t) presetIndex].values)
        if ((v.paramID == "distMode" && (int) v.value == 7) || (v.paramID == "resonance" && v.value >= 0.9f))
            return true;
    return false;
}

struct FastFormAccuracy : ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FastFormAccuracy, StaysWithinTheStatedBoundAtThreeRates)
{
    const int preset = GetParam();
    const juce::String name = preset < 0 ? juce::String ("(default patch)") : getFactoryPresets()[(size_t) preset].name;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto fast = renderDemo (preset, rate, false);
        const auto plain = renderDemo (preset, rate, true);
        ASSERT_EQ (fast.l.size(), plain.l.size());

        const auto samples = compareSamples (fast, plain);
        std::cout << "accuracy " << name << " @ " << rate << " Hz: difference " << samples.rmsDb
                  << " dBFS RMS, largest sample " << samples.maxAbs;

        // Exact zeros stay exact (silence before the first note, between notes, after the tails).
        EXPECT_EQ (samples.zerosBroken, 0u) << name << " at " << rate;

        if (samples.rmsDb <= -100.0 && samples.maxAbs <= 1e-4)
        {
            std::cout << "\n";
            continue;
        }
        // Only a sound that turns the least rounding into a whole step may be judged by its tone:
        // the crusher's quantiser (a value near a step edge lands on the other step) or a
        // resonance high enough for the filter to whistle on its own.
        ASSERT_TRUE (amplifiesRounding (preset)) << name << " at " << rate << " misses the bound";
        const auto tone = compareTone (fast, plain, rate);
        std::cout << "; level " << tone.worstLevelDb << " dB, pitch " << tone.worstPitchCents << " cent\n";
        EXPECT_LE (tone.worstLevelDb, 0.01) << name << " at " << rate;
        EXPECT_LE (tone.worstPitchCents, 0.1) << name << " at " << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (DefaultAndFactoryPresets, FastFormAccuracy, ::testing::Range (-1, 25),
                          [] (const ::testing::TestParamInfo<int>& param) {
                              return param.param < 0 ? std::string ("DefaultPatch") : "Preset" + std::to_string (param.param);
                          });

TEST (FastFormAccuracy, CoversEveryFactoryPreset)
{
    EXPECT_EQ (getFactoryPresets().size(), 25u);
}

TEST (FastFormAccuracy, ToneComparisonSeesPitchAndLevelButNotPhase)
{
    // The fallback for self-oscillating filters: a drifting phase passes, a detune of 0.4 cent or a
    // level change of 0.02 dB does not.
    constexpr double rate = 48000.0;
    auto tone = [] (double hz, double gain, double phase, double phaseDrift) {
        Render r { std::vector<float> (96000), std::vector<float> (96000) };
        for (size_t i = 0; i < r.l.size(); ++i)
        {
            const double t = (double) i / rate;
            r.l[i] = r.r[i] = (float) (gain * 0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * t + phase + phaseDrift * t * t));
        }
        return r;
    };
    const auto reference = tone (440.0, 1.0, 0.0, 0.0);
    const auto drifted = compareTone (tone (440.0, 1.0, 2.0, 0.005), reference, rate);
    EXPECT_LE (drifted.worstPitchCents, 0.1);
    EXPECT_LE (drifted.worstLevelDb, 0.01);
    EXPECT_GT (compareTone (tone (440.0 * std::exp2 (0.4 / 1200.0), 1.0, 0.0, 0.0), reference, rate).worstPitchCents, 0.1);
    EXPECT_GT (compareTone (tone (440.0, std::pow (10.0, 0.02 / 20.0), 0.0, 0.0), reference, rate).worstLevelDb, 0.01);
}
