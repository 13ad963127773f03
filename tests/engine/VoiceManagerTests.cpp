/*
 * Plays notes into a VoiceManager and checks which voice takes each one, where its pitch starts
 * and which stage its envelopes are in. In Mono voice 0 carries the line and a stack of held notes
 * decides where a release returns to; in Poly a note goes to a voice of its own, stealing one when
 * none is free. The fixture prepares the manager first and sets the envelopes second, then the
 * tests render just enough samples to reach the stage they need. Later tests cover choke, reset
 * and prepare, the equality of the manager's own render with a sum over the voices, and the reuse
 * of envelope coefficients.
 */
#include "engine/VoiceManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// GoogleTest builds a new fixture for each test, so changes to vm and p never reach the next test.
// Within one test they persist, which is why the loops over modes call reset themselves.
struct VoiceManagerFixture : ::testing::Test
{
    VoiceManager vm;
    VoiceParams p;

    void SetUp() override
    {
        // Must come before the envelopes are set: their coefficients are worked out from the
        // sample rate that prepare hands to the voices.
        vm.prepare (48000.0);
        setUpEnvelopes();
    }

    // Writes to the envelopes directly, past setEnvelopeParameters. Changing an envelope time in p
    // afterwards has no effect until one of the two is called again.
    void setUpEnvelopes()
    {
        for (auto& v : vm.voices)
        {
            v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
            v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
        }
    }

    // Renders as the processor does: voice 0 alone in Mono, all eight in Poly.
    void render (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            if (vm.voiceModeIndex == VoiceManager::poly)
                for (auto& v : vm.voices)
                    v.render (p);
            else
                vm.voices[0].render (p);
        }
    }

    // Gives up after 48000 samples, one second at the fixture's rate. The voice must be one that
    // render reaches, so in Mono only voice 0 will do. A failed ASSERT leaves this helper but not
    // the test that called it.
    void renderUntilSilent (Voice& v)
    {
        for (int i = 0; i < 48000 && v.isSounding(); ++i)
            render (1);
        ASSERT_FALSE (v.isSounding());
    }

    Voice& mono() { return vm.voices[0]; }
    EnvelopeStage ampStage (int i) { return vm.voices[static_cast<size_t> (i)].ampEnv.stage; }
};

TEST_F (VoiceManagerFixture, StartsWithTheDocumentedDefaults)
{
    VoiceManager fresh;
    EXPECT_EQ (fresh.voiceModeIndex, VoiceManager::mono);
    EXPECT_EQ (fresh.glideModeIndex, VoiceManager::glideBoth);
    EXPECT_TRUE (fresh.legatoSlide);
    EXPECT_FALSE (fresh.sustainPedal);
    // A negative last note means that there is nothing to glide from yet; the first note then
    // starts on its own pitch.
    EXPECT_LT (fresh.lastNote, 0.0f);
    EXPECT_EQ (fresh.lastVelocity, 1.0f);
    EXPECT_EQ (fresh.noteCounter, 0u);
    EXPECT_TRUE (fresh.noteStack.empty());
    // Room for all 128 MIDI notes up front, so that holding more keys never has to allocate during
    // playing.
    EXPECT_GE (fresh.noteStack.capacity(), 128u);
}

TEST_F (VoiceManagerFixture, MonoLegatoSlidesUpAndBackWithoutNewAttacks)
{
    vm.noteOn (60, 0.5f);
    render (2000); // past the attack, into Decay
    ASSERT_EQ (mono().ampEnv.stage, EnvelopeStage::Decay);

    vm.noteOn (64, 0.5f);
    EXPECT_EQ (mono().targetNote, 64);
    EXPECT_TRUE (mono().gliding);
    EXPECT_EQ (mono().currentPitch, 60.0f); // slides from the sounding pitch
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Decay);
    EXPECT_EQ (mono().filterEnv.stage, EnvelopeStage::Decay);
    // 200 samples are about 4 ms, short enough to catch the pitch between the two notes.
    render (200);
    EXPECT_GT (mono().currentPitch, 60.0f);
    EXPECT_LT (mono().currentPitch, 64.0f);

    // 60 is still held below 64 in the stack, so this release slides back instead of ending the
    // line. It also makes 60 the last note again.
    vm.noteOff (64);
    EXPECT_EQ (mono().targetNote, 60);
    EXPECT_TRUE (mono().gliding);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Decay);
    EXPECT_EQ (vm.lastNote, 60.0f);

    vm.noteOff (60);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Release);
    EXPECT_EQ (mono().filterEnv.stage, EnvelopeStage::Release);
}

// Legato is decided by keys still held, not by sound still heard: the release tail is audible, but
// the stack is empty when 64 arrives.
TEST_F (VoiceManagerFixture, MonoLegatoDetachedNoteRetriggersWithoutGlide)
{
    vm.noteOn (60, 0.5f);
    render (2000);
    vm.noteOff (60);
    render (10); // still releasing
    ASSERT_EQ (mono().ampEnv.stage, EnvelopeStage::Release);
    vm.noteOn (64, 0.5f);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Attack);
    EXPECT_FALSE (mono().gliding);
    EXPECT_EQ (mono().currentPitch, 64.0f);
}

TEST_F (VoiceManagerFixture, MonoWithoutLegatoGlidesFromTheLastNoteAfterSilence)
{
    vm.legatoSlide = false;
    vm.noteOn (60, 0.5f);
    render (2000);
    vm.noteOff (60);
    // With the voice silent, the glide's start can only come from the remembered last note.
    renderUntilSilent (mono());
    vm.noteOn (64, 0.5f);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Attack);
    EXPECT_TRUE (mono().gliding);
    EXPECT_EQ (mono().currentPitch, 60.0f);
    EXPECT_TRUE (mono().subOsc.lockPhase); // a start on a silent voice re-aligns the sub
}

// The same overlap that continues the envelopes with legato on restarts them here. The sub's phase
// is left alone because the voice never fell silent.
TEST_F (VoiceManagerFixture, MonoWithoutLegatoOverlappedNotesRetriggerAndGlide)
{
    vm.legatoSlide = false;
    vm.noteOn (60, 0.5f);
    render (2000);
    vm.noteOn (64, 0.5f);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Attack);
    EXPECT_TRUE (mono().gliding);
    EXPECT_FALSE (mono().subOsc.lockPhase); // the voice was sounding
}

struct GlideModeCase
{
    int mode;
    int first, second;
    bool glides;
};

TEST_F (VoiceManagerFixture, MonoGlideModesDecideTheSlide)
{
    const GlideModeCase cases[] = {
        { VoiceManager::glideOff, 60, 64, false },  { VoiceManager::glideBoth, 60, 64, true },
        { VoiceManager::glideBoth, 64, 60, true },  { VoiceManager::glideUp, 60, 64, true },
        { VoiceManager::glideUp, 64, 60, false },   { VoiceManager::glideDown, 64, 60, true },
        { VoiceManager::glideDown, 60, 64, false },
    };
    for (const auto& c : cases)
    {
        // The last note survives a reset, but with legato on a detached note starts on its own
        // pitch, so one case does not slide into the next.
        vm.reset();
        vm.glideModeIndex = c.mode;
        vm.noteOn (c.first, 0.5f);
        render (2000);
        vm.noteOn (c.second, 0.5f);
        EXPECT_EQ (mono().gliding, c.glides) << c.mode << ": " << c.first << " to " << c.second;
        // Legato on: the envelopes continue either way, and without glide the pitch steps.
        EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Decay);
        // A glide leaves the pitch on the first note at the moment of the second note-on. In the
        // glideUp case from 64 to 60 the direction does not match, so the pitch is 60 at once.
        EXPECT_EQ (mono().currentPitch, c.glides ? static_cast<float> (c.first) : static_cast<float> (c.second));
    }
}

TEST_F (VoiceManagerFixture, MonoReleasingASilentHeldKeyChangesNothing)
{
    vm.noteOn (60, 0.5f);
    vm.noteOn (64, 0.5f);
    render (500);
    // A copy of the whole voice, so the comparison is with its state before the key was released.
    const Voice before = mono();
    vm.noteOff (60);
    EXPECT_EQ (mono().targetNote, before.targetNote);
    EXPECT_EQ (mono().ampEnv.stage, before.ampEnv.stage);
    EXPECT_EQ (mono().currentPitch, before.currentPitch);
    // The silent key does leave the stack; otherwise releasing 64 below would slide back to a key
    // no longer held.
    EXPECT_EQ (vm.noteStack, std::vector<int32_t> { 64 });

    vm.noteOff (64);
    EXPECT_EQ (mono().ampEnv.stage, EnvelopeStage::Release);
    EXPECT_TRUE (vm.noteStack.empty());
}

// Pressing a held note again moves it to the top instead of adding it twice, which is what bounds
// the stack at 128 entries.
TEST_F (VoiceManagerFixture, MonoStackHoldsEachNoteOnceAndNeverReallocates)
{
    vm.noteOn (60, 0.5f);
    vm.noteOn (60, 0.7f);
    EXPECT_EQ (vm.noteStack, std::vector<int32_t> { 60 });
    vm.noteOn (64, 0.5f);
    vm.noteOn (60, 0.5f);
    EXPECT_EQ (vm.noteStack, (std::vector<int32_t> { 64, 60 }));

    // The same address after the loop shows that the vector never moved its storage.
    const int32_t* storage = vm.noteStack.data();
    // 37 is odd and so shares no factor with 128: each round visits all 128 notes once, in a
    // scattered order. That makes 384 note-ons for 128 entries.
    for (int round = 0; round < 3; ++round)
        for (int note = 0; note < 128; ++note)
            vm.noteOn ((note * 37 + round) % 128, 0.5f);
    EXPECT_EQ (vm.noteStack.size(), 128u);
    EXPECT_EQ (vm.noteStack.data(), storage);
}

// The stack stores notes without velocities, so the return to 60 plays at 0.9, the velocity of the
// latest note-on, and not at its own 0.3.
TEST_F (VoiceManagerFixture, MonoReturnUsesTheLastVelocity)
{
    vm.noteOn (60, 0.3f);
    vm.noteOn (64, 0.9f);
    EXPECT_TRUE (mono().accented);
    vm.noteOff (64);
    EXPECT_EQ (mono().velocity, 0.9f);
    EXPECT_TRUE (mono().accented);
}

TEST_F (VoiceManagerFixture, AccentStartsAtVelocity96)
{
    struct Case
    {
        int midiVelocity;
        bool accented;
    };
    for (int mode : { VoiceManager::mono, VoiceManager::poly })
        for (const Case c : { Case { 95, false }, Case { 96, true }, Case { 127, true }, Case { 1, false } })
        {
            // Frees the voices, so that in Poly too the note lands on voice 0, the one checked
            // below.
            vm.reset();
            vm.voiceModeIndex = mode;
            // The threshold lies between 95 / 127 = 0.748 and 96 / 127 = 0.756.
            vm.noteOn (50, static_cast<float> (c.midiVelocity) / 127.0f);
            const auto& v = vm.voices[0];
            EXPECT_EQ (v.accented, c.accented) << "mode " << mode << " velocity " << c.midiVelocity;
        }
}

// All eight voices are held, so age alone decides. Once voice 0 has been taken it is the youngest,
// and the next note takes voice 1.
TEST_F (VoiceManagerFixture, PolyNinthNoteTakesTheOldestVoice)
{
    vm.voiceModeIndex = VoiceManager::poly;
    for (int i = 0; i < 8; ++i)
        vm.noteOn (60 + i, 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (vm.voices[static_cast<size_t> (i)].targetNote, 60 + i);
    render (100);
    vm.noteOn (70, 0.5f);
    EXPECT_EQ (vm.voices[0].targetNote, 70);
    vm.noteOn (71, 0.5f);
    EXPECT_EQ (vm.voices[1].targetNote, 71);
}

// Voice 5 is released first but voice 3 was started first, which tells the two possible orders
// apart: the start counts, not the release.
TEST_F (VoiceManagerFixture, PolyStealsTheEarliestStartedReleasingVoiceButAFreeOneFirst)
{
    vm.voiceModeIndex = VoiceManager::poly;
    for (int i = 0; i < 8; ++i)
        vm.noteOn (60 + i, 0.5f);
    render (100);
    vm.noteOff (65); // voice 5 releases
    vm.noteOff (63); // voice 3, started earlier, releases
    render (10);
    vm.noteOn (70, 0.5f);
    EXPECT_EQ (vm.voices[3].targetNote, 70);
    EXPECT_EQ (ampStage (3), EnvelopeStage::Attack);

    // Once voice 5's release has finished it is free and taken before any stealing.
    renderUntilSilent (vm.voices[5]);
    // Puts a releasing voice beside the free one, so the next note really has a choice.
    vm.noteOff (61); // voice 1 releasing, but voice 5 is free
    vm.noteOn (72, 0.5f);
    EXPECT_EQ (vm.voices[5].targetNote, 72);
    EXPECT_EQ (ampStage (1), EnvelopeStage::Release);
}

TEST_F (VoiceManagerFixture, PolyRepeatedNoteRetriggersItsOwnReleasingVoice)
{
    vm.voiceModeIndex = VoiceManager::poly;
    vm.noteOn (60, 0.5f);
    vm.noteOn (64, 0.5f);
    render (3000);
    vm.noteOff (64);
    render (300);
    const float level = vm.voices[1].ampEnv.level;
    ASSERT_EQ (ampStage (1), EnvelopeStage::Release);
    ASSERT_GT (level, 0.0f);

    vm.noteOn (64, 0.5f);
    EXPECT_EQ (ampStage (1), EnvelopeStage::Attack);
    // Keeping the level avoids a jump down to zero at the restart.
    EXPECT_EQ (vm.voices[1].ampEnv.level, level); // the attack starts from here
    EXPECT_FALSE (vm.voices[1].subOsc.lockPhase);
    // Voice 2 would have been the next free one; still idle, it shows that the repeat did not use
    // a second voice.
    EXPECT_EQ (ampStage (2), EnvelopeStage::Idle);
}

// The glide's start belongs to the manager and not to the voice: voice 2 has never played, yet it
// starts at 64, the note voice 1 took just before.
TEST_F (VoiceManagerFixture, PolyGlideStartsFromThePreviousNoteOnAnyVoice)
{
    vm.voiceModeIndex = VoiceManager::poly;
    vm.noteOn (60, 0.5f);
    EXPECT_EQ (vm.voices[0].currentPitch, 60.0f); // no earlier note to glide from
    vm.noteOn (64, 0.5f);
    EXPECT_TRUE (vm.voices[1].gliding);
    EXPECT_EQ (vm.voices[1].currentPitch, 60.0f);
    vm.noteOn (55, 0.5f);
    EXPECT_EQ (vm.voices[2].currentPitch, 64.0f);
    EXPECT_TRUE (vm.voices[2].subOsc.lockPhase);

    // 55 to 50 is a step down, so with glideUp the new voice starts on its own pitch.
    vm.glideModeIndex = VoiceManager::glideUp;
    vm.noteOn (50, 0.5f);
    EXPECT_FALSE (vm.voices[3].gliding);
    EXPECT_EQ (vm.voices[3].currentPitch, 50.0f);
}

TEST_F (VoiceManagerFixture, PolyNoteOffReleasesOnlyThatNote)
{
    vm.voiceModeIndex = VoiceManager::poly;
    vm.noteOn (60, 0.5f);
    vm.noteOn (64, 0.5f);
    vm.noteOff (60);
    EXPECT_EQ (ampStage (0), EnvelopeStage::Release);
    // Nothing has been rendered since the note-on, so a voice left alone is still in Attack.
    EXPECT_EQ (ampStage (1), EnvelopeStage::Attack);
}

TEST_F (VoiceManagerFixture, AllNotesOffRingsOutWhileResetSilencesAtOnce)
{
    for (int mode : { VoiceManager::mono, VoiceManager::poly })
    {
        vm.reset();
        vm.voiceModeIndex = mode;
        vm.noteOn (60, 0.5f);
        vm.noteOn (64, 0.5f);
        render (500);
        vm.allNotesOff();
        EXPECT_TRUE (vm.noteStack.empty());
        EXPECT_FALSE (vm.keyDown[60]);
        EXPECT_EQ (ampStage (0), EnvelopeStage::Release) << mode;
        // Still sounding after allNotesOff, because the release has only just begun.
        EXPECT_NE (vm.voices[0].render (p), 0.0f);
    }

    vm.noteOn (60, 0.5f);
    render (500);
    // Set by hand on keys without a note, so that the checks show reset clearing the key tables
    // and not just the keys of sounding voices.
    vm.keyDown[61] = vm.sustained[62] = true;
    vm.reset();
    EXPECT_EQ (vm.countSounding(), 0);
    for (const auto& v : vm.voices)
    {
        EXPECT_EQ (v.ampEnv.level, 0.0f);
        EXPECT_EQ (v.filterEnv.level, 0.0f);
        EXPECT_EQ (v.subOsc.phase, 0.0);
        EXPECT_EQ (v.filter.ladder.z4, 0.0f);
        EXPECT_EQ (v.accentSweep, 0.0f);
    }
    EXPECT_FALSE (vm.keyDown[61]);
    EXPECT_FALSE (vm.sustained[62]);
    // The next glide can therefore still start from the note played before the reset.
    EXPECT_EQ (vm.lastNote, 60.0f); // survives
    EXPECT_EQ (vm.voices[0].render (p), 0.0f);
}

TEST_F (VoiceManagerFixture, AChokeSilencesItsKeyAtOnceAndLeavesTheOthers)
{
    // Poly: the choked key's voice is silent at once, the other note plays on.
    vm.voiceModeIndex = VoiceManager::poly;
    vm.noteOn (60, 0.5f);
    vm.noteOn (64, 0.5f);
    render (500);
    // Unlike noteOff, a choke skips the release stage: the level is zero before another sample is
    // rendered. It also clears the key's down flag, which noteOff leaves set.
    vm.chokeNote (64);
    EXPECT_EQ (ampStage (1), EnvelopeStage::Idle);
    EXPECT_EQ (vm.voices[1].ampEnv.level, 0.0f);
    EXPECT_EQ (vm.voices[1].render (p), 0.0f);
    EXPECT_NE (ampStage (0), EnvelopeStage::Idle);
    EXPECT_FALSE (vm.keyDown[64]);
    EXPECT_TRUE (vm.keyDown[60]);

    // Mono: choking the sounding key goes back to the key still held, as a note-off does.
    vm.reset();
    vm.voiceModeIndex = VoiceManager::mono;
    vm.noteOn (60, 0.5f);
    vm.noteOn (64, 0.5f);
    render (500);
    // With 60 still held the line goes on, so in Mono a choke silences the voice only when no
    // other key remains.
    vm.chokeNote (64);
    EXPECT_EQ (mono().targetNote, 60);
    EXPECT_NE (ampStage (0), EnvelopeStage::Idle);
    EXPECT_EQ (vm.noteStack, std::vector<int32_t> { 60 });

    // Mono: choking the last key silences the line at once; a choke of a key not sounding, or
    // outside the range, changes nothing.
    vm.chokeNote (61);
    vm.chokeNote (200);
    EXPECT_NE (ampStage (0), EnvelopeStage::Idle);
    vm.chokeNote (60);
    EXPECT_EQ (ampStage (0), EnvelopeStage::Idle);
    EXPECT_TRUE (vm.noteStack.empty());
    EXPECT_EQ (mono().render (p), 0.0f);

    // The pedal holds a released note but not a choked one.
    vm.sustainPedal = true;
    vm.noteOn (62, 0.5f);
    // Must follow the note-on, which clears this flag for its key.
    vm.sustained[62] = true;
    vm.chokeNote (62);
    EXPECT_FALSE (vm.sustained[62]);
    EXPECT_EQ (ampStage (0), EnvelopeStage::Idle);
}

TEST_F (VoiceManagerFixture, NoteOnMarksTheKeyAndPrepareForgetsEverything)
{
    // Set beforehand to show that a new press takes the key back from the pedal.
    vm.sustained[60] = true;
    vm.noteOn (60, 0.5f);
    EXPECT_TRUE (vm.keyDown[60]);
    EXPECT_FALSE (vm.sustained[60]);
    EXPECT_EQ (vm.noteCounter, 1u);
    // The counter is raised first and then stamped on the voice, so the first note carries 1.
    // Voice stealing needs these stamps to tell which note started earlier.
    EXPECT_EQ (vm.voices[0].ageStamp, 1u);

    vm.noteOff (60);
    EXPECT_TRUE (vm.keyDown[60]); // the processor's handler clears it, not noteOff

    vm.noteOn (62, 0.5f);
    vm.prepare (96000.0);
    EXPECT_TRUE (vm.noteStack.empty());
    EXPECT_FALSE (vm.keyDown[62]);
    EXPECT_LT (vm.lastNote, 0.0f);
    EXPECT_EQ (vm.countSounding(), 0);
    EXPECT_EQ (vm.voices[0].sampleRate, 96000.0);
    // prepare leaves the counter running. Two notes have been played, and later stamps go on
    // rising from here.
    EXPECT_EQ (vm.noteCounter, 2u);
}

TEST_F (VoiceManagerFixture, EngineRenderEqualsTheVoiceByVoiceSumBitForBit)
{
    for (int mode : { VoiceManager::mono, VoiceManager::poly })
    {
        vm.reset();
        vm.voiceModeIndex = mode;
        vm.setUsePlainForms (true); // the fast form has its own bound (EngineAccuracyTests)
        // Copied after the mode and the plain forms are set, so both managers start from identical
        // state. From here on they must receive the same events in the same order.
        VoiceManager plain = vm;
        p.subGain = 0.5f;
        p.filterModeIndex = filterLp24;
        int mismatches = 0;
        for (int i = 0; i < 48000; ++i)
        {
            if (i % 3000 == 0) // overlapping notes, some voices idle, some releasing
                for (VoiceManager* m : { &vm, &plain })
                {
                    // Step k = i / 3000 plays one of six notes from 40 to 65 and releases the one
                    // played five steps earlier. At k = 5 it plays 65 and releases 40 + 90 % 30 =
                    // 40, the note of k = 0. The velocities alternate between accented and not.
                    m->noteOn (40 + (i / 3000) * 5 % 30, (i / 3000) % 2 == 0 ? 0.9f : 0.5f);
                    m->noteOff (40 + ((i / 3000) + 13) * 5 % 30);
                }
            // Switches the filter halfway, so both of its structures take part in the comparison.
            // The LP 24 setting above restores the start for the next mode.
            if (i == 24000)
                p.filterModeIndex = filterBp;
            // Sweeps the cutoff between 2^8.5 and 2^9.5, about 362 to 724 Hz. Both managers read
            // the same p, so it may only change before either has rendered the sample.
            p.cutoffLog2 = 9.0f + 0.5f * std::sin (static_cast<float> (i) * 0.001f);

            // Float addition depends on its order, so the sum starts at zero and runs from voice 0
            // upwards. The manager has to add in an order that rounds the same way.
            float expected = 0.0f;
            if (mode == VoiceManager::poly)
                for (auto& v : plain.voices)
                    expected += v.render (p);
            else
                expected = plain.voices[0].render (p);
            const float actual = vm.render (p);
            // Compares the bits and not the values: 0.0 and -0.0 count as different here, though
            // == would call them equal.
            if (std::memcmp (&actual, &expected, sizeof (float)) != 0)
                ++mismatches;
        }
        EXPECT_EQ (mismatches, 0) << "mode " << mode;
        EXPECT_EQ (vm.countSounding(), plain.countSounding());
        if (mode == VoiceManager::poly)
        {
            // Guards the test itself: with a single voice sounding, the sum would prove little.
            EXPECT_GT (vm.countSounding(), 1);
        }
    }
}

// -1 and 128 are the nearest values outside 0 to 127. An ignored note must not advance the counter
// either, or it would shift the ages used for stealing.
TEST_F (VoiceManagerFixture, NotesOutsideTheMidiRangeAreIgnored)
{
    for (int note : { -1, 128, 1000 })
    {
        vm.noteOn (note, 0.5f);
        vm.noteOff (note);
    }
    EXPECT_EQ (vm.countSounding(), 0);
    EXPECT_TRUE (vm.noteStack.empty());
    EXPECT_EQ (vm.noteCounter, 0u);
}
} // namespace

TEST_F (VoiceManagerFixture, EnvelopeSettingsAreTakenAgainOnlyWhenTheyOrTheRateChange)
{
    auto coefficientsOf = [] (const Envelope& e) {
        return std::array<float, 4> { e.attackCoefficient, e.decayCoefficient, e.releaseCoefficient, e.sustain };
    };
    // Works out the reference on a separate envelope. The rate has to be set first, because
    // setParameters turns times into coefficients with it.
    auto expected = [&] (float attack, float decay, float sustain, float release, double rate) {
        Envelope e;
        e.sampleRate = rate;
        e.setParameters (attack, decay, sustain, release);
        return coefficientsOf (e);
    };
    auto expectEveryVoice = [&] (const std::array<float, 4>& filter, const std::array<float, 4>& amp, const char* when) {
        for (const auto& v : vm.voices)
        {
            EXPECT_EQ (coefficientsOf (v.filterEnv), filter) << when;
            EXPECT_EQ (coefficientsOf (v.ampEnv), amp) << when;
        }
    };

    p.filterAttack = 0.01f, p.filterDecay = 0.3f, p.filterSustain = 0.2f, p.filterRelease = 0.1f;
    p.ampAttack = 0.002f, p.ampDecay = 0.5f, p.ampSustain = 0.7f, p.ampRelease = 0.25f;
    vm.setEnvelopeParameters (p);
    // The times are written out again instead of read from p, which changes further down.
    const auto filter48 = expected (0.01f, 0.3f, 0.2f, 0.1f, 48000.0);
    const auto amp48 = expected (0.002f, 0.5f, 0.7f, 0.25f, 48000.0);
    expectEveryVoice (filter48, amp48, "first block");

    // Unchanged settings leave the coefficients alone: what was set since stays.
    for (auto& v : vm.voices)
        v.ampEnv.setParameters (1.0f, 1.0f, 1.0f, 1.0f);
    // The values of 1.0 written just above act as a marker: had this call worked out the settings
    // again, the amp envelopes would be back at amp48.
    vm.setEnvelopeParameters (p);
    expectEveryVoice (filter48, expected (1.0f, 1.0f, 1.0f, 1.0f, 48000.0), "unchanged settings");

    // Any one of the eight settings changed takes them all again.
    p.ampRelease = 0.5f;
    // Only the release differs, yet the attack, decay and sustain overwritten by the marker must
    // come back too.
    vm.setEnvelopeParameters (p);
    expectEveryVoice (filter48, expected (0.002f, 0.5f, 0.7f, 0.5f, 48000.0), "a release changed");

    // A new rate takes them again with the same settings.
    vm.prepare (96000.0);
    // p is the same as in the previous call, so only the new rate can make this one take the
    // settings again.
    vm.setEnvelopeParameters (p);
    expectEveryVoice (expected (0.01f, 0.3f, 0.2f, 0.1f, 96000.0), expected (0.002f, 0.5f, 0.7f, 0.5f, 96000.0),
                      "after prepare");
}
