// The two qualities measured at the instrument's output, through the render tool's own job and
// block loop: a held saw or square with the filter wide open and nothing else colouring it.
#include "common/ScratchFolder.h"
#include "OutputAliasMeasure.h"

#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace
{
struct OpenCase
{
    double rate;
    int note;
    bool square;
    int filterMode;
};

void PrintTo (const OpenCase& c, std::ostream* os)
{
    static const char* modes[] = { "LP24", "LP18", "LP12", "BP", "HP" };
    *os << (c.square ? "square" : "saw") << " note " << c.note << " at " << (int) c.rate << " Hz "
        << modes[c.filterMode];
}

std::vector<OpenCase> openCases()
{
    std::vector<OpenCase> all;
    for (double rate : { 44100.0, 48000.0 })
        for (bool square : { false, true })
            for (int note : { 24, 36, 49, 60, 72, 84, 96 })
                all.push_back ({ rate, note, square, filterLp24 });
    for (bool square : { false, true })
        for (int note : { 24, 60, 96 })
            all.push_back ({ 96000.0, note, square, filterLp24 });
    for (int mode = filterLp18; mode <= filterHp; ++mode)
        for (int note : { 24, 60, 96 })
            all.push_back ({ 44100.0, note, false, mode });
    return all;
}

struct OutputAlias : brelvanix::test::WithScratchFolder<::testing::TestWithParam<OpenCase>>
{
};
} // namespace

TEST_P (OutputAlias, HighIsCleanAtTheOutputWithTheFilterOpen)
{
    using namespace output_alias;
    const auto c = GetParam();
    const auto standard = measure (openFilterJob (c.rate, c.square, OscillatorQuality::standard, c.filterMode), folder, c.note);
    const auto high = measure (openFilterJob (c.rate, c.square, OscillatorQuality::high, c.filterMode), folder, c.note);
    std::printf ("[ output   ] %5.0f Hz %-6s mode %d note %2d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB (%5.0f Hz), peak %+5.2f dB\n",
                 c.rate, c.square ? "square" : "saw", c.filterMode, c.note, standard.aliasDb, standard.loudestDb,
                 high.aliasDb, high.loudestDb, high.loudestHz, high.peakDb - standard.peakDb);
    ASSERT_FALSE (high.harmonicsDb.empty());
    ASSERT_EQ (high.harmonicsDb.size(), standard.harmonicsDb.size());
    // The measurement sees Standard's aliases (what High removes).
    EXPECT_GT (standard.aliasDb, high.aliasDb + 30.0);
    EXPECT_LE (high.aliasDb, -90.0);
    EXPECT_LE (high.loudestDb, -95.0);
    // The band-limited edges overshoot more than Standard's two-point ones (about 0.9 dB), and the
    // half-bands' phase near the top of the band adds up to 1.6 dB more at low notes.
    EXPECT_LT (high.peakDb - standard.peakDb, 3.0);

    // Below 5 kHz High keeps Standard's harmonics (a harmonic too weak to hear in either is not
    // held to it: Standard's aliases sit at its level).
    for (size_t k = 0; c.filterMode == filterLp24 && k < high.harmonicsDb.size(); ++k)
    {
        if (standard.harmonicsDb[k] > standard.harmonicsDb[0] - 40.0)
        {
            EXPECT_NEAR (high.harmonicsDb[k], standard.harmonicsDb[k], 0.1) << "harmonic " << k + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OpenFilter, OutputAlias, ::testing::ValuesIn (openCases()));

// Whole factory sounds, each as it is: the filter's own resonance is the sound, and everything that
// is not a harmonic of the note counts.
TEST (WholeSounds, HighTakesTheAliasOutOfTheFactorySounds)
{
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    // What High reaches with the filter oversampled and the distortion at four times the rate.
    // Screamer's delay repeats its attack, whose spectrum moves, into the stretch for a few seconds
    // (in both qualities alike: StageAliasTests); it is measured once those repeats have died away.
    struct Sound
    {
        const char* name;
        double goal;
        double startSeconds;
    };
    const Sound sounds[] = { { "", -100.0, 1.0 },
                             { "Factory/Bass/Driven Acid", -95.0, 1.0 },
                             { "Factory/Bass/Classic Squelch", -85.0, 1.0 },
                             { "Factory/Bass/Fuzz Box", -85.0, 1.0 },
                             { "Factory/Leads/Screamer", -80.0, 6.0 } };
    for (const auto& [name, goal, startSeconds] : sounds)
    {
        for (int note : { 36, 60, 84 })
        {
            output_alias::Figures f[2];
            for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
            {
                RenderJob job;
                job.sampleRate = 44100.0;
                job.quality = quality;
                job.presetName = name;
                f[quality == OscillatorQuality::high] = output_alias::measure (job, folder, note, startSeconds);
            }
            std::printf ("[ sound    ] %-28s note %d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB (%5.0f Hz)\n",
                         *name == 0 ? "the default patch" : name, note, f[0].aliasDb, f[0].loudestDb, f[1].aliasDb,
                         f[1].loudestDb, f[1].loudestHz);
            EXPECT_LT (f[1].aliasDb, f[0].aliasDb) << name << " note " << note;
            if (goal < 0.0)
            {
                EXPECT_LE (f[1].aliasDb, goal) << name << " note " << note;
            }
        }
    }
    folder.deleteRecursively();
}
