#pragma once

#include "engine/BandLimitedOscillators.h"
#include "engine/Envelope.h"
#include "engine/OscillatorQuality.h"
#include "engine/Oscillators.h"
#include "engine/VoiceLanes.h"
#include "engine/VoiceParams.h"
#include "engine/OversampledVoiceFilter.h"
#include "engine/VoiceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// One note's worth of sound, one sample per render call: glide, envelopes, oscillators, the cutoff
// law with accent and key tracking, the filter and the amplifier. Note handling (VoiceManager)
// writes the note fields and envelope stages; everything else comes from the shared VoiceParams.
struct Voice
{
    double sampleRate = 48000.0;
    MainOscillator mainOsc;
    SubOscillator subOsc;
    OscillatorQuality quality = OscillatorQuality::standard;
    BandLimitedOscillators highOsc; // the steps the High quality owes; the phases are the oscillators'
    VoiceFilter filter;
    OversampledVoiceFilter highFilter; // the High quality's filter, with the voice's DC blocker
    float dcShare = oversampled_filter::dcShareFor (48000.0);
    Envelope filterEnv;
    Envelope ampEnv; // the voice sounds while this is not Idle

    int32_t targetNote = 48;
    float currentPitch = 48.0f; // semitones on the MIDI note scale, glides towards targetNote
    float velocity = 1.0f;      // 0..1
    float accentLevel = 0.0f;   // smoothed accent amount
    float accentSweep = 0.0f;   // filter-envelope follower that only charges on accented notes
    float sweepRiseCoefficient = 0.01f;
    float sweepFallCoefficient = 0.0001f;
    bool accented = false;
    bool gliding = false;
    uint32_t ageStamp = 0;

    // Work kept between samples while its inputs hold: the accent smoother's coefficient (sample
    // rate), the glide coefficient (glide time), the phase increment (pitch) and the filter
    // coefficient (cutoff exponent). Each is the exact expression the per-sample law evaluates,
    // so the output is the same to the bit; they only spare the exponentials while nothing moves.
    float accentCoefficient = 1.0f - std::exp (-1.0f / (48000.0f * 0.002f));
    float glideSecondsSeen = NAN;
    float glideCoefficient = 0.0f;
    float pitchSemitonesSeen = NAN;
    double pitchIncrement = 0.0; // hz / sample rate at pitchSemitonesSeen
    float exponentSeen = NAN;
    float cutoffCoefficient = 0.0f; // g at exponentSeen

    // A quality change while the voice sounds hands the filter over with a short crossfade: both
    // filters run, the old one fading out over handoverLength samples.
    int handoverLeft = 0;
    int handoverLength = 480;

    // The glide's remaining distance, and the pitch and target it belongs to (anything else
    // means note handling has moved them).
    float glideDistance = 0.0f;
    float glidePitchSeen = NAN;
    int32_t glideTargetSeen = -1;

    // Handed from beginSample to finishSample.
    float sampleInput = 0.0f;
    float sampleCoefficient = 0.0f;
    float sampleResonance = 0.0f;
    float sampleAmp = 0.0f;

    void prepare (double newSampleRate, int voiceIndex) noexcept
    {
        sampleRate = newSampleRate;
        filterEnv.sampleRate = newSampleRate;
        ampEnv.sampleRate = newSampleRate;
        sweepRiseCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.06 * newSampleRate)));
        sweepFallCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.3 * newSampleRate)));
        dcShare = oversampled_filter::dcShareFor (newSampleRate);
        handoverLength = std::max (1, static_cast<int> (std::lround (handoverSeconds * newSampleRate)));

        // Voices start spread over the cycle so that chords do not begin phase-aligned.
        const double startPhase = 0.29 * voiceIndex;
        mainOsc.phase = startPhase - std::floor (startPhase);
        mainOsc.pending = 0.0f;

        reset();

        accentCoefficient = 1.0f - std::exp (-1.0f / (static_cast<float> (newSampleRate) * 0.002f));
        glideSecondsSeen = NAN;
        pitchSemitonesSeen = NAN;
        glidePitchSeen = NAN;
        exponentSeen = NAN;
    }

    // Silences the voice at once. The main oscillator keeps running; the note fields stay.
    void reset() noexcept
    {
        subOsc.phase = 0.0;
        highOsc.clear();
        filterEnv.reset();
        ampEnv.reset();
        filter.reset();
        highFilter.reset();
        handoverLeft = 0;
        accentLevel = 0.0f;
        accentSweep = 0.0f;
    }

    bool isSounding() const noexcept { return ! ampEnv.isIdle(); }

    float render (const VoiceParams& p) noexcept
    {
        if (ampEnv.stage == EnvelopeStage::Idle)
            return 0.0f;

        beginSample (p);
        return finishSample (p);
    }

    // A sample in two halves, so that several voices can be rendered side by side (the CPU
    // then overlaps their filter loops): beginSample runs glide, envelopes, accent, pitch,
    // oscillators and cutoff and keeps the filter's input; finishSample filters and applies the
    // amplitude. Only for a sounding voice; together they are exactly render().
    void beginSample (const VoiceParams& p) noexcept
    {
        const float sr = static_cast<float> (sampleRate);
        advanceGlide (p);

        const float fenv = filterEnv.tick();
        const float aenv = ampEnv.tick();

        accentLevel += accentCoefficient * ((accented ? p.accentAmount : 0.0f) - accentLevel);

        // The bend acts at once and never glides.
        const float semitones = currentPitch + p.pitchOffset + p.bendSemitones - 69.0f;
        if (semitones != pitchSemitonesSeen)
        {
            pitchSemitonesSeen = semitones;
            const float hz = 440.0f * std::exp2 (semitones / 12.0f);
            pitchIncrement = static_cast<double> (hz) / sampleRate;
        }

        const float x = mix (pitchIncrement, fenv, p);

        // Closely spaced accents build up: the sweep charges in 60 ms and discharges in 300 ms.
        const float sweepTarget = accented ? fenv : 0.0f;
        accentSweep += (sweepTarget - accentSweep)
                       * (sweepTarget > accentSweep ? sweepRiseCoefficient : sweepFallCoefficient);

        const float exponent = cutoffExponent (p, fenv);
        if (exponent != exponentSeen)
        {
            exponentSeen = exponent;
            cutoffCoefficient = std::tan (3.14159265f * clampCutoff (std::exp2 (exponent)) / sr);
        }
        const float g = cutoffCoefficient;

        sampleInput = x;
        sampleCoefficient = g;
        sampleResonance = std::clamp (p.filterResonance, 0.0f, 1.0f);
        sampleAmp = aenv;
    }

    float mix (double increment, float fenv, const VoiceParams& p) noexcept
    {
        if (quality == OscillatorQuality::high)
            return highOsc.mix (mainOsc, subOsc, increment, fenv, p);
        return oscillatorMix (mainOsc, subOsc, increment, fenv, p);
    }

    // Changes the band-limiting: the High oscillators start with nothing owed, the Standard ones
    // with the naive value at the current phase. A sounding voice crossfades from the old filter
    // to the new one over handoverSeconds; a silent one starts its next note clean.
    void setQuality (OscillatorQuality newQuality) noexcept
    {
        if (newQuality == quality)
            return;
        quality = newQuality;
        highOsc.clear();
        mainOsc.pending = 2.0f * static_cast<float> (mainOsc.phase) - 1.0f;
        exponentSeen = NAN;
        handoverLeft = isSounding() ? handoverLength : 0;
    }

    static constexpr double handoverSeconds = 0.01;

    // Exponential glide with time constant glideSeconds / 4, snapping home within 0.001.
    void advanceGlide (const VoiceParams& p) noexcept
    {
        const float sr = static_cast<float> (sampleRate);
        const float target = static_cast<float> (targetNote);

        // The remaining distance is kept on its own: stepping the absolute pitch would stall
        // short of the target once a step falls below half a float ulp of the pitch (long glides,
        // high rates), leaving the note off by up to about a third of a semitone for good.
        if (gliding && p.glideSeconds > 0.0005f)
        {
            if (p.glideSeconds != glideSecondsSeen)
            {
                glideSecondsSeen = p.glideSeconds;
                glideCoefficient = std::exp (-4.0f / (sr * p.glideSeconds));
            }
            if (currentPitch != glidePitchSeen || targetNote != glideTargetSeen)
            {
                // Note handling has set a new start or target since the last sample.
                glideDistance = currentPitch - target;
                glideTargetSeen = targetNote;
            }
            glideDistance *= glideCoefficient;
            currentPitch = target + glideDistance;
            if (std::abs (glideDistance) < 0.001f)
            {
                glideDistance = 0.0f;
                currentPitch = target;
            }
            glidePitchSeen = currentPitch;
        }
        else
        {
            currentPitch = target;
            glidePitchSeen = NAN;
        }
    }

    float finishSample (const VoiceParams& p) noexcept
    {
        const float y = handoverLeft > 0 ? handoverSample (p.filterModeIndex)
                        : quality == OscillatorQuality::high
                            ? highFilter.process (sampleInput, sampleCoefficient, sampleResonance, p.filterModeIndex,
                                                  dcShare)
                            : filter.process (sampleInput, sampleCoefficient, sampleResonance, p.filterModeIndex);
        return (p.velocityToLevel * velocity + 1.0f - p.velocityToLevel) * y * sampleAmp * (1.0f + 0.6f * accentLevel);
    }

    // The fast form, a chunk of samples at a time with the voices side by side in VoiceLanes
    // (VoiceManager::renderLanes). The same steps as beginSample/finishSample in the same
    // arithmetic, in passes over the chunk; only the cutoff coefficient (exp2 and tan) and the
    // filter's tanh are computed by vector code between them.
    //
    // controlChunk: glide, envelopes, accent, pitch changes and the cutoff exponent for samples
    // j < n (p.cutoffLog2 from cutoffLog2[j]); stops at the first sample whose start finds the
    // voice silent and returns the number of samples it sounds.
    int controlChunk (VoiceParams& p, const float* cutoffLog2, VoiceLanes& l, int lane, int laneCount, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            if (ampEnv.stage == EnvelopeStage::Idle)
                return j;

            const int e = j * laneCount + lane;
            p.cutoffLog2 = cutoffLog2[j];
            advanceGlide (p);

            const float fenv = filterEnv.tick();
            l.filterEnvelope[e] = fenv;
            l.envelope[e] = ampEnv.tick();

            accentLevel += accentCoefficient * ((accented ? p.accentAmount : 0.0f) - accentLevel);
            l.accentGain[e] = 1.0f + 0.6f * accentLevel;

            // The pitch stays exact, gliding too: any rounding of the increment would shift the
            // free-running oscillator's phase for good.
            const float semitones = currentPitch + p.pitchOffset + p.bendSemitones - 69.0f;
            l.pitchChanged[e] = 0.0f;
            if (semitones != pitchSemitonesSeen)
            {
                pitchSemitonesSeen = semitones;
                l.semitones[e] = semitones;
                l.pitchChanged[e] = 1.0f;
            }

            const float sweepTarget = accented ? fenv : 0.0f;
            accentSweep += (sweepTarget - accentSweep)
                           * (sweepTarget > accentSweep ? sweepRiseCoefficient : sweepFallCoefficient);

            l.exponent[e] = cutoffExponent (p, fenv);
        }
        return n;
    }

    // The voice's control state into its lane for VoiceKernels::controlLanes, after the glide's
    // set-up that advanceGlide does at the start of a sample (a new glide time, or a new start or
    // target from note handling); and back.
    void controlToLanes (const VoiceParams& p, VoiceLanes& l, int lane) noexcept
    {
        const float target = static_cast<float> (targetNote);
        const bool glideOn = gliding && p.glideSeconds > 0.0005f;
        if (glideOn)
        {
            if (p.glideSeconds != glideSecondsSeen)
            {
                glideSecondsSeen = p.glideSeconds;
                glideCoefficient = std::exp (-4.0f / (static_cast<float> (sampleRate) * p.glideSeconds));
            }
            if (currentPitch != glidePitchSeen || targetNote != glideTargetSeen)
            {
                glideDistance = currentPitch - target;
                glideTargetSeen = targetNote;
            }
        }

        auto& c = l.control;
        c.filterLevel[lane] = filterEnv.level;
        c.filterStage[lane] = static_cast<float> (filterEnv.stage);
        c.filterAttack[lane] = filterEnv.attackCoefficient;
        c.filterDecay[lane] = filterEnv.decayCoefficient;
        c.filterRelease[lane] = filterEnv.releaseCoefficient;
        c.filterSustain[lane] = filterEnv.sustain;
        c.ampLevel[lane] = ampEnv.level;
        c.ampStage[lane] = static_cast<float> (ampEnv.stage);
        c.ampAttack[lane] = ampEnv.attackCoefficient;
        c.ampDecay[lane] = ampEnv.decayCoefficient;
        c.ampRelease[lane] = ampEnv.releaseCoefficient;
        c.ampSustain[lane] = ampEnv.sustain;
        c.pitch[lane] = currentPitch;
        c.target[lane] = target;
        c.glideDistance[lane] = glideDistance;
        c.glideCoefficient[lane] = glideCoefficient;
        c.glideOn[lane] = glideOn ? 1.0f : 0.0f;
        c.accent[lane] = accentLevel;
        c.accentCoefficient[lane] = accentCoefficient;
        c.accentTarget[lane] = accented ? p.accentAmount : 0.0f;
        c.sweep[lane] = accentSweep;
        c.sweepRise[lane] = sweepRiseCoefficient;
        c.sweepFall[lane] = sweepFallCoefficient;
        c.accented[lane] = accented ? 1.0f : 0.0f;
        c.keyTrack[lane] = (target + p.pitchOffset - 48.0f) * p.keyTrackAmount / 12.0f;
        c.semitonesSeen[lane] = pitchSemitonesSeen;
    }

    void controlFromLanes (const VoiceLanes& l, int lane) noexcept
    {
        const auto& c = l.control;
        filterEnv.level = c.filterLevel[lane];
        filterEnv.stage = static_cast<EnvelopeStage> (static_cast<int32_t> (c.filterStage[lane]));
        ampEnv.level = c.ampLevel[lane];
        ampEnv.stage = static_cast<EnvelopeStage> (static_cast<int32_t> (c.ampStage[lane]));
        currentPitch = c.pitch[lane];
        glideDistance = c.glideDistance[lane];
        glidePitchSeen = c.glideOn[lane] != 0.0f ? currentPitch : NAN;
        accentLevel = c.accent[lane];
        accentSweep = c.sweep[lane];
        pitchSemitonesSeen = c.semitonesSeen[lane];
    }

    // The oscillators for the n samples the voice sounds.
    void oscillatorChunk (const VoiceParams& p, VoiceLanes& l, int lane, int laneCount, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const int e = j * laneCount + lane;
            if (l.pitchChanged[e] != 0.0f)
            {
                const float hz = 440.0f * std::exp2 (l.semitones[e] / 12.0f);
                pitchIncrement = static_cast<double> (hz) / sampleRate;
            }
            l.input[e] = mix (pitchIncrement, l.filterEnvelope[e], p);
        }
        l.level[lane] = levelFor (p);
    }

    // The oscillators through VoiceKernels::phaseLanes, for a sub that is silent and modulates
    // nothing: the sub's phase lock and the exact pitch increments in, and afterwards the
    // single-precision rest of MainOscillator::process for each sample.
    void phasesToLanes (const VoiceParams& p, VoiceLanes& l, int lane, int laneCount, int n) noexcept
    {
        if (subOsc.lockPhase)
        {
            const double locked = static_cast<double> (p.subRatio) * mainOsc.phase;
            subOsc.phase = locked - std::floor (locked);
            subOsc.lockPhase = false;
        }
        for (int j = 0; j < n; ++j)
        {
            const int e = j * laneCount + lane;
            if (l.pitchChanged[e] != 0.0f)
            {
                const float hz = 440.0f * std::exp2 (l.semitones[e] / 12.0f);
                pitchIncrement = static_cast<double> (hz) / sampleRate;
            }
            l.phases.increment[e] = pitchIncrement;
        }
        l.phases.mainPhase[lane] = mainOsc.phase;
        l.phases.subPhase[lane] = subOsc.phase;
        l.phases.activeUntil[lane] = static_cast<double> (n);
        l.level[lane] = levelFor (p);
    }

    void phasesFromLanes (const VoiceParams& p, VoiceLanes& l, int lane, int laneCount, int n) noexcept
    {
        if (quality == OscillatorQuality::high)
        {
            highPhasesFromLanes (p, l, lane, laneCount, n);
            return;
        }
        const bool square = p.squareWave != 0;
        const auto& ph = l.phases;
        for (int j = 0; j < n; ++j)
        {
            const int e = j * laneCount + lane;
            float correctionNow = 0.0f;
            float correctionNext = 0.0f;
            if (ph.wraps[e] != 0.0)
            {
                const float f = static_cast<float> (ph.wrapFraction[e]);
                const float h = square ? 1.0f : -1.0f;
                correctionNow = h * f * f;
                correctionNext = -h * (1.0f - f) * (1.0f - f);
            }
            if (ph.edges[e] != 0.0)
            {
                const float f = static_cast<float> (ph.edgeFraction[e]);
                correctionNow -= f * f;
                correctionNext += (1.0f - f) * (1.0f - f);
            }
            const double phase = ph.phase[e];
            l.input[e] = mainOsc.pending + correctionNow;
            const float naive = square ? (phase < 0.5 ? 1.0f : -1.0f) : 2.0f * static_cast<float> (phase) - 1.0f;
            mainOsc.pending = naive + correctionNext;
        }
        mainOsc.phase = ph.mainPhase[lane];
        subOsc.phase = ph.subPhase[lane];
    }

    // The High form of phasesFromLanes: the naive waveform at the phase each sample starts from,
    // plus what earlier steps owe it, and a step for every wrap and edge the lanes found.
    void highPhasesFromLanes (const VoiceParams& p, VoiceLanes& l, int lane, int laneCount, int n) noexcept
    {
        const bool square = p.squareWave != 0;
        const auto& ph = l.phases;
        auto& osc = highOsc;
        osc.subSteps.clear(); // the sub is silent
        osc.subLag.primed = false;
        double before = mainOsc.phase;
        for (int j = 0; j < n; ++j)
        {
            const int e = j * laneCount + lane;
            const double dt = limitedIncrement (ph.increment[e]);
            const float lag = osc.mainLag.next (dt, *osc.kernel);
            osc.lastMainIncrement = dt;
            osc.mainLagPrimed = true;
            const float naive = square ? (before < 0.5 ? 1.0f : -1.0f) : BandLimitedOscillators::sawRamp (before, lag);
            l.input[e] = naive + osc.mainSteps.take();
            if (ph.wraps[e] != 0.0)
                osc.addStep (osc.mainSteps.next(), static_cast<float> (ph.wrapFraction[e]), square ? 2.0f : -2.0f,
                             *osc.kernel);
            if (ph.edges[e] != 0.0)
                osc.addStep (osc.mainSteps.next(), static_cast<float> (ph.edgeFraction[e]), -2.0f, *osc.kernel);
            before = ph.phase[e];
        }
        mainOsc.phase = ph.mainPhase[lane];
        subOsc.phase = ph.subPhase[lane];
    }

    // Both filters during a hand-over, the new one fading in. At its first sample the new filter
    // takes the old one's states (the same structures at the other rate) and its half-bands start
    // settled at the old filter's input and output, so that it starts close to where the old one is.
    float handoverSample (int32_t mode) noexcept
    {
        auto& s = highFilter.state;
        const bool toHigh = quality == OscillatorQuality::high;
        if (handoverLeft == handoverLength)
        {
            if (toHigh)
            {
                s = {};
                s.z1 = filter.ladder.z1;
                s.z2 = filter.ladder.z2;
                s.z3 = filter.ladder.z3;
                s.z4 = filter.ladder.z4;
                s.s1 = filter.svf.s1;
                s.s2 = filter.svf.s2;
                VoiceFilter probe = filter;
                oversampled_filter::settle (s, sampleInput,
                                            probe.process (sampleInput, sampleCoefficient, sampleResonance, mode));
            }
            else
            {
                filter.ladder.z1 = s.z1;
                filter.ladder.z2 = s.z2;
                filter.ladder.z3 = s.z3;
                filter.ladder.z4 = s.z4;
                filter.svf.s1 = s.s1;
                filter.svf.s2 = s.s2;
            }
        }
        const float plain = filter.process (sampleInput, sampleCoefficient, sampleResonance, mode);
        const float twice = highFilter.process (sampleInput, sampleCoefficient, sampleResonance, mode, dcShare);
        const float old = static_cast<float> (handoverLeft) / static_cast<float> (handoverLength);
        --handoverLeft;
        return toHigh ? old * plain + (1.0f - old) * twice : old * twice + (1.0f - old) * plain;
    }

    // The High filter's states into its lane and back.
    void highStateToLane (VoiceLanes& l, int lane) const noexcept
    {
        const auto& s = highFilter.state;
        auto& h = l.high;
        for (int i = 0; i < oversampled_filter::sections; ++i)
        {
            h.up[i][lane] = s.up[i];
            h.down[i][lane] = s.down[i];
        }
        h.delay[lane] = s.delay;
        h.z1[lane] = s.z1;
        h.z2[lane] = s.z2;
        h.z3[lane] = s.z3;
        h.z4[lane] = s.z4;
        h.s1[lane] = s.s1;
        h.s2[lane] = s.s2;
        h.dc[lane] = s.dc;
        h.dc2[lane] = s.dc2;
    }

    void highStateFromLane (const VoiceLanes& l, int lane) noexcept
    {
        auto& s = highFilter.state;
        const auto& h = l.high;
        for (int i = 0; i < oversampled_filter::sections; ++i)
        {
            s.up[i] = h.up[i][lane];
            s.down[i] = h.down[i][lane];
        }
        s.delay = h.delay[lane];
        s.z1 = h.z1[lane];
        s.z2 = h.z2[lane];
        s.z3 = h.z3[lane];
        s.z4 = h.z4[lane];
        s.s1 = h.s1[lane];
        s.s2 = h.s2[lane];
        s.dc = h.dc[lane];
        s.dc2 = h.dc2[lane];
    }

    // Velocity's share of the level.
    float levelFor (const VoiceParams& p) const noexcept
    {
        return p.velocityToLevel * velocity + 1.0f - p.velocityToLevel;
    }

    // The filter state of the structure the mode uses, into its lane and back.
    void filterStateToLane (int32_t mode, VoiceLanes& l, int lane) const noexcept
    {
        if (mode == filterLp24 || mode == filterLp18)
        {
            l.z1[lane] = filter.ladder.z1;
            l.z2[lane] = filter.ladder.z2;
            l.z3[lane] = filter.ladder.z3;
            l.z4[lane] = filter.ladder.z4;
        }
        else
        {
            l.s1[lane] = filter.svf.s1;
            l.s2[lane] = filter.svf.s2;
        }
    }

    void filterStateFromLane (int32_t mode, const VoiceLanes& l, int lane) noexcept
    {
        if (mode == filterLp24 || mode == filterLp18)
        {
            filter.ladder.z1 = l.z1[lane];
            filter.ladder.z2 = l.z2[lane];
            filter.ladder.z3 = l.z3[lane];
            filter.ladder.z4 = l.z4[lane];
        }
        else if (mode >= filterLp12 && mode <= filterHp)
        {
            filter.svf.s1 = l.s1[lane];
            filter.svf.s2 = l.s2[lane];
        }
    }

    // Forgets the work kept between samples, so that the next sample recomputes it (after the
    // engine switches between its plain and fast forms).
    void forgetKeptWork() noexcept
    {
        pitchSemitonesSeen = NAN;
        exponentSeen = NAN;
    }

    // The cutoff law, from this sample's filter envelope value and the voice's current accent
    // state, clamped to 15 Hz .. 0.45 x sample rate.
    float cutoffHz (const VoiceParams& p, float fenv) const noexcept
    {
        return clampCutoff (std::exp2 (cutoffExponent (p, fenv)));
    }

    // The cutoff as log2 of hertz, before the clamp.
    float cutoffExponent (const VoiceParams& p, float fenv) const noexcept
    {
        // Key tracking follows the played note (shifted by octave, tune and fine) from note 48,
        // not the gliding pitch, and ignores the bend.
        return (1.0f + 0.5f * accentLevel) * fenv * p.envOctaves + p.cutoffLog2
               + accentSweep * p.accentAmount * 2.6f + p.wheelOctaves
               + (static_cast<float> (targetNote) + p.pitchOffset - 48.0f) * p.keyTrackAmount / 12.0f;
    }

    float clampCutoff (float fc) const noexcept
    {
        // Written so that a non-finite cutoff lands on the floor too.
        return fc >= 15.0f ? std::min (fc, 0.45f * static_cast<float> (sampleRate)) : 15.0f;
    }
};
