// What each stage after the voices adds to the driven factory sounds' alias, in both qualities,
// through the render tool's own job and block loop: the sound as it is, without its distortion,
// without its delay, and without both.
#include "common/ScratchFolder.h"
#include "OutputAliasMeasure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace
{
struct StageCase
{
    const char* sound;
    const char* without;     // "" (the whole sound), "distortion", "delay" or "both"
    double startSeconds;     // how long after note-on the analysis starts
    double highGoal;         // High's alias energy at notes 36, 60 and 84 at most; 0: no goal
};

void PrintTo (const StageCase& c, std::ostream* os)
{
    *os << c.sound << " without " << (*c.without == 0 ? "nothing" : c.without) << " from " << c.startSeconds << " s";
}

// The distortion is what High takes the alias out of; the delay repeats the attack, whose spectrum
// moves (the filter envelope falls), into the analysed stretch: that is inharmonic in both
// qualities alike until the repeats of the attack have died away (0.4 feedback: -8 dB a repeat), and
// it is no alias: with the distortion off it is there in High as it is in Standard, and once the
// repeats are gone the whole sound is as clean as the distortion alone.
const StageCase stageCases[] = {
    { "Factory/Bass/Fuzz Box", "", 1.0, -85.0 },
    { "Factory/Bass/Fuzz Box", "distortion", 1.0, -88.0 },
    { "Factory/Leads/Screamer", "delay", 1.0, -80.0 },
    { "Factory/Leads/Screamer", "both", 1.0, -100.0 },
    { "Factory/Leads/Screamer", "distortion", 1.0, 0.0 },
    { "Factory/Leads/Screamer", "", 1.0, 0.0 },
    { "Factory/Leads/Screamer", "", 6.0, -80.0 },
    { "Factory/Leads/Screamer", "distortion", 6.0, -110.0 },
};

struct StageAlias : brelvanix::test::WithScratchFolder<::testing::TestWithParam<StageCase>>
{
};
} // namespace

TEST_P (StageAlias, HighTakesOutWhatTheDistortionFolds)
{
    const auto c = GetParam();
    const juce::String without (c.without);
    for (int note : { 36, 60, 84 })
    {
        output_alias::Figures f[2];
        for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
        {
            RenderJob job;
            job.sampleRate = 44100.0;
            job.quality = quality;
            job.presetName = c.sound;
            if (without == "distortion" || without == "both")
                job.overrides.set ("distMode", "Off");
            if (without == "delay" || without == "both")
                job.overrides.set ("delayMix", "0");
            f[quality == OscillatorQuality::high] = output_alias::measure (job, folder, note, c.startSeconds);
        }
        std::printf ("[ stage    ] %-24s without %-10s from %.0f s  note %d  Standard %6.1f / %6.1f dB  High %6.1f / %6.1f dB (%5.0f Hz)\n",
                     c.sound, *c.without == 0 ? "nothing" : c.without, c.startSeconds, note, f[0].aliasDb,
                     f[0].loudestDb, f[1].aliasDb, f[1].loudestDb, f[1].loudestHz);
        ASSERT_FALSE (f[1].harmonicsDb.empty());
        // High never adds to Standard (within what the repeats' own spread varies by).
        EXPECT_LT (f[1].aliasDb, f[0].aliasDb + 0.5) << "note " << note;
        if (c.highGoal < 0.0)
        {
            EXPECT_LE (f[1].aliasDb, c.highGoal) << "note " << note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (DrivenSounds, StageAlias, ::testing::ValuesIn (stageCases));
