#pragma once

// What a listener hears of a held note at the instrument's output, rendered through the render
// tool's own job and block loop (renderToMemory): one MIDI note, the tool's parameter overrides,
// and a Kaiser-windowed FFT of whole seconds of the left channel in which every component that is
// not a harmonic of the note (nor DC) counts as alias.

#include "RenderJob.h"
#include "plugin/BrelvanixProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace output_alias
{
struct Figures
{
    double aliasDb = 0.0;   // alias energy against the total
    double loudestDb = 0.0; // loudest alias bin against the fundamental's peak
    double loudestHz = 0.0; // where it is
    std::vector<double> harmonicsDb; // each harmonic below 5 kHz, absolute
    double dcDb = -400.0;   // mean over whole periods, dBFS
    double peakDb = -400.0; // the stretch's largest sample, dBFS
};

inline double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

inline int fftOrderFor (double rate) { return rate > 50000.0 ? 16 : 15; }

// signal[from, from + 2^order) analysed for the harmonics of f0.
inline Figures analyse (const float* signal, double f0, double rate)
{
    const int order = fftOrderFor (rate);
    const int size = 1 << order;
    std::vector<float> data (static_cast<size_t> (2 * size), 0.0f);
    std::copy (signal, signal + size, data.begin());
    float peak = 0.0f;
    for (int i = 0; i < size; ++i)
        peak = std::max (peak, std::abs (signal[i]));
    juce::dsp::WindowingFunction<float> window (static_cast<size_t> (size), juce::dsp::WindowingFunction<float>::kaiser,
                                                false, 20.0f);
    window.multiplyWithWindowingTable (data.data(), static_cast<size_t> (size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);

    // A harmonic owns the bins of the window's main lobe around it (about 6.5 bins either side);
    // so does DC.
    const double bin = rate / size;
    const int lobe = 7;
    std::vector<int> owner (static_cast<size_t> (size / 2 + 1), 0);
    for (int k = 1; k * f0 < rate / 2; ++k)
    {
        const int centre = static_cast<int> (std::lround (k * f0 / bin));
        for (int b = std::max (0, centre - lobe); b <= std::min (size / 2, centre + lobe); ++b)
            owner[static_cast<size_t> (b)] = k;
    }
    for (int b = 0; b <= lobe; ++b)
        owner[static_cast<size_t> (b)] = -1;

    Figures f;
    double total = 0.0, alias = 0.0, loudest = 0.0, fundamental = 0.0;
    std::vector<double> harmonics (static_cast<size_t> (std::ceil (5000.0 / f0)) + 1, 0.0);
    for (int b = 0; b <= size / 2; ++b)
    {
        const double power = static_cast<double> (data[static_cast<size_t> (b)]) * data[static_cast<size_t> (b)];
        total += power;
        const int k = owner[static_cast<size_t> (b)];
        if (k == 0)
        {
            alias += power;
            if (power > loudest)
            {
                loudest = power;
                f.loudestHz = b * bin;
            }
        }
        if (k == 1)
            fundamental = std::max (fundamental, power);
        if (k > 0 && k * f0 < 5000.0)
            harmonics[static_cast<size_t> (k)] += power;
    }
    f.aliasDb = 10.0 * std::log10 (std::max (alias, 1e-30) / total);
    f.loudestDb = 10.0 * std::log10 (std::max (loudest, 1e-30) / std::max (fundamental, 1e-30));
    for (int k = 1; k * f0 < 5000.0; ++k)
        f.harmonicsDb.push_back (10.0 * std::log10 (std::max (harmonics[static_cast<size_t> (k)], 1e-30)));

    // DC over the whole periods that fit in the stretch.
    const int periods = std::max (1, static_cast<int> (std::floor (size * f0 / rate)));
    const int span = std::min (size, static_cast<int> (std::lround (periods * rate / f0)));
    double mean = 0.0;
    for (int i = 0; i < span; ++i)
        mean += signal[i];
    mean /= span;
    f.peakDb = 20.0 * std::log10 (std::max (static_cast<double> (peak), 1e-20));
    f.dcDb = 20.0 * std::log10 (std::max (std::abs (mean), 1e-20));
    return f;
}

// A MIDI file holding one note from 0 to seconds.
inline juce::File writeHeldNote (const juce::File& folder, int note, double seconds)
{
    juce::MidiMessageSequence track;
    const int ticksPerQuarter = 960; // at the default 120 bpm a quarter is 0.5 s
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), seconds / 0.5 * ticksPerQuarter);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    auto f = folder.getChildFile ("held-" + juce::String (note) + ".mid");
    f.deleteFile();
    juce::FileOutputStream out (f);
    file.writeTo (out);
    return f;
}

// The job's note rendered through the render tool's code path; the analysis starts startSeconds
// after note-on. periodRatio: the sound repeats at this ratio of the note's frequency (0.5 when
// the sub an octave down modulates the main oscillator's frequency, 0.25 two octaves down).
inline Figures measure (RenderJob job, const juce::File& folder, int note, double startSeconds = 0.5,
                        double periodRatio = 1.0)
{
    const int size = 1 << fftOrderFor (job.sampleRate);
    const double held = startSeconds + size / job.sampleRate + 0.1;
    job.midiFile = writeHeldNote (folder, note, held);
    job.lengthSeconds = held;
    job.quiet = true;
    // The note sounds where the sound's octave, tune and fine put it.
    double offset = 0.0;
    const auto rendered = renderToMemory (job, [&] (const BrelvanixProcessor& processor, juce::int64 first, int) {
        if (first != 0)
            return;
        auto value = [&] (const char* id) { return static_cast<double> (processor.apvts.getRawParameterValue (id)->load()); };
        offset = 12.0 * (value ("octave") - 2.0) + value ("tune") + value ("fine") / 100.0;
    });
    const auto from = static_cast<int> (std::lround (startSeconds * job.sampleRate));
    if (! rendered.result.ok || rendered.audio.getNumSamples() < from + size)
        return { 0.0, 0.0, 0.0, {}, 0.0 };
    return analyse (rendered.audio.getReadPointer (0) + from,
                    periodRatio * noteHz (note) * std::pow (2.0, offset / 12.0), job.sampleRate);
}

// The filter wide open (the low-passes at the top, the high-pass at the bottom, the band-pass
// wide at 1 kHz) and everything that colours the note off: the oscillator as it reaches the output.
inline RenderJob openFilterJob (double rate, bool square, OscillatorQuality quality, int filterMode = 0)
{
    RenderJob job;
    job.sampleRate = rate;
    job.quality = quality;
    job.overrides.set ("wave", square ? "Square" : "Saw");
    job.overrides.set ("filterMode", juce::String (filterMode));
    job.overrides.set ("cutoff", filterMode == 4 ? "20" : filterMode == 3 ? "1000" : "20000");
    job.overrides.set ("resonance", "0");
    job.overrides.set ("envAmount", "0");
    job.overrides.set ("accent", "0");
    job.overrides.set ("keyTrack", "0");
    job.overrides.set ("distMode", "Off");
    job.overrides.set ("delayMix", "0");
    job.overrides.set ("tilt", "0");
    // The high-pass at the bottom turns a low saw into peaks that reach the output's limiter;
    // 12 dB less keeps the output stage out of what the filter is measured for.
    if (filterMode == 4)
        job.overrides.set ("output", "-12");
    return job;
}
} // namespace output_alias
