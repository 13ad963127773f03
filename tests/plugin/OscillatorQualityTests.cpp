// The two oscillator qualities measured as a listener would: saw and square held at notes across
// the keyboard, analysed with a Kaiser-windowed FFT of 32768 points (65536 at 96 kHz), every
// component that is not a harmonic of the note counted as alias. High must leave the alias energy
// at least 90 dB under the total and every alias at least 95 dB under the fundamental; below 5 kHz
// its harmonics and its level must be Standard's within 0.1 dB.
#include "engine/BandLimitedOscillators.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

namespace
{
struct Spectrum
{
    double aliasDb = 0.0;    // alias energy against the total
    double loudestDb = 0.0;  // loudest alias bin against the fundamental's peak
    std::vector<double> harmonicsDb; // energy of each harmonic below 5 kHz
    double levelDb = 0.0;    // RMS of the analysed stretch
};

int fftOrderFor (double rate) { return rate > 50000.0 ? 16 : 15; }

Spectrum analyse (const std::vector<float>& signal, double f0, double rate)
{
    const int order = fftOrderFor (rate);
    const int size = 1 << order;
    std::vector<float> data (static_cast<size_t> (2 * size), 0.0f);
    const size_t from = signal.size() - static_cast<size_t> (size);
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += static_cast<double> (signal[from + static_cast<size_t> (i)]) * signal[from + static_cast<size_t> (i)];
    std::copy (signal.begin() + static_cast<long> (from), signal.end(), data.begin());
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
            loudest = std::max (loudest, power);
        }
        if (k == 1)
            fundamental = std::max (fundamental, power);
        if (k > 0 && k * f0 < 5000.0)
            harmonics[static_cast<size_t> (k)] += power;
    }
    Spectrum s;
    s.aliasDb = 10.0 * std::log10 (std::max (alias, 1e-30) / total);
    s.loudestDb = 10.0 * std::log10 (std::max (loudest, 1e-30) / fundamental);
    for (int k = 1; k * f0 < 5000.0; ++k)
        s.harmonicsDb.push_back (10.0 * std::log10 (std::max (harmonics[static_cast<size_t> (k)], 1e-30)));
    s.levelDb = 10.0 * std::log10 (sum / size);
    return s;
}

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// A held note of each quality, long enough for the analysis after its start.
std::vector<float> render (bool high, bool square, int note, double rate)
{
    const double increment = static_cast<double> (static_cast<float> (noteHz (note))) / rate;
    const size_t length = static_cast<size_t> (1 << fftOrderFor (rate)) + 4096;
    std::vector<float> out (length);
    MainOscillator osc;
    BandLimitedOscillators clean;
    for (auto& y : out)
        y = high ? clean.main (osc, increment, square) : osc.process (increment, square);
    return out;
}

struct Case
{
    double rate;
    int note;
    bool square;
};

// Named in words: GoogleTest would print the bytes of the struct, padding included, and the
// padding's garbage would then change the test's name from one listing to the next.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << (c.square ? "square" : "saw") << " note " << c.note << " at " << (int) c.rate << " Hz";
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool square : { false, true })
            for (int note : { 24, 36, 48, 60, 72, 84, 96 })
                all.push_back ({ rate, note, square });
    return all;
}

class OscillatorQuality : public ::testing::TestWithParam<Case>
{
};

TEST_P (OscillatorQuality, HighLeavesNoAudibleAliasAndKeepsStandardsHarmonics)
{
    const Case c = GetParam();
    const double f0 = static_cast<double> (static_cast<float> (noteHz (c.note)));
    const Spectrum standard = analyse (render (false, c.square, c.note, c.rate), f0, c.rate);
    const Spectrum high = analyse (render (true, c.square, c.note, c.rate), f0, c.rate);
    std::printf ("[ alias    ] %5.0f Hz %-6s note %2d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB\n", c.rate,
                 c.square ? "square" : "saw", c.note, standard.aliasDb, standard.loudestDb, high.aliasDb,
                 high.loudestDb);

    EXPECT_LE (high.aliasDb, -90.0);
    EXPECT_LE (high.loudestDb, -95.0);
    // The measurement sees Standard's aliases (this is what High removes).
    EXPECT_GT (standard.aliasDb, high.aliasDb + 20.0);
    EXPECT_NEAR (high.levelDb, standard.levelDb, 0.1);

    // Harmonics below 5 kHz; the square's even ones are absent in both (compare those within a
    // band of each other's absence).
    ASSERT_EQ (high.harmonicsDb.size(), standard.harmonicsDb.size());
    ASSERT_FALSE (high.harmonicsDb.empty());
    const double reference = standard.harmonicsDb[0];
    for (size_t k = 0; k < high.harmonicsDb.size(); ++k)
    {
        if (standard.harmonicsDb[k] < reference - 60.0)
        {
            EXPECT_LT (high.harmonicsDb[k], reference - 60.0) << "harmonic " << k + 1;
            continue;
        }
        EXPECT_NEAR (high.harmonicsDb[k], standard.harmonicsDb[k], 0.1) << "harmonic " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P (NotesAndRates, OscillatorQuality, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& tested) {
                              return std::string (tested.param.square ? "Square" : "Saw") + "Note"
                                     + std::to_string (tested.param.note) + "At"
                                     + std::to_string (static_cast<int> (tested.param.rate));
                          });

// A glide and a bend sweep the pitch while the saw plays: the aliases of a moving note are what a
// listener hears most, as whistles against the pitch. Measured on the held note after a slide up
// to it and with fast FM from a sub sine, High's figures stay where the held note's are.
TEST (OscillatorQualityMoving, SubFmAndSweepsStayClean)
{
    const double rate = 44100.0;
    const int size = 1 << 15;
    for (bool square : { false, true })
    {
        const double f0 = noteHz (84);
        std::vector<float> out (static_cast<size_t> (size) + 8192);
        MainOscillator osc;
        SubOscillator sub;
        BandLimitedOscillators clean;
        VoiceParams p;
        p.squareWave = square ? 1 : 0;
        p.subWaveIndex = subSquare;
        p.subGain = 0.0f;
        p.subFmDepth = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // A slide up an octave into the analysed stretch, then the held note.
            const double glide = i < 4096 ? std::exp2 (-1.0 + static_cast<double> (i) / 4096.0) : 1.0;
            out[i] = clean.mix (osc, sub, f0 * glide / rate, 0.0f, p);
        }
        const Spectrum s = analyse (out, f0, rate);
        EXPECT_LE (s.aliasDb, -90.0);
        EXPECT_LE (s.loudestDb, -95.0);
    }

    // FM: the sub square one octave down modulates the main saw; every component of the result
    // sits on the sub's harmonic grid (f0 / 2), so anything off it is alias. Standard shows them.
    for (int32_t shape : { subSquare, subSaw, subPulse25 })
    {
        double figures[2] {};
        for (int q = 0; q < 2; ++q)
        {
            const double f0 = noteHz (72);
            std::vector<float> out (static_cast<size_t> (size) + 8192);
            MainOscillator osc;
            SubOscillator sub;
            BandLimitedOscillators clean;
            VoiceParams p;
            p.subWaveIndex = shape;
            p.subGain = 0.8f;
            p.subFmDepth = 0.3f;
            const double increment = f0 / rate;
            for (auto& y : out)
                y = q == 1 ? clean.mix (osc, sub, increment, 0.0f, p) : oscillatorMix (osc, sub, increment, 0.0f, p);
            figures[q] = analyse (out, f0 / 2.0, rate).aliasDb;
        }
        std::printf ("[ sub FM   ] shape %d: Standard %.1f dB, High %.1f dB\n", shape, figures[0], figures[1]);
        EXPECT_LE (figures[1], -90.0) << "shape " << shape;
        EXPECT_GT (figures[0], figures[1] + 20.0) << "shape " << shape;
    }
}

// Hard note changes (legato without glide) and bends jump the increment from one sample to the
// next: the High saw and square stay band-limited through them. Whatever folds back lands anywhere,
// so the measure is the top band, 21 kHz to Nyquist at 44.1 kHz, where the band-limited waves have
// only the last of their steps' roll-off: a line of changing notes must put no more there than the
// same notes held, each with the same bend.
double topBandDb (bool high, bool square, bool changing, int heldNote)
{
    const double rate = 44100.0;
    const int order = 15, size = 1 << order;
    std::vector<float> data (static_cast<size_t> (2 * size), 0.0f);
    MainOscillator osc;
    BandLimitedOscillators clean;
    const int notes[] = { 60, 67, 55, 72, 48, 79, 61, 84 };
    for (int i = 0; i < size + 4096; ++i)
    {
        // A new note every 2500 samples, and a bend of up to a tone all along.
        const int note = changing ? notes[(i / 2500) % 8] : heldNote;
        const double bend = 2.0 * std::sin (static_cast<double> (i) * 2e-4);
        const double increment = noteHz (note) * std::exp2 (bend / 12.0) / rate;
        const float y = high ? clean.main (osc, increment, square) : osc.process (increment, square);
        if (i >= 4096)
            data[static_cast<size_t> (i - 4096)] = y;
    }
    juce::dsp::WindowingFunction<float> window (static_cast<size_t> (size), juce::dsp::WindowingFunction<float>::kaiser,
                                                false, 20.0f);
    window.multiplyWithWindowingTable (data.data(), static_cast<size_t> (size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);
    double total = 0.0, top = 0.0;
    for (int b = 0; b <= size / 2; ++b)
    {
        const double power = static_cast<double> (data[static_cast<size_t> (b)]) * data[static_cast<size_t> (b)];
        total += power;
        if (b * rate / size >= 21000.0)
            top += power;
    }
    return 10.0 * std::log10 (top / total);
}

TEST (OscillatorQualityMoving, HardNoteChangesAndBendsAddNothingAtTheTop)
{
    for (bool square : { false, true })
    {
        double held = -400.0;
        for (int note : { 60, 67, 55, 72, 48, 79, 61, 84 })
            held = std::max (held, topBandDb (true, square, false, note));
        const double high = topBandDb (true, square, true, 0), standard = topBandDb (false, square, true, 0);
        std::printf ("[ changes  ] %s: energy above 21 kHz: notes held in High %.1f dB, changing in High %.1f dB, "
                     "in Standard %.1f dB\n",
                     square ? "square" : "saw", held, high, standard);
        EXPECT_LE (high, held + 1.0);
        EXPECT_GT (standard, high + 20.0);
    }
}

// The sub's shapes in High: the same RMS level as Standard's and no DC of their own (the mean
// over a stretch that does not hold whole cycles is the same as Standard's, whose symmetric
// steps add none).
TEST (OscillatorQualityMoving, SubShapesKeepTheirLevelAndHaveNoDc)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int32_t shape : { subSquare, subSaw, subPulse25 })
            for (int note : { 36, 60, 96 })
            {
                double level[2] {}, mean[2] {};
                for (int q = 0; q < 2; ++q)
                {
                    SubOscillator sub;
                    BandLimitedOscillators clean;
                    const double increment = 0.5 * noteHz (note) / rate;
                    const int n = static_cast<int> (rate);
                    double sum = 0.0, squares = 0.0;
                    for (int i = 0; i < n; ++i)
                    {
                        const auto out = q == 1 ? clean.sub (sub, increment, shape, 0.0, 0.5)
                                                : sub.process (increment, shape, 0.0, 0.5);
                        sum += out.w * out.A;
                        squares += static_cast<double> (out.w * out.A) * (out.w * out.A);
                    }
                    level[q] = 10.0 * std::log10 (squares / n);
                    mean[q] = sum / n;
                }
                SCOPED_TRACE ("shape " + std::to_string (shape) + " note " + std::to_string (note));
                EXPECT_NEAR (level[1], level[0], 0.1);
                EXPECT_LT (std::abs (mean[1] - mean[0]), 1e-3);
            }
}
} // namespace
