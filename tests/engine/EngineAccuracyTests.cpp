// The engine's fast form (voices in SIMD lanes, vector exp2, tan and tanh) against its plain form,
// the scalar reference: the same note line through two engines, one per form. The bound: the
// difference at least 100 dB below full scale (RMS) and no sample off by more than 1e-4; where the
// ladder whistles on its own, level and pitch agree within 0.01 dB and 0.1 cent instead. Pitch,
// envelope stages and levels, the sample where a voice falls silent and exact zeros stay exact.

#include "engine/VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace
{
// The processor renders with denormals flushed to zero; so do both forms here.
struct FlushDenormals
{
#if defined(__SSE__) || defined(_M_X64)
    unsigned int saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr (saved | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr (saved); }
#else
    FlushDenormals() {}
    ~FlushDenormals() {}
#endif
};

struct Sound
{
    const char* name;
    int32_t voiceMode = VoiceManager::mono;
    int32_t filterMode = filterLp24;
    float resonance = 0.65f;
    int32_t square = 0;
    int32_t subWave = subSquare;
    float subRatio = 0.5f;
    float subGain = 0.0f;
    float subFm = 0.0f;
    float subFmEnv = 0.0f;
    int32_t glideMode = VoiceManager::glideBoth;
    float glideSeconds = 0.06f;
    bool legato = true;
    float accent = 0.5f;
    float envOctaves = 3.3f;
    float cutoffLog2 = 8.714246f;
    float sweepOctaves = 1.0f; // cutoff sweep depth (an LFO), every sample
    float resonanceSweep = 0.0f;
    float bend = 0.0f;
};

// A table of sounds across the filter modes, glide, accent, the sub's shapes and FM, both voice
// modes, and resonance up to just below the ladder's own oscillation.
const Sound sounds[] = {
    { "default LP24" },
    { "LP18 high resonance", VoiceManager::mono, filterLp18, 0.95f },
    { "LP12 square sub sine FM", VoiceManager::mono, filterLp12, 0.8f, 1, subSine, 0.5f, 0.6f, 1.0f, 0.5f },
    { "BP saw sub pulse", VoiceManager::mono, filterBp, 0.9f, 0, subPulse25, 0.25f, 0.7f, 0.3f, 0.0f },
    { "HP sub saw FM", VoiceManager::mono, filterHp, 0.5f, 0, subSaw, 0.5f, 0.4f, 0.8f, 1.0f },
    { "LP24 triangle sub, glide off, legato off", VoiceManager::mono, filterLp24, 0.3f, 1, subTriangle, 0.5f,
      0.8f, 0.0f, 0.0f, VoiceManager::glideOff, 0.06f, false },
    { "LP24 glide up, long glide, no accent", VoiceManager::mono, filterLp24, 0.85f, 0, subSquare, 0.25f, 0.3f,
      0.2f, 0.0f, VoiceManager::glideUp, 0.4f, true, 0.0f },
    { "LP24 full accent, deep envelope, bend", VoiceManager::mono, filterLp24, 0.7f, 0, subSquare, 0.5f, 0.0f,
      0.0f, 0.0f, VoiceManager::glideDown, 0.03f, true, 1.0f, 6.0f, 8.0f, 2.0f, 0.2f, -1.5f },
    { "Poly LP24", VoiceManager::poly },
    { "Poly LP24 square, glide up", VoiceManager::poly, filterLp24, 0.8f, 1, subSquare, 0.25f, 0.0f, 0.0f, 0.0f,
      VoiceManager::glideUp, 0.08f },
    { "Poly LP18 square sub FM", VoiceManager::poly, filterLp18, 0.9f, 1, subSine, 0.5f, 0.5f, 0.7f, 0.3f },
    { "Poly LP12 glide both", VoiceManager::poly, filterLp12, 0.6f, 0, subSaw, 0.25f, 0.4f, 0.0f, 0.0f,
      VoiceManager::glideBoth, 0.1f },
    { "Poly BP resonance sweep", VoiceManager::poly, filterBp, 0.5f, 0, subPulse25, 0.5f, 0.3f, 0.5f, 1.0f,
      VoiceManager::glideDown, 0.06f, true, 0.8f, 3.3f, 9.5f, 1.5f, 0.45f },
    { "Poly HP accent", VoiceManager::poly, filterHp, 0.75f, 1, subSquare, 0.5f, 0.6f, 0.0f, 0.0f,
      VoiceManager::glideOff, 0.06f, true, 1.0f },
};

const double rates[] = { 44100.0, 48000.0, 96000.0 };

VoiceParams paramsFor (const Sound& s)
{
    VoiceParams p;
    p.squareWave = s.square;
    p.filterModeIndex = s.filterMode;
    p.filterResonance = s.resonance;
    p.subWaveIndex = s.subWave;
    p.subRatio = s.subRatio;
    p.subGain = s.subGain;
    p.subFmDepth = s.subFm;
    p.subFmEnvAmount = s.subFmEnv;
    p.glideSeconds = s.glideSeconds;
    p.accentAmount = s.accent;
    p.envOctaves = s.envOctaves;
    p.cutoffLog2 = s.cutoffLog2;
    p.bendSemitones = s.bend;
    p.ampSustain = 0.8f;
    p.ampRelease = 0.08f;
    p.filterSustain = 0.2f;
    return p;
}

void setUp (VoiceManager& vm, const Sound& s, double rate, bool plain,
            OscillatorQuality quality = OscillatorQuality::standard)
{
    vm.prepare (rate);
    vm.voiceModeIndex = s.voiceMode;
    vm.glideModeIndex = s.glideMode;
    vm.legatoSlide = s.legato;
    vm.setUsePlainForms (plain);
    vm.setQuality (quality);
}

void setUpEnvelopes (VoiceManager& vm, const VoiceParams& p)
{
    for (auto& v : vm.voices)
    {
        v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
        v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
    }
}

// A sixteenth-note line at 130 bpm over two bars: accents, slides (overlapping notes), detached
// notes and rests long enough for voices to fall silent; in Poly the notes pile up into chords.
struct NoteEvent
{
    int sample;
    int note; // negative: note-off of -note - 1
    float velocity;
};

std::vector<NoteEvent> lineFor (double rate, bool poly)
{
    const int step = static_cast<int> (rate * 60.0 / 130.0 / 4.0);
    const int notes[] = { 33, 45, 36, 48, 33, 40, 43, 45, 31, 43, 33, 33, 45, 36, 38, 40 };
    std::vector<NoteEvent> events;
    for (int n = 0; n < 32; ++n)
    {
        const int at = n * step;
        const int note = notes[n % 16] + (poly ? 12 * (n % 3) : 0);
        if (n % 8 == 7)
            continue; // a rest
        const float velocity = n % 4 == 0 ? 1.0f : (n % 4 == 2 ? 0.8f : 0.55f);
        events.push_back ({ at, note, velocity });
        // Every third note slides into the next (its key is still held when the next arrives).
        const int length = n % 3 == 1 ? step + step / 4 : step / 2;
        events.push_back ({ at + length, -note - 1, 0.0f });
        // In Poly a chord on every bar fills all eight voices, and the line steals from it.
        if (poly && n % 16 == 0)
            for (int interval : { 3, 7, 10, 14, 17, 21 })
            {
                events.push_back ({ at + interval, note + interval, 0.7f });
                events.push_back ({ at + 3 * step, -(note + interval) - 1, 0.0f });
            }
    }
    std::stable_sort (events.begin(), events.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.sample < b.sample; });
    return events;
}

struct Rendering
{
    std::vector<float> out;
    std::vector<uint8_t> silent; // sample by sample: no voice sounds after this sample
    std::vector<uint64_t> stateAtRuns; // a digest of the exact per-voice state after each run
    int mostSounding = 0;
};

// What must stay exact: envelope stages and levels, the pitch and the oscillator phases (gliding
// too), and which voices sound.
uint64_t exactState (const VoiceManager& vm)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h] (const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (const auto& v : vm.voices)
    {
        mix (&v.ampEnv.stage, sizeof v.ampEnv.stage);
        mix (&v.ampEnv.level, sizeof v.ampEnv.level);
        mix (&v.filterEnv.stage, sizeof v.filterEnv.stage);
        mix (&v.filterEnv.level, sizeof v.filterEnv.level);
        mix (&v.currentPitch, sizeof v.currentPitch);
        mix (&v.targetNote, sizeof v.targetNote);
        mix (&v.accentLevel, sizeof v.accentLevel);
        mix (&v.accentSweep, sizeof v.accentSweep);
        mix (&v.mainOsc.phase, sizeof v.mainOsc.phase);
        mix (&v.mainOsc.pending, sizeof v.mainOsc.pending);
        mix (&v.subOsc.phase, sizeof v.subOsc.phase);
        if (v.isSounding())
            mix (&v.pitchIncrement, sizeof v.pitchIncrement);
    }
    return h;
}

// Renders the line through vm as the processor does: runs between note events of varying length
// (so that runs start and end anywhere in the engine's chunks), or sample by sample through
// render(). The cutoff sweeps every sample like an LFO; envelopes are set up at every run.
Rendering renderLine (VoiceManager& vm, const Sound& s, double rate, bool perSample, int seconds = 2)
{
    FlushDenormals flush;
    VoiceParams p = paramsFor (s);
    const auto events = lineFor (rate, s.voiceMode == VoiceManager::poly);
    const int total = static_cast<int> (rate) * seconds;
    Rendering r;
    r.out.resize (static_cast<size_t> (total));
    std::vector<float> cutoff (static_cast<size_t> (total)), resonance (static_cast<size_t> (total));
    for (int i = 0; i < total; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (rate);
        cutoff[static_cast<size_t> (i)] = s.cutoffLog2 + s.sweepOctaves * std::sin (6.2831855f * 0.7f * t);
        resonance[static_cast<size_t> (i)] =
            std::clamp (s.resonance + s.resonanceSweep * std::sin (6.2831855f * 1.3f * t), 0.0f, 1.0f);
    }

    size_t next = 0;
    uint32_t lengths = 12345u;
    for (int i = 0; i < total;)
    {
        for (; next < events.size() && events[next].sample <= i; ++next)
        {
            if (events[next].note >= 0)
                vm.noteOn (events[next].note, events[next].velocity);
            else
                vm.noteOff (-events[next].note - 1);
        }
        setUpEnvelopes (vm, p);
        lengths = lengths * 1664525u + 1013904223u;
        int end = std::min (total, i + 1 + static_cast<int> ((lengths >> 16) % 300u));
        if (next < events.size())
            end = std::min (end, events[next].sample);
        if (perSample)
        {
            for (int j = i; j < end; ++j)
            {
                p.cutoffLog2 = cutoff[static_cast<size_t> (j)];
                p.filterResonance = resonance[static_cast<size_t> (j)];
                r.out[static_cast<size_t> (j)] = vm.render (p);
                r.silent.push_back (vm.countSounding() == 0 ? 1 : 0);
            }
        }
        else
        {
            vm.renderBlock (p, cutoff.data() + i, resonance.data() + i, r.out.data() + i, end - i);
        }
        r.stateAtRuns.push_back (exactState (vm));
        r.mostSounding = std::max (r.mostSounding, vm.countSounding());
        i = end;
    }
    return r;
}

struct Difference
{
    double rmsDb = -400.0;
    double peak = 0.0;
};

Difference compare (const std::vector<float>& fast, const std::vector<float>& plain)
{
    Difference d;
    double sum = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        const double e = static_cast<double> (fast[i]) - static_cast<double> (plain[i]);
        sum += e * e;
        d.peak = std::max (d.peak, std::abs (e));
    }
    const double rms = std::sqrt (sum / static_cast<double> (plain.size()));
    d.rmsDb = rms > 0.0 ? 20.0 * std::log10 (rms) : -400.0;
    return d;
}

struct EngineAccuracy : ::testing::TestWithParam<bool> // true: the baseline (SSE2 / NEON) kernels
{
    void useKernels (VoiceManager& vm) const
    {
        if (GetParam())
            vm.setKernels (VoiceKernels::baseline());
    }
};

// Both qualities: the High oscillators' fast form (vector steps, phases in lanes) is held to the
// same bound against their plain form.
void checkFormsAgree (const EngineAccuracy& fixture, OscillatorQuality quality)
{
    Difference worst;
    for (const Sound& s : sounds)
        for (double rate : rates)
            for (bool perSample : { false, true })
            {
                SCOPED_TRACE (std::string (s.name) + " at " + std::to_string (static_cast<int> (rate))
                              + (perSample ? " sample by sample" : " in runs"));
                VoiceManager fast, plain;
                setUp (fast, s, rate, false, quality);
                setUp (plain, s, rate, true, quality);
                fixture.useKernels (fast);
                const Rendering f = renderLine (fast, s, rate, perSample);
                const Rendering r = renderLine (plain, s, rate, perSample);

                const Difference d = compare (f.out, r.out);
                EXPECT_LE (d.rmsDb, -100.0);
                EXPECT_LE (d.peak, 1e-4);
                EXPECT_TRUE (f.silent == r.silent) << "a voice fell silent on another sample";
                int silenceMismatches = 0;
                for (size_t i = 0; i < r.silent.size(); ++i)
                    if (r.silent[i] != 0 && ! (f.out[i] == 0.0f && r.out[i] == 0.0f))
                        ++silenceMismatches;
                // (On the sample where a Mono voice ends, its envelope at 0 may give the plain
                // form a -0; both are zero.)
                EXPECT_EQ (silenceMismatches, 0) << "silence is exact zero in both forms";
                EXPECT_TRUE (f.stateAtRuns == r.stateAtRuns) << "envelopes, pitch or phases moved apart";

                // The line must really have played and fallen silent in between, and Poly must
                // have filled all eight lanes.
                if (s.voiceMode == VoiceManager::poly)
                {
                    EXPECT_EQ (f.mostSounding, VoiceManager::numVoices);
                }
                const auto silent = std::count (r.out.begin(), r.out.end(), 0.0f);
                EXPECT_GT (silent, 100);
                EXPECT_LT (static_cast<size_t> (silent), r.out.size() / 2);

                if (d.rmsDb > worst.rmsDb)
                    worst.rmsDb = d.rmsDb;
                worst.peak = std::max (worst.peak, d.peak);
                std::printf ("[ bound    ] %-44s %6d Hz %-6s rms %7.1f dB  peak %.2e\n", s.name,
                             static_cast<int> (rate), perSample ? "sample" : "runs", d.rmsDb, d.peak);
            }
    std::printf ("[ worst    ] rms %.1f dB  peak %.2e\n", worst.rmsDb, worst.peak);
}

TEST_P (EngineAccuracy, FastFormStaysWithinTheBoundOfThePlainForm)
{
    checkFormsAgree (*this, OscillatorQuality::standard);
}

TEST_P (EngineAccuracy, HighQualityFastFormStaysWithinTheBoundOfThePlainForm)
{
    checkFormsAgree (*this, OscillatorQuality::high);
}

// The ladder at full resonance whistles on its own: any rounding change shifts the phase of its
// own tone, so the waveforms drift apart while level and pitch agree.
double levelDb (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / static_cast<double> (x.size() - from));
}

// Frequency from the upward zero crossings (linearly interpolated) of a tone.
double pitchHz (const std::vector<float>& x, size_t from, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / (static_cast<double> (x[i - 1]) - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

TEST_P (EngineAccuracy, SelfOscillatingLadderAgreesInLevelAndPitch)
{
    for (double rate : rates)
        for (float cutoffHz : { 300.0f, 1500.0f, 5000.0f })
        {
            SCOPED_TRACE (std::to_string (static_cast<int> (rate)) + " Hz, cutoff " + std::to_string (cutoffHz));
            FlushDenormals flush;
            VoiceParams p;
            p.filterResonance = 1.0f;
            p.cutoffLog2 = std::log2 (cutoffHz);
            p.envOctaves = 0.0f;
            p.keyTrackAmount = 0.0f;
            p.ampSustain = 1.0f;
            std::vector<float> out[2];
            for (int form = 0; form < 2; ++form)
            {
                VoiceManager vm;
                vm.prepare (rate);
                vm.setUsePlainForms (form == 1);
                useKernels (vm);
                setUpEnvelopes (vm, p);
                // A short low note starts the whistle; the filter rings on while the voice is held
                // on a note far below, whose saw only adds harmonics under the tone.
                vm.noteOn (24, 0.6f);
                const int total = static_cast<int> (rate) * 2;
                out[form].resize (static_cast<size_t> (total));
                for (int i = 0; i < total; ++i)
                    out[form][static_cast<size_t> (i)] = vm.render (p);
            }
            const size_t from = out[0].size() / 2;
            const double fastLevel = levelDb (out[0], from), plainLevel = levelDb (out[1], from);
            const double fastPitch = pitchHz (out[0], from, rate), plainPitch = pitchHz (out[1], from, rate);
            ASSERT_GT (plainPitch, 0.5 * cutoffHz) << "the ladder whistles near its cutoff";
            EXPECT_NEAR (fastLevel, plainLevel, 0.01);
            EXPECT_NEAR (1200.0 * std::log2 (fastPitch / plainPitch), 0.0, 0.1);
            std::printf ("[ whistle  ] %6d Hz cutoff %5.0f: level %+.5f dB, pitch %+.5f cent\n", static_cast<int> (rate),
                         static_cast<double> (cutoffHz), fastLevel - plainLevel,
                         1200.0 * std::log2 (fastPitch / plainPitch));
        }
}

INSTANTIATE_TEST_SUITE_P (Kernels, EngineAccuracy, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Baseline" : "BestForCpu"; });

// Timing stays exact to the sample: a voice falls silent on the same sample in both forms, in
// runs of any length and sample by sample, and an engine with nothing sounding gives exact zeros.
TEST (EngineForms, VoicesFallSilentOnTheSameSampleAndSilenceIsExactZero)
{
    for (double rate : rates)
        for (int32_t mode : { VoiceManager::mono, VoiceManager::poly })
        {
            SCOPED_TRACE (std::to_string (static_cast<int> (rate)) + (mode == VoiceManager::poly ? " poly" : " mono"));
            FlushDenormals flush;
            VoiceParams p;
            p.ampRelease = 0.01f;
            VoiceManager fast, plain;
            for (VoiceManager* vm : { &fast, &plain })
            {
                vm->prepare (rate);
                vm->voiceModeIndex = mode;
                vm->setUsePlainForms (vm == &plain);
                setUpEnvelopes (*vm, p);
                vm->noteOn (40, 1.0f);
                if (mode == VoiceManager::poly)
                    vm->noteOn (47, 0.5f);
            }
            int fastSilentAt = -1, plainSilentAt = -1;
            const int total = static_cast<int> (rate / 2);
            for (int i = 0; i < total; ++i)
            {
                if (i == total / 4)
                    for (VoiceManager* vm : { &fast, &plain })
                        vm->allNotesOff();
                const float f = fast.render (p), r = plain.render (p);
                if (fastSilentAt < 0 && fast.countSounding() == 0)
                    fastSilentAt = i;
                if (plainSilentAt < 0 && plain.countSounding() == 0)
                    plainSilentAt = i;
                ASSERT_EQ (fast.countSounding(), plain.countSounding()) << "sample " << i;
                if (plain.countSounding() == 0)
                {
                    ASSERT_EQ (std::memcmp (&f, &r, sizeof f), 0) << "exact zero at sample " << i;
                }
            }
            EXPECT_GT (plainSilentAt, total / 4);
            EXPECT_EQ (fastSilentAt, plainSilentAt);

            float block[300];
            float cutoff[300], resonance[300];
            std::fill (cutoff, cutoff + 300, p.cutoffLog2);
            std::fill (resonance, resonance + 300, p.filterResonance);
            std::fill (block, block + 300, 1.0f);
            fast.renderBlock (p, cutoff, resonance, block, 300);
            const float zero = 0.0f;
            for (float y : block)
                ASSERT_EQ (std::memcmp (&y, &zero, sizeof y), 0);
        }
}

// Switching forms in the middle of a note carries on from the same state, with no jump.
TEST (EngineForms, SwitchingFormsMidNoteContinuesSmoothly)
{
    FlushDenormals flush;
    VoiceParams p;
    VoiceManager a, b;
    for (VoiceManager* vm : { &a, &b })
    {
        vm->prepare (48000.0);
        setUpEnvelopes (*vm, p);
        vm->noteOn (45, 1.0f);
    }
    b.setUsePlainForms (true);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 1000 == 500)
            a.setUsePlainForms (! a.usesPlainForms());
        p.cutoffLog2 = 9.0f + std::sin (static_cast<float> (i) * 3e-4f);
        worst = std::max (worst, std::abs (static_cast<double> (a.render (p)) - b.render (p)));
    }
    EXPECT_LE (worst, 1e-4);
    EXPECT_TRUE (b.usesPlainForms());
}
} // namespace
