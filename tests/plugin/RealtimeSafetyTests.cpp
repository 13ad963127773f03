// The audio thread must never allocate. Every allocation in this test program passes through the
// counting operator new below, which only counts while a processBlock call is in progress on the
// calling thread.
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Both variables are per thread, so allocations made by other threads at the same moment cannot
// raise the count and no locking is needed.
thread_local bool countingAllocations = false;
thread_local long allocationsSeen = 0;

// Shared by the replaced forms of new. It may use only malloc and the two counters, because
// anything in here that called new would recurse.
void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationsSeen;
    // malloc may return null for size 0, but operator new has to return a valid pointer, so an
    // empty request asks for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Counts for the length of a scope and switches off again even if the scope is left by an
// exception. Do not nest two of them: the inner destructor would end the counting of the outer
// one.
struct CountAllocationsHere
{
    CountAllocationsHere() { countingAllocations = true; }
    ~CountAllocationsHere() { countingAllocations = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form must report failure as a null pointer. An exception leaving a noexcept
    // function would end the program.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// Memory from the functions above comes from malloc, so the matching deletes have to be replaced
// too and use free. Freeing is not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
// Resets the count, then counts only inside the inner scope. The caller fills the MIDI buffer and
// sizes the audio buffer beforehand, so their allocations stay out of the result.
long allocationsDuring (BrelvanixProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    allocationsSeen = 0;
    {
        CountAllocationsHere counting;
        processor.processBlock (buffer, midi);
    }
    return allocationsSeen;
}
} // namespace

// Guards the other tests: if the replaced operators were not in use, the count would stay 0 and
// those tests would pass without proving anything.
TEST (RealtimeSafety, CountingHookSeesAllocations)
{
    allocationsSeen = 0;
    {
        CountAllocationsHere counting;
        auto* leak = new int (3);
        delete leak;
    }
    // Checked after the scope has closed, so that allocations by the test framework are not
    // counted.
    EXPECT_EQ (allocationsSeen, 1);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    BrelvanixProcessor processor;
    // The fixed seed makes a failing round repeatable.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 1024);
    processor.prepareToPlay (48000.0, 1024);

    const auto& parameters = processor.getParameters();
    for (int round = 0; round < 40; ++round)
    {
        // Every few rounds, new settings: other distortion modes, voice modes, sync, delay...
        if (round % 4 == 0)
            for (auto* p : parameters)
                p->setValueNotifyingHost (random.nextFloat());
        // The oscillator quality changes while notes play, too.
        processor.setOscillatorQuality (round % 6 < 3 ? OscillatorQuality::high : OscillatorQuality::standard);

        juce::MidiBuffer midi;
        // Gives 0 to 1024, so empty blocks can occur as well as the largest one announced.
        const int n = random.nextInt (1025);
        for (int e = 0; e < 6; ++e)
        {
            // The added 10 also keeps the limit above zero when n is 0, as nextInt requires.
            const int at = random.nextInt (n + 10); // some events lie beyond the block
            const int note = 30 + random.nextInt (60);
            switch (random.nextInt (6))
            {
                // Note-ons get two of the six cases. Velocity starts at 1 because a note-on with
                // velocity 0 means note-off.
                case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), at); break;
                case 2: midi.addEvent (juce::MidiMessage::noteOff (1, note), at); break;
                case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextInt (128)), at); break;
                case 4: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), at); break;
                default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), at); break;
            }
        }
        // Stays within the 1024 samples allocated at the start and happens outside the counted
        // call.
        buffer.setSize (2, n, false, false, true);
        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round << ", " << n << " samples";
    }
}

TEST (RealtimeSafety, AuditionNotesJoinTheBlockWithoutAllocating)
{
    BrelvanixProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    processor.prepareToPlay (48000.0, 256);

    for (int round = 0; round < 8; ++round)
    {
        processor.auditionNotes.push (juce::MidiMessage::noteOn (1, 40 + round, 0.8f));
        // Releases the note of the round before: round 3 pushes 43 on and then 42 off. The newest
        // note stays held and must remain the target of voice 0.
        if (round % 2 == 1)
            processor.auditionNotes.push (juce::MidiMessage::noteOff (1, 39 + round));

        // Left empty, so the note can reach the voice only through auditionNotes.
        juce::MidiBuffer midi;
        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round;
        EXPECT_EQ (processor.getVoiceManager().voices[0].targetNote, 40 + round);
    }
}

namespace
{
// Every parameter bound at once, several to one controller, some on one channel, with ranges,
// inversions and 14-bit pairs among them.
ControllerMap everyParameterBound()
{
    ControllerMap map;
    for (int p = 0; p < ParamIDs::count; ++p)
    {
        ControllerBinding binding;
        // Controllers run from 0 to 39, so parameters whose indices differ by 40 share one.
        binding.controller = p % 40;
        binding.channel = p % 3 == 0 ? ControllerBinding::anyChannel : 1 + p % 16;
        binding.parameter = p;
        // The minimum can exceed the maximum: parameter 6 gets 0.2 and about 0.14, so reversed
        // ranges are passed in as well.
        binding.rangeMin = (float) (p % 5) / 5.0f;
        binding.rangeMax = 1.0f - (float) (p % 7) / 7.0f;
        binding.inverted = p % 2 == 1;
        map.bind (binding, ParamIDs::count);
    }
    return map;
}

// Adds the bytes as given, which allows messages that the MidiMessage factory functions are not
// meant to build. The array holds 8 bytes and the list must not be longer; the calls below pass
// two or three.
void addRaw (juce::MidiBuffer& midi, std::initializer_list<int> bytes, int position)
{
    uint8_t data[8] {};
    int n = 0;
    for (int b : bytes)
        data[n++] = (uint8_t) b;
    midi.addEvent (data, n, position);
}

bool parametersFiniteAndInRange (BrelvanixProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        // The isfinite test is needed beside the limits, because both comparisons are false for
        // NaN and it would pass as in range.
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return false;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The plain value is read from the parameter tree separately, so a wrong value there
            // is found even when the normalised one is fine.
            const float plain = processor.apvts.getRawParameterValue (ranged->paramID)->load();
            if (! std::isfinite (plain) || plain < ranged->getNormalisableRange().start || plain > ranged->getNormalisableRange().end)
                return false;
        }
    }
    return true;
}
} // namespace

TEST (RealtimeSafety, AControllerFloodWithEveryParameterBoundNeverAllocates)
{
    // The same seed runs with pickup off and on, so both modes get the same flood of events.
    for (const bool pickup : { false, true })
    {
        BrelvanixProcessor processor;
        processor.getControllers().setMap (everyParameterBound());
        processor.getControllers().setPickup (pickup);
        juce::Random random (11);
        juce::AudioBuffer<float> buffer (2, 1024);
        processor.prepareToPlay (48000.0, 512);

        for (int round = 0; round < 24; ++round)
        {
            juce::MidiBuffer midi;
            // Rounds 5, 11, 17 and 23 use an empty block, in which even the note-on at position 0
            // lies past the end.
            const int n = round % 6 == 5 ? 0 : 1 + random.nextInt (1024); // some blocks larger than announced
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + round, (juce::uint8) 100), 0);
            for (int e = 0; e < 512; ++e)
            {
                const int at = random.nextInt (n + 8);
                const int channel = 1 + random.nextInt (16);
                switch (random.nextInt (6))
                {
                    case 0: addRaw (midi, { random.nextInt (128), random.nextInt (128) }, at); break; // running status
                    case 1: addRaw (midi, { 0xB0 | (channel - 1), 0x80 | random.nextInt (128), random.nextInt (256) }, at); break;
                    case 2: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (128), 0x80 | random.nextInt (128) }, at); break;
                    case 3: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (64) }, at); break; // truncated
                    // Two of the six cases are well formed. Controllers 0 to 63 cover the bound
                    // ones, 0 to 39, and some that no binding uses.
                    default: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (64), random.nextInt (128) }, at); break;
                }
            }
            buffer.setSize (2, n, false, false, true);
            EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round << ", " << n << " samples";
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)) && std::abs (buffer.getSample (channel, i)) <= 1.0f);

            // Runs outside the counted call, so it is free to allocate. The check comes after it
            // in order to see the parameters with the moves of this round delivered.
            processor.getControllers().deliverMoves();
            ASSERT_TRUE (parametersFiniteAndInRange (processor)) << "round " << round;
            const auto& voice = processor.getVoiceParams();
            // The flood can send controller 1 values of 128 to 255. Taken as they are, 255 / 127
            // would put the wheel at about 2.
            EXPECT_TRUE (voice.wheelPosition >= 0.0f && voice.wheelPosition <= 1.0f);
        }
    }
}
