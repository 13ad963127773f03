/*
 * Drives a VoiceManager and a VoiceParams through PerformanceControls and checks what pedal,
 * wheel, bend and mode messages leave behind in them. Note-ons go straight to the voice manager,
 * while note-offs go through the controls, where the pedal decides between releasing and holding.
 * No test ticks an envelope, so stages change only through the calls made: a voice that is still
 * held reads Attack. Tests that need one voice per key select poly first; the mono tests keep the
 * default mode and watch voice 0.
 */
#include "engine/PerformanceControls.h"

#include <gtest/gtest.h>

namespace
{
struct PerformanceFixture : ::testing::Test
{
    VoiceManager vm;
    VoiceParams p;
    // Built from vm and p, so it must stay declared after them: members are constructed in
    // declaration order.
    PerformanceControls controls { vm, p };

    void SetUp() override
    {
        vm.prepare (48000.0);
        for (auto& v : vm.voices)
        {
            // Envelope coefficients are worked out from the sample rate when the times are set, so
            // this follows prepare.
            v.filterEnv.setParameters (p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease);
            v.ampEnv.setParameters (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
        }
    }

    // The last argument is the wheel amount, which only matters for modWheel.
    void pedal (bool down) { controls.controllerMoved (PerformanceControls::sustainPedal, down ? 127 : 0, 0.5f); }
    EnvelopeStage ampStage (int i) const { return vm.voices[(size_t) i].ampEnv.stage; }
    bool releasing (int i) const { return ampStage (i) == EnvelopeStage::Release; }
};
} // namespace

TEST_F (PerformanceFixture, PedalHoldsReleasedKeysUntilItIsLifted)
{
    vm.voiceModeIndex = VoiceManager::poly;
    pedal (true);
    vm.noteOn (60, 0.8f);
    vm.noteOn (64, 0.8f);
    controls.noteOff (60);
    EXPECT_FALSE (releasing (0)) << "a key let go keeps sounding while the pedal is down";
    EXPECT_TRUE (vm.sustained[60]);
    EXPECT_FALSE (vm.keyDown[60]);

    // Only 60 is marked as sustained, so voice 0 is released while voice 1, whose key is still
    // down, is left alone.
    pedal (false);
    EXPECT_TRUE (releasing (0)) << "lifting the pedal releases the key that was let go";
    EXPECT_FALSE (vm.sustained[60]);
    EXPECT_EQ (ampStage (1), EnvelopeStage::Attack) << "a key still held keeps sounding";

    controls.noteOff (64);
    EXPECT_TRUE (releasing (1)) << "without the pedal a key let go is released at once";
    EXPECT_FALSE (vm.sustained[64]);
}

TEST_F (PerformanceFixture, AKeyPressedAgainUnderThePedalIsHeldByTheKey)
{
    vm.voiceModeIndex = VoiceManager::poly;
    pedal (true);
    vm.noteOn (60, 0.8f);
    controls.noteOff (60);
    vm.noteOn (60, 0.8f);
    // The second note-on has to cancel the pedal's hold on 60. A leftover mark would send voice 0
    // into Release here although the key is down.
    pedal (false);
    EXPECT_EQ (ampStage (0), EnvelopeStage::Attack);
    EXPECT_TRUE (vm.keyDown[60]);
}

TEST_F (PerformanceFixture, ThePedalIsDownFromHalfWay)
{
    const struct { int value; bool down; } cases[] = { { 0, false }, { 63, false }, { 64, true }, { 127, true } };
    for (const auto& c : cases)
    {
        controls.controllerMoved (PerformanceControls::sustainPedal, c.value, 0.5f);
        EXPECT_EQ (vm.sustainPedal, c.down) << c.value;
    }
}

TEST_F (PerformanceFixture, LiftingThePedalInMonoReleasesWithoutSlidingToAnOlderKey)
{
    pedal (true);
    vm.noteOn (64, 0.8f);
    controls.noteOff (64);
    vm.noteOn (60, 0.8f);
    controls.noteOff (60);
    ASSERT_EQ (vm.voices[0].targetNote, 60);
    // Both keys are up and held by the pedal alone, so they have to go together. Dropping 60 first
    // and falling back to 64 would make the tail slide.
    pedal (false);
    EXPECT_TRUE (releasing (0));
    EXPECT_EQ (vm.voices[0].targetNote, 60) << "the tail stays on the note that was sounding";
    EXPECT_TRUE (vm.noteStack.empty());
}

TEST_F (PerformanceFixture, LiftingThePedalInMonoReturnsToAKeyThatIsStillHeld)
{
    vm.noteOn (64, 0.8f);
    pedal (true);
    vm.noteOn (60, 0.8f);
    controls.noteOff (60);
    EXPECT_EQ (vm.voices[0].targetNote, 60);
    // Here 64 is still physically down, so the voice moves back to it instead of releasing.
    pedal (false);
    EXPECT_FALSE (releasing (0));
    EXPECT_EQ (vm.voices[0].targetNote, 64);
}

TEST_F (PerformanceFixture, AllNotesOffRingsOutAndAllSoundOffSilences)
{
    vm.voiceModeIndex = VoiceManager::poly;
    pedal (true);
    vm.noteOn (60, 0.8f);
    vm.noteOn (64, 0.8f);
    controls.noteOff (60);
    // The pedal is still down and key 64 is still pressed, yet both voices must enter Release.
    // Releasing voices still count as sounding, hence the 2 below.
    controls.controllerMoved (PerformanceControls::allNotesOff, 0, 0.5f);
    EXPECT_TRUE (releasing (0));
    EXPECT_TRUE (releasing (1));
    EXPECT_FALSE (vm.sustained[60]) << "the pedal holds nothing after all notes off";
    EXPECT_FALSE (vm.keyDown[64]);
    EXPECT_EQ (vm.countSounding(), 2);

    controls.controllerMoved (PerformanceControls::allSoundOff, 0, 0.5f);
    EXPECT_EQ (vm.countSounding(), 0);
}

TEST_F (PerformanceFixture, OtherControllersChangeNothing)
{
    vm.noteOn (60, 0.8f);
    // The value 127 would press the pedal or fully open the wheel, so a wrongly routed number
    // would show.
    for (const int number : { 0, 2, 7, 11, 65, 74, 121, 122, 124, 127 })
        controls.controllerMoved (number, 127, 0.5f);
    EXPECT_EQ (ampStage (0), EnvelopeStage::Attack);
    EXPECT_TRUE (vm.keyDown[60]);
    EXPECT_FALSE (vm.sustainPedal);
    EXPECT_EQ (p.wheelPosition, 0.0f);
    EXPECT_EQ (p.bendPosition, 0.0f);
}

TEST_F (PerformanceFixture, PitchBendTakesBothDataBytesAndTheRange)
{
    // The data bytes form msb x 128 + lsb, centred on 8192: 0x60 gives 12288, so (12288 - 8192) /
    // 8192 = 0.5, and a range of 7 makes 3.5 semitones. The top stops at 8191 / 8192, just short
    // of 1. A zero range still records the position.
    const struct { int lsb, msb; float range, position; } cases[] = {
        { 0x00, 0x40, 2.0f, 0.0f },   { 0x7F, 0x7F, 2.0f, 8191.0f / 8192.0f }, { 0x00, 0x00, 12.0f, -1.0f },
        { 0x00, 0x60, 7.0f, 0.5f },   { 0x01, 0x40, 2.0f, 1.0f / 8192.0f },     { 0x00, 0x20, 0.0f, -0.5f },
    };
    for (const auto& c : cases)
    {
        controls.pitchBendMoved (c.lsb, c.msb, c.range);
        EXPECT_FLOAT_EQ (p.bendPosition, c.position) << c.lsb << " " << c.msb;
        EXPECT_FLOAT_EQ (p.bendSemitones, c.range * c.position) << c.lsb << " " << c.msb;
    }
}

TEST_F (PerformanceFixture, TheWheelOpensTheCutoffByItsAmount)
{
    // Full wheel at amount 1 gives 4 octaves; 64 at amount 0.5 gives 0.5 x 64 / 127 x 4 = about
    // 1.008. Amount 0 gives no octaves but keeps the position.
    const struct { int value; float amount; } cases[] = { { 0, 0.5f }, { 64, 0.5f }, { 127, 0.5f }, { 127, 1.0f },
                                                         { 127, 0.0f } };
    for (const auto& c : cases)
    {
        controls.controllerMoved (PerformanceControls::modWheel, c.value, c.amount);
        EXPECT_FLOAT_EQ (p.wheelPosition, (float) c.value / 127.0f);
        EXPECT_FLOAT_EQ (p.wheelOctaves, c.amount * (float) c.value / 127.0f * 4.0f);
    }
}

TEST_F (PerformanceFixture, ResetPutsTheWheelAndTheBendAtRest)
{
    // Both are moved off rest first, so the zeros below can only come from reset.
    controls.controllerMoved (PerformanceControls::modWheel, 127, 0.5f);
    controls.pitchBendMoved (0x7F, 0x7F, 2.0f);
    controls.reset();
    EXPECT_EQ (p.wheelPosition, 0.0f);
    EXPECT_EQ (p.bendPosition, 0.0f);
}
