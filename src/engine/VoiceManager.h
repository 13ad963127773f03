#pragma once

#include "engine/Voice.h"
#include "engine/VoiceLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// Turns note-ons and note-offs into voice starts, slides and releases. Mono mode plays voice 0
// only, with a stack of held keys (last-note priority) and optional legato slides; Poly mode plays
// all eight voices: a repeated note takes its own voice, else a free voice, else the oldest
// releasing voice, else the oldest voice.
struct VoiceManager
{
    static constexpr int numVoices = 8;
    static constexpr int numNotes = 128;

    enum VoiceMode : int32_t { mono = 0, poly = 1 };
    enum GlideMode : int32_t { glideOff = 0, glideBoth = 1, glideUp = 2, glideDown = 3 };

    std::array<Voice, numVoices> voices {};
    int32_t voiceModeIndex = mono;
    int32_t glideModeIndex = glideBoth;
    bool legatoSlide = true;
    bool sustainPedal = false;
    float lastNote = -1.0f; // negative: no note yet
    float lastVelocity = 1.0f;
    uint32_t noteCounter = 0;
    std::vector<int32_t> noteStack; // Mono: held keys, most recent last, each at most once
    std::array<bool, numNotes> sustained {};
    std::array<bool, numNotes> keyDown {};

    VoiceManager()
    {
        noteStack.reserve (numNotes);
        chooseStepAdder();
    }

    void prepare (double sampleRate)
    {
        for (int i = 0; i < numVoices; ++i)
            voices[static_cast<size_t> (i)].prepare (sampleRate, i);

        noteStack.clear();
        noteStack.reserve (numNotes);
        forgetKeys();
        lastNote = -1.0f;
        envelopesSetUp = false; // the coefficients follow the sample rate
    }

    // The eight voices' filter and amp envelopes from the block's settings. Forty-eight
    // exponentials: taken again only when a time, a sustain level or the sample rate has changed,
    // which gives the same coefficients.
    void setEnvelopeParameters (const VoiceParams& p) noexcept
    {
        const std::array<float, 8> settings { p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease,
                                              p.ampAttack,    p.ampDecay,    p.ampSustain,    p.ampRelease };
        if (envelopesSetUp && settings == lastEnvelopeSettings)
            return;
        for (auto& voice : voices)
        {
            voice.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
            voice.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
        }
        lastEnvelopeSettings = settings;
        envelopesSetUp = true;
    }

    void noteOn (int note, float velocity) noexcept
    {
        if (! isValidNote (note))
            return;

        keyDown[static_cast<size_t> (note)] = true;
        sustained[static_cast<size_t> (note)] = false;
        ++noteCounter;

        if (voiceModeIndex == poly)
        {
            Voice& v = chooseVoice (note);
            const float from = lastNote >= 0.0f ? lastNote : static_cast<float> (note);
            const bool glide = glideAllowed (note, from, true);
            const bool wasIdle = v.ampEnv.isIdle();

            triggerNote (v, note, velocity, from, glide, wasIdle);
        }
        else
        {
            const bool overlapped = ! noteStack.empty();
            removeFromStack (note);
            noteStack.push_back (note); // never holds a note twice, so the reserve always suffices
            startMonoNote (note, velocity, overlapped);
        }

        lastVelocity = velocity;
        lastNote = static_cast<float> (note);
    }

    void noteOff (int note) noexcept
    {
        if (! isValidNote (note))
            return;

        if (voiceModeIndex == poly)
        {
            for (auto& v : voices)
                if (v.ampEnv.stage != EnvelopeStage::Idle && v.ampEnv.stage != EnvelopeStage::Release
                    && v.targetNote == note)
                    releaseVoice (v);
            return;
        }

        const bool wasSounding = ! noteStack.empty() && noteStack.back() == note;
        removeFromStack (note);

        if (! wasSounding)
            return; // a held but silent key was let go

        if (noteStack.empty())
        {
            releaseVoice (voices[0]);
            return;
        }

        // Back to the most recently pressed key still held.
        const int32_t previous = noteStack.back();
        startMonoNote (previous, lastVelocity, true);
        lastNote = static_cast<float> (previous);
    }

    // Ends the note at once, with no release (a host's choke): its voice falls silent now, and
    // the other notes play on; in Mono the line goes back to the last key still held, as on a
    // note-off. The pedal does not hold a choked note.
    void chokeNote (int note) noexcept
    {
        if (! isValidNote (note))
            return;
        keyDown[static_cast<size_t> (note)] = false;
        sustained[static_cast<size_t> (note)] = false;

        if (voiceModeIndex == poly)
        {
            for (auto& v : voices)
                if (! v.ampEnv.isIdle() && v.targetNote == note)
                    v.reset();
            return;
        }

        const bool wasSounding = ! noteStack.empty() && noteStack.back() == note;
        removeFromStack (note);
        if (! wasSounding)
            return;
        if (noteStack.empty())
        {
            voices[0].reset();
            return;
        }
        const int32_t previous = noteStack.back();
        startMonoNote (previous, lastVelocity, true);
        lastNote = static_cast<float> (previous);
    }

    // Lets every note ring out through its release and forgets all keys.
    void allNotesOff() noexcept
    {
        noteStack.clear();
        forgetKeys();
        for (auto& v : voices)
            releaseVoice (v);
    }

    // Silences everything at once and forgets all keys; modes and the last note survive.
    void reset() noexcept
    {
        noteStack.clear();
        forgetKeys();
        for (auto& v : voices)
            v.reset();
    }

    void startMonoNote (int note, float velocity, bool overlapped) noexcept
    {
        Voice& v = voices[0];
        const bool active = ! v.ampEnv.isIdle();
        const float from = active ? v.currentPitch : (lastNote >= 0.0f ? lastNote : static_cast<float> (note));
        const bool allowed = ! legatoSlide || overlapped;
        const bool glide = glideAllowed (note, from, allowed);

        if (legatoSlide && overlapped && active && v.ampEnv.stage != EnvelopeStage::Release)
        {
            // Legato: the sounding note moves to the new pitch without a new attack.
            v.targetNote = note;
            v.gliding = glide;
            v.velocity = velocity;
            v.accented = isAccented (velocity);
            if (! glide)
                v.currentPitch = static_cast<float> (note);
            v.ageStamp = noteCounter;
            return;
        }

        triggerNote (v, note, velocity, from, glide, ! active);
    }

    // One output sample of the engine: voice 0 alone in Mono; in Poly the sum of all eight.
    float render (const VoiceParams& p) noexcept
    {
        if (usePlainForms)
            return renderPlain (p);
        float out = 0.0f;
        renderLanes (p, &p.cutoffLog2, &p.filterResonance, &out, 1);
        return out;
    }

    // The plain form, each part's arithmetic one scalar step at a time: the reference the fast
    // form is measured against. In Poly it is exactly
    // `float sum = 0; for (auto& v : voices) sum += v.render (p);`, with the voices' filter loops
    // side by side so that they overlap.
    float renderPlain (const VoiceParams& p) noexcept
    {
        if (voiceModeIndex != poly)
            return voices[0].render (p);

        std::array<bool, numVoices> sounding {};
        for (size_t i = 0; i < voices.size(); ++i)
        {
            sounding[i] = ! voices[i].ampEnv.isIdle();
            if (sounding[i])
                voices[i].beginSample (p);
        }

        float sum = 0.0f;
        for (size_t i = 0; i < voices.size(); ++i)
            sum += sounding[i] ? voices[i].finishSample (p) : 0.0f;
        return sum;
    }

    // A run of samples with no note event inside it: the processor's per-sample cutoff and
    // resonance come as arrays (p's own fields are ignored and left at the last sample's values).
    void renderBlock (VoiceParams& p, const float* cutoffLog2, const float* resonance, float* out,
                      int numSamples) noexcept
    {
        if (usePlainForms)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                p.cutoffLog2 = cutoffLog2[i];
                p.filterResonance = resonance[i];
                out[i] = renderPlain (p);
            }
            return;
        }

        for (int done = 0; done < numSamples; done += VoiceLanes::chunk)
            renderLanes (p, cutoffLog2 + done, resonance + done, out + done,
                         std::min (VoiceLanes::chunk, numSamples - done));
        if (numSamples > 0)
        {
            p.cutoffLog2 = cutoffLog2[numSamples - 1];
            p.filterResonance = resonance[numSamples - 1];
        }
    }

    // The fast form over up to VoiceLanes::chunk samples: the sounding voices side by side in
    // SIMD lanes. Note handling, envelopes, glide, pitch and oscillators keep their exact
    // per-voice arithmetic; the cutoff coefficients of the whole chunk are computed by vector exp2
    // and tan, and the filters run over all voices at once with the vector tanh. The
    // output differs from the plain form only by those functions' rounding and the order of the
    // sum over the voices, within the bound the engine tests hold it to.
    void renderLanes (const VoiceParams& params, const float* cutoffLog2, const float* resonance, float* out,
                      int n) noexcept
    {
        const int count = voiceModeIndex == poly ? numVoices : 1;
        uint32_t mask = 0;
        bool handingOver = false;
        for (int i = 0; i < count; ++i)
        {
            const auto& v = voices[static_cast<size_t> (i)];
            mask |= v.ampEnv.isIdle() ? 0u : 1u << i;
            handingOver = handingOver || (! v.ampEnv.isIdle() && v.handoverLeft > 0);
        }
        if (mask == 0)
        {
            std::fill (out, out + n, 0.0f);
            return;
        }
        if (handingOver)
        {
            // The few milliseconds of a quality change's crossfade go through the plain form.
            renderPlainChunk (params, cutoffLog2, resonance, out, n);
            return;
        }

        // One lane for Mono, four while only the first four voices sound, else eight.
        const int laneCount = count == 1 ? 1 : ((mask & 0xF0u) != 0 ? 8 : 4);
        const int32_t mode = params.filterModeIndex;
        VoiceParams p = params;
        if (laneCount == 1)
        {
            // One voice: its own scalar control pass.
            for (int i = 1; i < VoiceLanes::maxLanes; ++i)
                lanes.activeUntil[i] = 0.0f;
            lanes.activeUntil[0] = static_cast<float> (voices[0].controlChunk (p, cutoffLog2, lanes, 0, 1, n));
        }
        else
        {
            for (int i = 0; i < laneCount; ++i)
            {
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].controlToLanes (p, lanes, i);
                else
                    lanes.control.ampStage[i] = 0.0f; // a silent lane stays silent
            }
            const VoiceLanes::Settings settings { p.pitchOffset, p.bendSemitones, p.envOctaves, p.accentAmount,
                                                  p.wheelOctaves };
            kernels->controlLanes (lanes, laneCount, n, cutoffLog2, settings);
            for (int i = 0; i < laneCount; ++i)
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].controlFromLanes (lanes, i);
            for (int i = laneCount; i < VoiceLanes::maxLanes; ++i)
                lanes.activeUntil[i] = 0.0f;
        }

        const int entries = n * laneCount;

        if (laneCount > 1 && p.subGain == 0.0f && p.subFmDepth == 0.0f)
        {
            // A silent sub that modulates nothing: the oscillators' phases in lanes.
            for (int i = 0; i < laneCount; ++i)
            {
                const int until = ((mask >> i) & 1u) != 0 ? static_cast<int> (lanes.activeUntil[i]) : 0;
                if (until > 0)
                    voices[static_cast<size_t> (i)].phasesToLanes (p, lanes, i, laneCount, until);
                else
                    lanes.phases.activeUntil[i] = 0.0;
            }
            kernels->phaseLanes (lanes, laneCount, n, static_cast<double> (p.subRatio), p.squareWave != 0);
            for (int i = 0; i < laneCount; ++i)
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].phasesFromLanes (p, lanes, i, laneCount,
                                                                     static_cast<int> (lanes.activeUntil[i]));
        }
        else
        {
            for (int i = 0; i < laneCount; ++i)
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].oscillatorChunk (p, lanes, i, laneCount,
                                                                     static_cast<int> (lanes.activeUntil[i]));
        }
        const float sampleRate = static_cast<float> (voices[0].sampleRate);
        kernels->cutoffCoefficients (lanes.exponent, lanes.coefficient, entries, sampleRate);
        if (quality == OscillatorQuality::high)
        {
            for (int i = 0; i < laneCount; ++i)
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].highStateToLane (lanes, i);
            kernels->filterAndSumHigh (lanes, laneCount, n, mode, resonance, voices[0].dcShare, out);

            for (int i = 0; i < laneCount; ++i)
                if ((mask >> i) & 1u)
                    voices[static_cast<size_t> (i)].highStateFromLane (lanes, i);
            return;
        }

        for (int i = 0; i < laneCount; ++i)
            if ((mask >> i) & 1u)
                voices[static_cast<size_t> (i)].filterStateToLane (mode, lanes, i);

        kernels->filterAndSum (lanes, laneCount, n, mode, resonance, out);

        for (int i = 0; i < laneCount; ++i)
            if ((mask >> i) & 1u)
                voices[static_cast<size_t> (i)].filterStateFromLane (mode, lanes, i);
    }

    // A chunk in the plain form inside the fast one; the work the forms keep differently is
    // forgotten on the way in and out.
    void renderPlainChunk (const VoiceParams& params, const float* cutoffLog2, const float* resonance, float* out,
                           int n) noexcept
    {
        VoiceParams p = params;
        for (auto& v : voices)
            v.forgetKeptWork();
        for (int j = 0; j < n; ++j)
        {
            p.cutoffLog2 = cutoffLog2[j];
            p.filterResonance = resonance[j];
            out[j] = renderPlain (p);
        }
        for (auto& v : voices)
            v.forgetKeptWork();
    }

    // false (the default): render in the fast form; true: in the plain form.
    void setUsePlainForms (bool plain) noexcept
    {
        if (plain == usePlainForms)
            return;
        usePlainForms = plain;
        for (auto& v : voices)
            v.forgetKeptWork();
        chooseStepAdder();
    }

    // The oscillators' band-limiting and the filters' rate, for every voice at once: a sounding
    // voice crossfades to the new filter within a few milliseconds (Voice::setQuality), so a
    // change reaches a held or legato note too.
    void setQuality (OscillatorQuality newQuality) noexcept
    {
        quality = newQuality;
        for (auto& v : voices)
            v.setQuality (quality);
    }

    OscillatorQuality getQuality() const noexcept { return quality; }

    bool usesPlainForms() const noexcept { return usePlainForms; }

    // The vectorised kernels the fast form uses: the best for this CPU unless a test asks for the
    // baseline ones.
    void setKernels (const VoiceKernels& k) noexcept
    {
        kernels = &k;
        chooseStepAdder();
    }

    int countSounding() const noexcept
    {
        return static_cast<int> (std::count_if (voices.begin(), voices.end(),
                                                [] (const Voice& v) { return v.isSounding(); }));
    }

    // Velocity 96/127 and up is accented; 95/127 is not.
    static bool isAccented (float velocity) noexcept { return velocity >= 0.75f; }

private:
    bool usePlainForms = false;
    const VoiceKernels* kernels = &VoiceKernels::forThisCpu();
    VoiceLanes lanes;
    OscillatorQuality quality = OscillatorQuality::standard;
    std::array<float, 8> lastEnvelopeSettings {};
    bool envelopesSetUp = false;

    void chooseStepAdder() noexcept
    {
        for (auto& v : voices)
            v.highOsc.addStep = usePlainForms ? &addStepPlain : kernels->addStep;
    }

    static bool isValidNote (int note) noexcept { return note >= 0 && note < numNotes; }

    bool glideAllowed (int note, float from, bool allowed) const noexcept
    {
        const float n = static_cast<float> (note);
        switch (glideModeIndex)
        {
            case glideBoth: return allowed;
            case glideUp: return allowed && n > from + 0.001f;
            case glideDown: return allowed && n < from - 0.001f;
            case glideOff:
            default: return false;
        }
    }

    Voice& chooseVoice (int note) noexcept
    {
        for (auto& v : voices)
            if (! v.ampEnv.isIdle() && v.targetNote == note)
                return v;

        for (auto& v : voices)
            if (v.ampEnv.isIdle())
                return v;

        Voice* oldestReleasing = nullptr;
        for (auto& v : voices)
            if (v.ampEnv.stage == EnvelopeStage::Release
                && (oldestReleasing == nullptr || v.ageStamp < oldestReleasing->ageStamp))
                oldestReleasing = &v;
        if (oldestReleasing != nullptr)
            return *oldestReleasing;

        Voice* oldest = &voices[0];
        for (auto& v : voices)
            if (v.ageStamp < oldest->ageStamp)
                oldest = &v;
        return *oldest;
    }

    // A (re)triggered note: the voice takes the note and starts both envelopes from where they
    // are. A voice that was silent lines its sub-oscillator up with the main oscillator.
    void triggerNote (Voice& v, int note, float velocity, float from, bool glide, bool wasIdle) noexcept
    {
        v.targetNote = note;
        v.velocity = velocity;
        v.accented = isAccented (velocity);
        v.currentPitch = glide ? from : static_cast<float> (note);
        v.gliding = glide;
        v.ageStamp = noteCounter;
        if (wasIdle)
        {
            v.subOsc.lockPhase = true;
            v.setQuality (quality);
            v.highFilter.reset(); // a note from silence starts its filter and DC blocker at rest
            v.handoverLeft = 0;
        }
        startVoice (v);
    }

    static void startVoice (Voice& v) noexcept
    {
        v.filterEnv.start();
        v.ampEnv.start();
    }

    static void releaseVoice (Voice& v) noexcept
    {
        v.filterEnv.release();
        v.ampEnv.release();
    }

    void removeFromStack (int note) noexcept
    {
        noteStack.erase (std::remove (noteStack.begin(), noteStack.end(), note), noteStack.end());
    }

    void forgetKeys() noexcept
    {
        sustained.fill (false);
        keyDown.fill (false);
    }
};
