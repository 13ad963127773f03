// The sub-oscillator at the output, through the render tool's own job and block loop, with the
// filter wide open: its frequency modulation of the main oscillator at every depth, and its shapes.
// With the sub modulating the main oscillator the sound repeats once per sub cycle, so every
// harmonic of the sub's frequency belongs to it.
#include "common/ScratchFolder.h"
#include "OutputAliasMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace
{
struct FmCase
{
    const char* subWave;
    int subOctave;  // 0: one octave down, 1: two
    bool square;    // the main oscillator's wave
    float depth;
};

void PrintTo (const FmCase& c, std::ostream* os)
{
    *os << (c.square ? "square" : "saw") << " with the " << c.subWave << " sub " << (c.subOctave + 1)
        << " oct down at " << (int) (c.depth * 100.0f) << " %";
}

std::vector<FmCase> fmCases()
{
    std::vector<FmCase> all;
    for (const char* wave : { "Square", "Saw", "Sine", "Triangle", "Pulse 25%" })
        for (int octave : { 0, 1 })
            for (float depth : { 0.0f, 0.5f, 0.9f, 1.0f })
                all.push_back ({ wave, octave, false, depth });
    for (const char* wave : { "Square", "Saw" })
        for (float depth : { 0.9f, 1.0f })
            all.push_back ({ wave, 1, true, depth });
    return all;
}

struct SubFm : brelvanix::test::WithScratchFolder<::testing::TestWithParam<FmCase>>
{
};
} // namespace

TEST_P (SubFm, HighIsNoWorseThanStandardAtAnyDepth)
{
    using namespace output_alias;
    const auto c = GetParam();
    const double ratio = c.subOctave == 0 ? 0.5 : 0.25;
    for (int note : { 48, 60 })
    {
        Figures f[2];
        for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
        {
            auto job = openFilterJob (44100.0, c.square, quality);
            job.overrides.set ("subWave", c.subWave);
            job.overrides.set ("subOctave", juce::String (c.subOctave));
            job.overrides.set ("subLevel", "0.5");
            job.overrides.set ("subFm", juce::String (c.depth));
            job.overrides.set ("subFmEnv", "0");
            job.overrides.set ("output", "-12"); // the output stage's limiter stays out of it
            f[quality == OscillatorQuality::high] = measure (job, folder, note, 0.5, ratio);
        }
        std::printf ("[ sub fm   ] %-6s %-9s sub -%d oct %3d %%  note %d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB (%5.0f Hz)\n",
                     c.square ? "square" : "saw", c.subWave, c.subOctave + 1, (int) (c.depth * 100.0f), note,
                     f[0].aliasDb, f[0].loudestDb, f[1].aliasDb, f[1].loudestDb, f[1].loudestHz);
        ASSERT_FALSE (f[1].harmonicsDb.empty());
        EXPECT_LE (f[1].aliasDb, f[0].aliasDb) << "note " << note;
        // The sub alone: every shape band-limited in High (the triangle at its corners), with
        // Standard's harmonics up to 2.5 kHz. Above that the triangle's corners follow the
        // band-limited step's gentle fall (the two-point step's sinc², 0.2 dB at 4 kHz), where
        // Standard's naive triangle has none.
        if (c.depth == 0.0f)
        {
            EXPECT_LE (f[1].aliasDb, -100.0) << "note " << note;
            ASSERT_EQ (f[1].harmonicsDb.size(), f[0].harmonicsDb.size());
            const double strongest = *std::max_element (f[0].harmonicsDb.begin(), f[0].harmonicsDb.end());
            const double f0 = ratio * noteHz (note);
            for (size_t k = 0; k < f[1].harmonicsDb.size() && static_cast<double> (k + 1) * f0 < 2500.0; ++k)
                if (f[0].harmonicsDb[k] > strongest - 40.0)
                {
                    EXPECT_NEAR (f[1].harmonicsDb[k], f[0].harmonicsDb[k], 0.1) << "note " << note << " harmonic " << k + 1;
                }
        }
        // Strong FM, a sub saw at full depth included, which brings the main oscillator to a
        // standstill once a cycle right at its own jump.
        if (c.depth >= 0.9f)
        {
            EXPECT_LE (f[1].aliasDb, -80.0) << "note " << note;
        }
        // The subs that jump drive the main oscillator along lines and parabolas whose crossings
        // are placed exactly, with a band-limited corner at each of the sub's jumps: at any depth
        // as clean as the unmodulated saw within a few dB.
        const juce::String wave (c.subWave);
        if (wave == "Square" || wave == "Saw" || wave == "Pulse 25%")
        {
            EXPECT_LE (f[1].aliasDb, -100.0) << "note " << note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Depths, SubFm, ::testing::ValuesIn (fmCases()));

// A plain saw with the sub at full level peaks above the output's limiter threshold: the limiter
// acts on every cycle and holds the peaks at its threshold, below the soft clip's knee, so it is
// the limiter's gain that moves the sound: following the sample peaks, which vary from cycle to
// cycle with where the samples fall on the crest, it modulates the sound by something that does
// not repeat with it.
TEST (OutputStageAlias, ALimitedSawWithAFullSub)
{
    using namespace output_alias;
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    for (const char* subWave : { "Square", "Saw", "Sine" })
        for (int note : { 36, 48, 60, 72 })
        {
            Figures f[2];
            for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
            {
                auto job = openFilterJob (44100.0, false, quality);
                job.overrides.set ("subWave", subWave);
                job.overrides.set ("subLevel", "1");
                job.overrides.set ("output", "6");
                f[quality == OscillatorQuality::high] = measure (job, folder, note, 0.5, 0.5);
            }
            std::printf ("[ limited  ] saw, %-6s sub at full level, note %d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB (%5.0f Hz), peaks %+5.2f / %+5.2f dBFS\n",
                         subWave, note, f[0].aliasDb, f[0].loudestDb, f[1].aliasDb, f[1].loudestDb, f[1].loudestHz,
                         f[0].peakDb, f[1].peakDb);
            // High's limiter reads the crests between the samples, so its gain no longer jitters
            // with where the samples fall: at least 15 dB less inharmonic energy, the same peaks.
            EXPECT_LE (f[1].aliasDb, f[0].aliasDb - 15.0) << subWave << " note " << note;
            EXPECT_LE (f[1].aliasDb, -50.0) << subWave << " note " << note;
            EXPECT_NEAR (f[1].peakDb, f[0].peakDb, 0.1) << subWave << " note " << note;
        }
    folder.deleteRecursively();
}
