/*
 * Drives single voices by writing their fields directly, then checks pitch, cutoff and level
 * against worked numbers or a reference. In the fixture, prepare sets the rate and envelope times,
 * start writes the note fields and starts both envelopes, and renderSamples advances the voice
 * with the shared parameters p. plainRender restates the per-sample law on a second Voice and
 * borrows that voice's oscillators, envelopes and filter, so the bit comparison in the last test
 * covers the arithmetic around them.
 */
#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct VoiceFixture : ::testing::Test
{
    Voice voice;
    VoiceParams p;

    void SetUp() override { prepare (48000.0); }

    // Called again inside tests that need another rate or a repeatable start. The envelope times
    // go in after voice.prepare, which is what hands both envelopes the sample rate.
    void prepare (double sr)
    {
        voice.prepare (sr, 0);
        voice.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
        voice.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
    }

    // fromPitch counts only when glide is true; otherwise the pitch starts on the note itself.
    // Oscillator phases, filter memory and accent levels are left as they were, so a test that
    // compares two runs calls prepare before each.
    void start (int note, float velocity, bool glide = false, float fromPitch = 0.0f)
    {
        voice.targetNote = note;
        voice.velocity = velocity;
        voice.accented = velocity >= 0.75f;
        voice.gliding = glide;
        voice.currentPitch = glide ? fromPitch : static_cast<float> (note);
        voice.filterEnv.start();
        voice.ampEnv.start();
    }

    // Voice state carries over from one call to the next, so consecutive calls continue the same
    // note.
    std::vector<float> renderSamples (int n)
    {
        std::vector<float> out (static_cast<size_t> (n));
        for (auto& s : out)
            s = voice.render (p);
        return out;
    }
};

TEST_F (VoiceFixture, IdleVoiceIsSilentAndFrozen)
{
    voice.filterEnv.stage = EnvelopeStage::Attack; // only the amplitude envelope decides
    const double phase = voice.mainOsc.phase;
    for (float s : renderSamples (100))
        EXPECT_EQ (s, 0.0f);
    // A tick in the attack stage would have moved the level off 0, so a level still at 0 shows
    // that render returned before reaching the filter envelope.
    EXPECT_EQ (voice.filterEnv.level, 0.0f);
    EXPECT_EQ (voice.filterEnv.stage, EnvelopeStage::Attack);
    EXPECT_EQ (voice.mainOsc.phase, phase);
}

TEST_F (VoiceFixture, PrepareSpreadsTheStartPhases)
{
    // The phase is 0.29 times the index, wrapped to below 1: index 4 gives 1.16, so 0.16, and
    // index 7 gives 2.03, so 0.03.
    const double expected[] = { 0.0, 0.29, 0.58, 0.87, 0.16, 0.45, 0.74, 0.03 };
    for (int i = 0; i < 8; ++i)
    {
        Voice v;
        v.prepare (44100.0, i);
        EXPECT_NEAR (v.mainOsc.phase, expected[i], 1e-12) << i;
        EXPECT_EQ (v.ampEnv.sampleRate, 44100.0);
        EXPECT_EQ (v.filterEnv.sampleRate, 44100.0);
    }
}

TEST_F (VoiceFixture, SixtyMillisecondGlideFromOctaveBelow)
{
    // Time constant 15 ms: after 60 ms 12 x e^-4 = 0.22 semitones remain; the snap comes when
    // 12 e^(-t / 0.015) < 0.001, at t = 0.015 ln 12000 = 0.1409 s.
    p.glideSeconds = 0.06f;
    start (60, 0.5f, true, 48.0f);
    renderSamples (2880);
    EXPECT_NEAR (voice.currentPitch, 60.0f - 12.0f * std::exp (-4.0f), 2e-3f);
    EXPECT_NEAR (voice.currentPitch, 59.78f, 5e-3f);

    // Brings the total to 0.13 s, just before the snap: 12 x e^(-0.13 / 0.015) is about 0.0021
    // semitones, still above 0.001. The next 0.02 s passes 0.1409 s.
    renderSamples (static_cast<int> (0.13 * 48000) - 2880);
    EXPECT_NE (voice.currentPitch, 60.0f);
    renderSamples (static_cast<int> (0.02 * 48000));
    EXPECT_EQ (voice.currentPitch, 60.0f);
    EXPECT_TRUE (voice.gliding); // stays set after arrival
}

TEST_F (VoiceFixture, LongGlidesArriveAtHighRatesToo)
{
    // A step of the absolute pitch would fall below half a float ulp long before the snap
    // distance at 2 s and 192 kHz; the glide must still land exactly, after
    // 0.5 s x ln(50 / 0.001) = 5.4 s.
    prepare (192000.0);
    p.glideSeconds = 2.0f;
    start (120, 0.5f, true, 70.0f);
    // At 5.3 s, 50 x e^-10.6 = 0.00125 semitones remain: inside the 2e-3 tolerance but above the
    // snap distance. At 5.5 s it would be 0.0008, so the pitch must have landed by then.
    renderSamples (static_cast<int> (5.3 * 192000));
    EXPECT_NE (voice.currentPitch, 120.0f);
    EXPECT_NEAR (voice.currentPitch, 120.0f, 2e-3f);
    renderSamples (static_cast<int> (0.2 * 192000));
    EXPECT_EQ (voice.currentPitch, 120.0f);
}

TEST_F (VoiceFixture, WithoutGlideTheNewNoteIsHeardAtOnce)
{
    struct Case
    {
        bool gliding;
        float glideSeconds;
    };
    // Not gliding, or a glide time of 0.5 ms or less: the pitch jumps.
    for (const Case c : { Case { false, 0.06f }, Case { true, 0.0005f }, Case { true, 0.0f } })
    {
        p.glideSeconds = c.glideSeconds;
        start (60, 0.5f, c.gliding, 48.0f);
        // One sample is enough to tell a jump from a glide, because a glide from 48 would have
        // covered only a small part of the octave by then.
        renderSamples (1);
        EXPECT_EQ (voice.currentPitch, 60.0f) << c.gliding << " " << c.glideSeconds;
    }
}

struct CutoffCase
{
    double sampleRate;
    float cutoffHz, envOctaves, fenv;
    float expected;
};

TEST_F (VoiceFixture, CutoffIsClampedTo15HzAnd045OfTheSampleRate)
{
    p.keyTrackAmount = 0.0f;
    p.accentAmount = 0.0f;
    // With 6 octaves of sweep 20 kHz becomes 1.28 MHz and lands on 0.45 x 48000 = 21600. At 22050
    // Hz the base cutoff alone exceeds the limit. 20 Hz less 6 octaves is 0.31 Hz and rises to 15,
    // while 20 Hz less 0.1 octave is 18.7 Hz and passes unclamped.
    const CutoffCase cases[] = {
        { 48000.0, 20000.0f, 6.0f, 1.0f, 21600.0f },
        { 96000.0, 20000.0f, 6.0f, 1.0f, 43200.0f },
        { 22050.0, 20000.0f, 0.0f, 0.0f, 9922.5f },
        { 48000.0, 20.0f, -6.0f, 1.0f, 15.0f },
        { 48000.0, 20.0f, -0.1f, 1.0f, 20.0f * std::exp2 (-0.1f) },
        { 48000.0, 420.0f, 0.0f, 0.0f, 420.0f },
    };
    for (const auto& c : cases)
    {
        // The upper limit follows the sample rate, so the voice is prepared anew for each case.
        prepare (c.sampleRate);
        voice.targetNote = 48;
        p.cutoffLog2 = std::log2 (c.cutoffHz);
        p.envOctaves = c.envOctaves;
        EXPECT_NEAR (voice.cutoffHz (p, c.fenv), c.expected, c.expected * 1e-5f)
            << c.sampleRate << " " << c.cutoffHz << " " << c.envOctaves;
    }
}

TEST_F (VoiceFixture, FullKeyTrackMovesTheCutoffAnOctavePerOctave)
{
    p.keyTrackAmount = 1.0f;
    p.cutoffLog2 = std::log2 (300.0f);
    // Note 48 is the pivot of the key tracking: there the term is zero and the cutoff is the set
    // 300 Hz. Passing 0 for the envelope leaves its sweep out.
    voice.targetNote = 48;
    EXPECT_NEAR (voice.cutoffHz (p, 0.0f), 300.0f, 1e-3f);
    voice.targetNote = 60;
    EXPECT_NEAR (voice.cutoffHz (p, 0.0f), 600.0f, 1e-2f);
    voice.currentPitch = 40.0f; // the gliding pitch and the bend play no part
    p.bendSemitones = 7.0f;
    EXPECT_NEAR (voice.cutoffHz (p, 0.0f), 600.0f, 1e-2f);
    voice.targetNote = 48;
    p.pitchOffset = 12.0f; // octave +1
    EXPECT_NEAR (voice.cutoffHz (p, 0.0f), 600.0f, 1e-2f);
}

TEST_F (VoiceFixture, AccentDeepensTheSweepAndAddsItsOwn)
{
    p.keyTrackAmount = 0.0f;
    p.cutoffLog2 = 8.0f;
    p.envOctaves = 2.0f;
    p.accentAmount = 1.0f;
    // Writes the smoothed accent values directly, so the expected exponent is exact: 1.5 + 8 + 1.3
    // = 10.8 octaves, about 1783 Hz.
    voice.accentLevel = 1.0f;
    voice.accentSweep = 0.5f;
    // (1 + 0.5) x 0.5 x 2 + 8 + 0.5 x 1 x 2.6 octaves
    EXPECT_NEAR (voice.cutoffHz (p, 0.5f), std::exp2 (1.5f + 8.0f + 1.3f), 0.5f);
}

TEST_F (VoiceFixture, VelocityToLevelScalesBetweenOneMinusAmountAndOne)
{
    p.accentAmount = 0.0f; // keep accent out of the comparison
    // Preparing before each run gives the runs the same phase and state, without which they could
    // not be compared sample by sample.
    auto renderAt = [this] (float velocity, float amount) {
        p.velocityToLevel = amount;
        prepare (48000.0);
        start (45, velocity);
        return renderSamples (2000);
    };

    for (float s : renderAt (0.0f, 1.0f))
        ASSERT_EQ (s, 0.0f);

    const auto full = renderAt (1.0f, 1.0f);
    const auto half = renderAt (0.5f, 1.0f);
    float peak = 0.0f;
    for (size_t i = 0; i < full.size(); ++i)
    {
        // The velocity gain is exactly 0.5 here, and scaling a float by a power of two changes
        // only its exponent, so the comparison can be exact.
        ASSERT_EQ (half[i], 0.5f * full[i]) << i;
        // Guards against two silent renders agreeing with each other.
        peak = std::max (peak, std::abs (full[i]));
    }
    EXPECT_GT (peak, 0.1f);

    // With ampVel 0 the velocity is ignored; with accent 0 so is the accent (0.9 is accented).
    EXPECT_EQ (renderAt (0.2f, 0.0f), renderAt (0.9f, 0.0f));
}

TEST_F (VoiceFixture, AccentSmoothsInTwoMillisecondsAndLiftsTheLevel)
{
    p.accentAmount = 0.8f;
    // 100/127 is 0.787, above the 0.75 accent threshold. 96 samples are 2 ms at 48 kHz, after
    // which the level should be 0.8 x 0.632 = 0.506.
    start (45, 100.0f / 127.0f);
    renderSamples (96); // one time constant
    EXPECT_NEAR (voice.accentLevel, 0.8f * (1.0f - std::exp (-1.0f)), 1e-3f);
    renderSamples (4800);
    EXPECT_NEAR (voice.accentLevel, 0.8f, 1e-4f);
    EXPECT_GT (voice.accentSweep, 0.0f);

    Voice plain;
    plain.prepare (48000.0, 0);
    EXPECT_EQ (plain.accentSweep, 0.0f);
}

// The oscillator section with every sub sample computed and mixed, silent or not.
float plainOscillatorMix (MainOscillator& mainOsc, SubOscillator& subOsc, double base, float fenv, const VoiceParams& p)
{
    // The sub runs first, because its output bends the main oscillator's frequency below, and it
    // must see the main phase before that oscillator advances.
    const SubOscillator::Output sub = subOsc.process (static_cast<double> (p.subRatio) * base, p.subWaveIndex,
                                                      mainOsc.phase, static_cast<double> (p.subRatio));
    // subFmEnvAmount blends between a fixed depth and one that follows the filter envelope. With
    // depth 0.4 and amount 0.5 the result runs from 0.2 at envelope 0 to 0.4 at envelope 1.
    const float fmDepth = p.subFmDepth * (p.subFmEnvAmount * fenv + (1.0f - p.subFmEnvAmount));
    const float mainOut = mainOsc.process (static_cast<double> (1.0f + fmDepth * sub.w) * base, p.squareWave != 0);
    // A scales the sub in the mix but not in the frequency modulation above.
    return mainOut + sub.A * sub.w * p.subGain;
}

// The plain form of the voice law: every exponential and power evaluated on every sample. The
// voice keeps block-constant coefficients and the last pitch between samples; its output must not
// differ from this form by a single bit.
float plainRender (Voice& v, const VoiceParams& p)
{
    // Returns before anything advances, so an idle voice keeps its phases, glide and accent state.
    if (v.ampEnv.stage == EnvelopeStage::Idle)
        return 0.0f;

    const float sr = static_cast<float> (v.sampleRate);
    const float target = static_cast<float> (v.targetNote);
    if (v.gliding && p.glideSeconds > 0.0005f)
    {
        // The distance is taken afresh when the target changed or when something outside wrote
        // currentPitch since the last sample. In between it carries on, without being rebuilt from
        // the rounded pitch.
        if (v.currentPitch != v.glidePitchSeen || v.targetNote != v.glideTargetSeen)
        {
            v.glideDistance = v.currentPitch - target;
            v.glideTargetSeen = v.targetNote;
        }
        // The time constant is a quarter of glideSeconds, so e^-4, or 1.8 percent, of the distance
        // is left after the nominal time.
        v.glideDistance *= std::exp (-4.0f / (sr * p.glideSeconds));
        v.currentPitch = target + v.glideDistance;
        if (std::abs (v.glideDistance) < 0.001f)
        {
            v.glideDistance = 0.0f;
            v.currentPitch = target;
        }
        v.glidePitchSeen = v.currentPitch;
    }
    else
    {
        v.currentPitch = target;
        // NAN compares unequal to everything, so the next glide is sure to measure its distance
        // again.
        v.glidePitchSeen = NAN;
    }

    const float fenv = v.filterEnv.tick();
    const float aenv = v.ampEnv.tick();
    const float accentTarget = v.accented ? p.accentAmount : 0.0f;
    // One-pole smoothing with a 2 ms time constant, which keeps an accent from switching the gain
    // and cutoff abruptly.
    v.accentLevel += (1.0f - std::exp (-1.0f / (sr * 0.002f))) * (accentTarget - v.accentLevel);

    const float hz = 440.0f * std::exp2 ((v.currentPitch + p.pitchOffset + p.bendSemitones - 69.0f) / 12.0f);
    const float x = plainOscillatorMix (v.mainOsc, v.subOsc, static_cast<double> (hz) / v.sampleRate, fenv, p);

    const float sweepTarget = v.accented ? fenv : 0.0f;
    // Rising and falling use different coefficients, read from the voice. Without an accent the
    // target is 0, so a sweep left from an earlier note decays.
    const float coefficient = sweepTarget > v.accentSweep ? v.sweepRiseCoefficient : v.sweepFallCoefficient;
    v.accentSweep += (sweepTarget - v.accentSweep) * coefficient;

    // Everything is summed in octaves, and tracking uses the target note, not the gliding pitch.
    // The order of the terms matters: float addition is not associative, and regrouping can change
    // the last bit.
    const float exponent = (1.0f + 0.5f * v.accentLevel) * fenv * p.envOctaves + p.cutoffLog2
                           + v.accentSweep * p.accentAmount * 2.6f + p.wheelOctaves
                           + (target + p.pitchOffset - 48.0f) * p.keyTrackAmount / 12.0f;
    float fc = std::exp2 (exponent);
    // The ceiling of 0.45 of the rate also keeps the tangent below finite, at about 6.3; it grows
    // without limit towards half the rate.
    fc = fc < 15.0f ? 15.0f : std::min (fc, 0.45f * sr);
    const float g = std::tan (3.14159265f * fc / sr);
    const float res = std::clamp (p.filterResonance, 0.0f, 1.0f);
    const float y = v.filter.process (x, g, res, p.filterModeIndex);
    return (p.velocityToLevel * v.velocity + 1.0f - p.velocityToLevel) * y * aenv * (1.0f + 0.6f * v.accentLevel);
}

TEST (VoiceHoisting, OutputIsBitIdenticalToThePlainPerSampleForm)
{
    for (double sr : { 44100.0, 48000.0, 96000.0 })
    {
        Voice fast;
        fast.prepare (sr, 3);
        // Copied after prepare, so both voices start with the same phases, coefficients and state.
        Voice plain = fast;
        VoiceParams p;
        p.subGain = 0.7f;
        p.subFmDepth = 0.4f;
        p.subFmEnvAmount = 0.5f;
        p.subWaveIndex = subSine;

        int mismatches = 0;
        // The settings below change with different periods, so that they meet in many combinations
        // over the 120 blocks of 64 samples.
        for (int block = 0; block < 120; ++block)
        {
            // Block-rate changes: glide time, bend, tuning, wave, filter mode, envelopes.
            p.glideSeconds = (block / 10) % 3 == 0 ? 0.0004f : 0.02f + 0.01f * static_cast<float> (block % 4);
            p.bendSemitones = block % 7 == 0 ? 0.0f : 0.37f * static_cast<float> (block % 5) - 0.8f;
            p.pitchOffset = block % 11 == 0 ? -12.0f : 0.05f;
            p.squareWave = (block / 20) % 2;
            p.filterModeIndex = (block / 15) % 5;
            p.subWaveIndex = (block / 12) % 5;
            p.envOctaves = block % 2 == 0 ? 3.3f : -2.0f;
            // Every fourth block the sub is silent and modulates nothing.
            p.subGain = block % 4 == 1 ? 0.0f : 0.7f;
            p.subFmDepth = block % 4 == 1 ? 0.0f : 0.4f;
            for (Voice* v : { &fast, &plain })
            {
                v->filterEnv.setParameters (0.003f, 0.05f, 0.2f, 0.02f);
                v->ampEnv.setParameters (0.002f, 0.3f, 0.7f, 0.01f);
            }

            if (block % 8 == 0) // a new note every eight blocks, alternately sliding and accented
                for (Voice* v : { &fast, &plain })
                {
                    v->targetNote = 36 + (block * 5) % 40;
                    v->velocity = block % 16 == 0 ? 0.9f : 0.4f;
                    v->accented = v->velocity >= 0.75f;
                    v->gliding = block % 24 != 0;
                    v->filterEnv.start();
                    v->ampEnv.start();
                }
            // Released at the start of the seventh block of eight, so the next start follows 128
            // samples later, under 3 ms, against a set amplitude release of 10 ms.
            if (block % 8 == 6)
                for (Voice* v : { &fast, &plain })
                {
                    v->filterEnv.release();
                    v->ampEnv.release();
                }

            for (int i = 0; i < 64; ++i)
            {
                // The cutoff moves on every sample except in one block of five, so both
                // recomputing and reusing the filter coefficient are exercised.
                p.cutoffLog2 = block % 5 == 2 ? 9.0f : 9.0f + 0.001f * static_cast<float> (i);
                p.filterResonance = 0.6f + 0.4f * static_cast<float> (block % 3) / 2.0f;
                const float a = fast.render (p);
                const float b = plainRender (plain, p);
                // Compares the bits, which unlike == tells 0.0 from -0.0 and accepts two identical
                // NaNs.
                if (std::memcmp (&a, &b, sizeof (float)) != 0)
                    ++mismatches;
            }
        }
        // A held note with everything still: the filter envelope settles, and the voice reuses
        // its pitch and cutoff work for most samples.
        p.glideSeconds = 0.05f;
        p.cutoffLog2 = 9.5f;
        for (Voice* v : { &fast, &plain })
        {
            v->targetNote = 50;
            v->gliding = true;
            v->accented = false;
            // Clears the accent remains, whose slow decay would otherwise keep moving the cutoff
            // exponent and hide the reuse counted below.
            v->accentLevel = 0.0f;
            v->accentSweep = 0.0f;
            v->filterEnv.start();
            v->ampEnv.start();
        }
        int reused = 0;
        for (int i = 0; i < static_cast<int> (sr); ++i)
        {
            // exponentSeen is the exponent the voice last worked from; if it is the same after a
            // render, that sample counts as reused.
            const float exponentBefore = fast.exponentSeen;
            const float a = fast.render (p);
            const float b = plainRender (plain, p);
            if (std::memcmp (&a, &b, sizeof (float)) != 0)
                ++mismatches;
            if (fast.exponentSeen == exponentBefore)
                ++reused;
        }
        EXPECT_GT (reused, static_cast<int> (sr) / 4);

        EXPECT_EQ (mismatches, 0) << sr;
        // Equal pitch and phase at the end show that the states, and not just the outputs, stayed
        // together.
        EXPECT_EQ (fast.currentPitch, plain.currentPitch);
        EXPECT_EQ (fast.mainOsc.phase, plain.mainOsc.phase);
    }
}
} // namespace
