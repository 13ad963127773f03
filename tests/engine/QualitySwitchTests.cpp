// Changing the quality while playing: every voice takes it at once, a sounding one through a short
// crossfade from its old filter to the new one, so that a held note or a legato line changes too
// and never clicks.
#include "engine/VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
void setUpEnvelopes (VoiceManager& vm, const VoiceParams& p)
{
    for (auto& v : vm.voices)
    {
        v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
        v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
    }
}

// Both qualities of the same line rendered side by side, and a third switched from one to the
// other at switchAt. The filter is low and still, so that the wave is smooth and a click would
// stand out of it.
struct SwitchRun
{
    std::vector<float> switched, from, to;
    int handoverEnds = -1; // the first sample after the crossfade
};

SwitchRun runSwitch (bool plain, bool poly, OscillatorQuality fromQuality, OscillatorQuality toQuality, int switchAt)
{
    VoiceParams p;
    p.cutoffLog2 = std::log2 (500.0f);
    p.filterResonance = 0.5f;
    p.envOctaves = 0.0f;
    p.accentAmount = 0.0f;
    VoiceManager switched, from, to;
    for (VoiceManager* vm : { &switched, &from, &to })
    {
        vm->prepare (48000.0);
        vm->setUsePlainForms (plain);
        vm->voiceModeIndex = poly ? VoiceManager::poly : VoiceManager::mono;
        vm->setQuality (vm == &to ? toQuality : fromQuality);
        setUpEnvelopes (*vm, p);
    }
    SwitchRun run;
    const int length = switchAt + 4800;
    for (int i = 0; i < length; ++i)
    {
        // A legato line: each note overlaps the next (Mono), or a growing chord (Poly).
        if (i % 700 == 0)
            for (VoiceManager* vm : { &switched, &from, &to })
                vm->noteOn (40 + (i / 700) % 5 * 3, 1.0f);
        if (i % 700 == 650 && ! poly)
            for (VoiceManager* vm : { &switched, &from, &to })
                vm->noteOff (40 + (i / 700) % 5 * 3 - 3);
        if (i == switchAt)
            switched.setQuality (toQuality);
        run.switched.push_back (switched.render (p));
        run.from.push_back (from.render (p));
        run.to.push_back (to.render (p));
        bool handingOver = false;
        for (const auto& v : switched.voices)
            handingOver = handingOver || (v.isSounding() && v.handoverLeft > 0);
        if (i >= switchAt && ! handingOver && run.handoverEnds < 0)
            run.handoverEnds = i + 1;
    }
    return run;
}

double worstSecondDifference (const std::vector<float>& x, int from, int to)
{
    double worst = 0.0;
    for (int i = from + 1; i < to - 1; ++i)
    {
        const size_t k = static_cast<size_t> (i);
        worst = std::max (worst, std::abs (static_cast<double> (x[k + 1]) - 2.0 * x[k] + x[k - 1]));
    }
    return worst;
}

// A quality change reaches a sounding Mono legato line (and sounding Poly voices) at once, as a
// crossfade of 10 ms: no click (the wave's curvature stays what either quality has on its own),
// and afterwards the line is the new quality's.
TEST (QualitySwitch, ASoundingLineCrossfadesToTheNewQualityWithinFiftyMilliseconds)
{
    const int switchAt = 4000;
    for (bool plain : { false, true })
        for (bool poly : { false, true })
            for (auto [a, b] : { std::pair { OscillatorQuality::standard, OscillatorQuality::high },
                                 std::pair { OscillatorQuality::high, OscillatorQuality::standard } })
            {
                SCOPED_TRACE (::testing::Message() << (plain ? "plain" : "fast") << (poly ? " poly" : " mono")
                                                   << (a == OscillatorQuality::standard ? " to High" : " to Standard"));
                const auto run = runSwitch (plain, poly, a, b, switchAt);
                ASSERT_GT (run.handoverEnds, switchAt);
                EXPECT_LE (run.handoverEnds - switchAt, 2400) << "within 50 ms at 48 kHz";

                const int begin = switchAt - 50, end = switchAt + 1000;
                const double own = std::max (worstSecondDifference (run.from, begin, end),
                                             worstSecondDifference (run.to, begin, end));
                const double crossed = worstSecondDifference (run.switched, begin, end);
                std::printf ("[ switch   ] %s %s %s: curvature %.2e (either quality alone %.2e)\n", plain ? "plain" : "fast ",
                             poly ? "poly" : "mono", a == OscillatorQuality::standard ? "to High    " : "to Standard", crossed, own);
                EXPECT_GT (own, 0.0);
                EXPECT_LT (crossed, 1.5 * own) << "no click";

                // After the crossfade the line is the new quality's, within the difference the
                // DC blocker's later start makes.
                double late = 0.0, peak = 0.0;
                for (size_t k = static_cast<size_t> (run.handoverEnds) + 2400; k < run.switched.size(); ++k)
                {
                    late = std::max (late, static_cast<double> (std::abs (run.switched[k] - run.to[k])));
                    peak = std::max (peak, static_cast<double> (std::abs (run.to[k])));
                }
                EXPECT_GT (peak, 0.05);
                EXPECT_LT (late, 0.05 * peak);
            }
}

TEST (QualitySwitch, EveryVoiceTakesTheNewQualityAtOnce)
{
    VoiceParams p;
    VoiceManager vm;
    vm.prepare (44100.0);
    vm.voiceModeIndex = VoiceManager::poly;
    setUpEnvelopes (vm, p);
    vm.noteOn (40, 0.8f);
    vm.noteOn (47, 0.8f);
    for (int i = 0; i < 64; ++i)
        vm.render (p);
    vm.setQuality (OscillatorQuality::high);
    for (const auto& v : vm.voices)
    {
        EXPECT_EQ (v.quality, OscillatorQuality::high);
        EXPECT_EQ (v.handoverLeft, v.isSounding() ? v.handoverLength : 0) << "only sounding voices crossfade";
    }
    vm.noteOn (52, 0.8f);
    vm.setQuality (OscillatorQuality::standard);
    for (const auto& v : vm.voices)
        EXPECT_EQ (v.quality, OscillatorQuality::standard);
}

// A long held High note runs its steps' buffer round many times: the output stays a clean saw
// (no sample far from the naive ramp once the steps have settled) at every increment.
TEST (QualitySwitch, HighSawStaysOnItsRampOverLongHolds)
{
    for (double increment : { 0.0007, 0.01, 0.047, 0.3 })
    {
        MainOscillator osc;
        BandLimitedOscillators clean;
        double worst = 0.0;
        for (int i = 0; i < 200000; ++i)
        {
            const double p = osc.phase;
            const float y = clean.main (osc, increment, false);
            // Far from the wrap (more than the step's 48 samples after it, and before the next).
            const double since = p / increment;
            if (increment < 0.01 && since > 60.0 && p < 1.0 - increment)
                worst = std::max (worst, std::abs (static_cast<double> (y) - (2.0 * p - 1.0 - 2.0 * clean.kernel->delay * increment)));
            // A band-limited saw overshoots its jumps (Gibbs; more with a minimum-phase step than the 9 %
            // of a symmetric one), once its steps have a past.
            if (i > 100)
            {
                ASSERT_LT (std::abs (y), 1.5f) << "increment " << increment << " sample " << i;
            }
        }
        EXPECT_LT (worst, 1e-4) << "increment " << increment;
    }
}
} // namespace
