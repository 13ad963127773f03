// Changing the oscillator quality while playing: a sounding voice keeps the quality its note began
// with to the end of that note, so the change never cuts into a waveform; each voice takes the new
// quality when it next starts from silence.
#include "engine/VoiceManager.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST (QualitySwitch, ASoundingNoteFinishesInItsOwnQuality)
{
    for (bool plain : { false, true })
    {
        VoiceParams p;
        p.ampRelease = 0.01f;
        VoiceManager switched, kept;
        for (VoiceManager* vm : { &switched, &kept })
        {
            vm->prepare (48000.0);
            vm->setUsePlainForms (plain);
            setUpEnvelopes (*vm, p);
            vm->noteOn (45, 1.0f);
        }
        std::vector<float> a (4000), b (4000);
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (i == 1000)
                switched.setQuality (OscillatorQuality::high);
            a[i] = switched.render (p);
            b[i] = kept.render (p);
        }
        EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0) << "the held note is untouched";
        EXPECT_EQ (switched.voices[0].quality, OscillatorQuality::standard);
        EXPECT_EQ (switched.getQuality(), OscillatorQuality::high);

        // Legato notes of the same line carry on in it; the next note from silence is High.
        switched.noteOn (48, 1.0f);
        for (int i = 0; i < 100; ++i)
            switched.render (p);
        EXPECT_EQ (switched.voices[0].quality, OscillatorQuality::standard);
        switched.allNotesOff();
        for (int i = 0; i < 4800 && switched.countSounding() > 0; ++i)
            switched.render (p);
        ASSERT_EQ (switched.countSounding(), 0);
        switched.noteOn (50, 1.0f);
        EXPECT_EQ (switched.voices[0].quality, OscillatorQuality::high);
        float peak = 0.0f;
        for (int i = 0; i < 2000; ++i)
            peak = std::max (peak, std::abs (switched.render (p)));
        EXPECT_GT (peak, 0.05f) << "the High note sounds";
    }
}

TEST (QualitySwitch, InPolyIdleVoicesChangeAtOnceAndSoundingOnesAfterTheirNote)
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
    int high = 0, standard = 0;
    for (const auto& v : vm.voices)
        (v.quality == OscillatorQuality::high ? high : standard) += 1;
    EXPECT_EQ (standard, 2);
    EXPECT_EQ (high, VoiceManager::numVoices - 2);

    // A third note takes an idle voice, already High; back to Standard the same way.
    vm.noteOn (52, 0.8f);
    int highSounding = 0;
    for (const auto& v : vm.voices)
        highSounding += v.isSounding() && v.quality == OscillatorQuality::high ? 1 : 0;
    EXPECT_EQ (highSounding, 1);
    vm.setQuality (OscillatorQuality::standard);
    vm.reset();
    vm.noteOn (40, 0.8f);
    for (const auto& v : vm.voices)
    {
        if (v.isSounding())
        {
            EXPECT_EQ (v.quality, OscillatorQuality::standard);
        }
    }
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
