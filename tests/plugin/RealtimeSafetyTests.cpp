// The audio thread must never allocate. Every allocation of this test program is counted while a
// processBlock call is in progress on the calling thread (common/AllocationCounting.h says how).
#include "plugin/BrelvanixProcessor.h"
#include "sequencer/PatternGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

// Last: it defines the allocator's entry points over what the headers above declare.
#include "common/AllocationCounting.h"

namespace
{
// Returns how many allocations one processBlock call made. The counting object lives only around
// that call, so preparing the buffers and reporting a failure stay out of the count.
long allocationsDuring (BrelvanixProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The counter carries over between uses, so it has to start from zero here.
    allocationsSeen = 0;
    {
        CountAllocationsHere counting;
        processor.processBlock (buffer, midi);
    }
    return allocationsSeen;
}
} // namespace


// Tests the counter itself. The other tests expect a count of zero, which would prove nothing if
// some way of allocating went unnoticed.
TEST (RealtimeSafety, CountingHookSeesEveryKindOfAllocation)
{
    // Without the hooks nothing would be counted, so there is no point in going on.
    ASSERT_TRUE (hooksInstalled);

    // Each case counts its one allocation only, not what it takes to set up or release.
    struct Case
    {
        const char* name;
        std::function<void()> allocateOnce;
    };
    // In each entry the inner braces end the counting right after the allocation, so keep and the
    // release fall outside it. The pointer is used after the allocation because a compiler may
    // otherwise remove a new and delete pair altogether.
    const Case cases[] = {
        { "operator new", [] { int* p; { CountAllocationsHere c; p = new int (3); } keep (p); delete p; } },
        { "operator new[]", [] { char* p; { CountAllocationsHere c; p = new char[100]; } keep (p); delete[] p; } },
#ifndef _WIN32
        { "aligned operator new", [] {
              void* p;
              { CountAllocationsHere c; p = ::operator new (256, std::align_val_t (64)); }
              keep (p);
              ::operator delete (p, std::align_val_t (64));
          } },
        { "malloc", [] { void* p; { CountAllocationsHere c; p = std::malloc (24); } keep (p); std::free (p); } },
        { "calloc", [] { void* p; { CountAllocationsHere c; p = std::calloc (4, 32); } keep (p); std::free (p); } },
        { "realloc", [] {
              // The first block is allocated before counting starts, so only the realloc is
              // counted. Growing from 16 to 4096 bytes asks for far more than the block was made
              // for.
              void* p = std::malloc (16);
              keep (p);
              { CountAllocationsHere c; p = std::realloc (p, 4096); }
              keep (p);
              std::free (p);
          } },
        { "aligned_alloc", [] { void* p; { CountAllocationsHere c; p = std::aligned_alloc (64, 128); } keep (p); std::free (p); } },
        { "posix_memalign", [] {
              void* p = nullptr;
              int result;
              { CountAllocationsHere c; result = posix_memalign (&p, 64, 128); }
              // posix_memalign reports failure through its return value, so that is checked as
              // well. The check stands outside the counted scope, where the test framework may
              // allocate freely.
              EXPECT_EQ (result, 0);
              keep (p);
              std::free (p);
          } },
        { "memalign", [] { void* p; { CountAllocationsHere c; p = memalign (64, 128); } keep (p); std::free (p); } },
#endif
    };

    for (const auto& c : cases)
    {
        allocationsSeen = 0;
        c.allocateOnce();
        // Exactly one: zero would mean the call bypassed the hooks, and two would mean it was
        // counted at two levels, for example in operator new and again in a malloc beneath it.
        EXPECT_EQ (allocationsSeen, 1) << c.name;
    }

    allocationsSeen = 0;
    {
        CountAllocationsHere counting;
        keep (nullptr);
    }
    EXPECT_EQ (allocationsSeen, 0) << "nothing allocated, nothing counted";
}

// Renders 40 blocks of random settings, sizes and MIDI. Parameter and quality changes happen
// between blocks, outside the count, so what is measured is how the next block takes them up.
TEST (RealtimeSafety, ProcessBlockNeverAllocates)
{
    BrelvanixProcessor processor;
    // The fixed seed makes every run use the same sequence, so a failing round can be repeated.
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
        // The range is 0 to 1024, so a block may be empty but never exceeds the size given to
        // prepareToPlay.
        const int n = random.nextInt (1025);
        for (int e = 0; e < 6; ++e)
        {
            // Positions reach n + 9. The added 10 also keeps the bound above zero when n is 0, as
            // nextInt requires.
            const int at = random.nextInt (n + 10); // some events lie beyond the block
            const int note = 30 + random.nextInt (60);
            switch (random.nextInt (6))
            {
                // Note-ons take two of the six outcomes and note-offs one, on an independently
                // chosen note, so notes pile up. Velocity starts at 1 because a note-on with
                // velocity 0 means note-off.
                case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), at); break;
                case 2: midi.addEvent (juce::MidiMessage::noteOff (1, note), at); break;
                case 3: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextInt (128)), at); break;
                case 4: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), at); break;
                default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), at); break;
            }
        }
        buffer.setSize (2, n, false, false, true);
        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round << ", " << n << " samples";
    }
}

// Notes queued through auditionNotes must be picked up by the next processBlock, even though the
// host's MIDI buffer is empty.
TEST (RealtimeSafety, AuditionNotesJoinTheBlockWithoutAllocating)
{
    BrelvanixProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    processor.prepareToPlay (48000.0, 256);

    for (int round = 0; round < 8; ++round)
    {
        // Round r queues note 40 + r, and odd rounds then release the note of the round before.
        // Round 3 queues 43 on and 42 off, while round 2 leaves 41 held under 42.
        processor.auditionNotes.push (juce::MidiMessage::noteOn (1, 40 + round, 0.8f));
        if (round % 2 == 1)
            processor.auditionNotes.push (juce::MidiMessage::noteOff (1, 39 + round));

        juce::MidiBuffer midi;
        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round;
        // Shows that the queue was really read: a block that ignored it would pass the allocation
        // check too. Voice 0 has to aim at the newest note whether or not the older one was
        // released.
        EXPECT_EQ (processor.getVoiceManager().voices[0].targetNote, 40 + round);
    }
}

namespace
{
using Bytes = std::vector<juce::uint8>;

// Builds a SysEx message of exactly size bytes, which must be at least 1. Size 1 is a lone 0xf0
// with no end byte, and size 2 has an empty body. The filler stays below 0x80, so it cannot be
// taken for a status byte.
Bytes sysEx (int size)
{
    Bytes bytes ((size_t) size, 0x15);
    bytes.front() = 0xf0;
    if (size > 1)
        bytes.back() = 0xf7;
    return bytes;
}

// Builds a meta event from 0xff, the type, the length and that many filler bytes. The length field
// grows with the value: 200 takes two bytes.
Bytes meta (int type, int length)
{
    Bytes bytes { 0xff, (juce::uint8) type };
    // The length as a variable-length number, as in a MIDI file.
    Bytes length7;
    // Takes seven bits at a time from the low end and inserts each group in front. The first group
    // inserted ends up last and is the only one without the 0x80 continuation bit. 200 gives 0x48,
    // then 0x81 in front of it; 5000 gives 0xa7 0x08. The exit test follows the insertion, so a
    // length of 0 still writes one byte.
    for (int rest = length; ; rest >>= 7)
    {
        length7.insert (length7.begin(), (juce::uint8) ((rest & 0x7f) | (length7.empty() ? 0 : 0x80)));
        if (rest < 0x80)
            break;
    }
    bytes.insert (bytes.end(), length7.begin(), length7.end());
    bytes.insert (bytes.end(), (size_t) length, 0x41);
    return bytes;
}

struct MidiKind
{
    juce::String name;
    Bytes bytes;
};

// Every kind of message a host may hand the instrument, the long ones at every size that changes
// how a message is kept: up to the eight bytes a juce::MidiMessage holds in place, past them, and
// up to the largest event a MidiBuffer keeps intact beside others (65,529 bytes: it counts an
// event with its 6-byte header in 16 bits, so a longer one corrupts the buffer it joins).
std::vector<MidiKind> everyMidiKind()
{
    std::vector<MidiKind> kinds {
        { "note on", { 0x90, 45, 100 } },
        { "note on, velocity 0", { 0x91, 45, 0 } },
        { "note off", { 0x80, 45, 64 } },
        { "bound controller", { 0xb0, 74, 90 } },
        { "sustain pedal", { 0xb0, 64, 127 } },
        { "modulation wheel", { 0xb0, 1, 80 } },
        { "all notes off", { 0xb0, 123, 0 } },
        { "pitch bend", { 0xe0, 0x11, 0x50 } },
        { "polyphonic aftertouch", { 0xa0, 45, 70 } },
        { "channel pressure", { 0xd0, 70 } },
        { "program change", { 0xc0, 12 } },
        { "time code quarter frame", { 0xf1, 0x21 } },
        { "song position", { 0xf2, 0x10, 0x02 } },
        { "song select", { 0xf3, 4 } },
        { "tune request", { 0xf6 } },
        { "clock", { 0xf8 } },
        { "start", { 0xfa } },
        { "stop", { 0xfc } },
        { "active sensing", { 0xfe } },
        { "running status", { 50, 60 } },
        { "meta: tempo", { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } },
        { "meta: end of track", { 0xff, 0x2f, 0x00 } },
        { "meta: text of 200 bytes", meta (0x01, 200) },
        { "meta: sequencer-specific, 5000 bytes", meta (0x7f, 5000) },
    };
    for (const int size : { 1, 2, 3, 8, 9, 16, 100, 1024, 4096, 65529 })
        kinds.push_back ({ "SysEx of " + juce::String (size) + " bytes", sysEx (size) });
    return kinds;
}
} // namespace

// Puts each of the 34 kinds through three blocks, 102 in all, on one processor, so later kinds
// meet whatever state the earlier ones left behind.
TEST (RealtimeSafety, EveryKindOfMidiNeverAllocates)
{
    BrelvanixProcessor processor;
    ControllerMap map;
    ControllerBinding cutoff;
    cutoff.controller = 74;
    cutoff.parameter = ControllerLink::indexOf (ParamIDs::cutoff);
    // If the binding were refused, controller 74 would be an ordinary unbound controller and the
    // third kind of company would test nothing new.
    ASSERT_TRUE (map.bind (cutoff, ParamIDs::count));
    processor.getControllers().setMap (map);

    juce::Random random (13);
    juce::AudioBuffer<float> buffer (2, 1024);
    processor.prepareToPlay (48000.0, 1024);

    for (const auto& kind : everyMidiKind())
    {
        // Alone; among notes; and beside a bound controller, which splits the block at it.
        for (int company = 0; company < 3; ++company)
        {
            // At least one sample, because n - 1 serves as a position below and nextInt needs a
            // positive bound.
            const int n = 1 + random.nextInt (1024);
            juce::MidiBuffer midi;
            if (company >= 1)
            {
                // The on and off notes are drawn separately from 40 to 59, so a note often keeps
                // sounding into the following blocks.
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (20), (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + random.nextInt (20)), n - 1);
            }
            if (company == 2)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, random.nextInt (128)), random.nextInt (n));
            for (int copy = 0; copy < 2; ++copy)
                ASSERT_TRUE (midi.addEvent (kind.bytes.data(), (int) kind.bytes.size(), random.nextInt (n))) << kind.name;

            buffer.setSize (2, n, false, false, true);
            EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << kind.name << ", " << n << " samples, company " << company;
            // Runs after the count is taken, so delivering the controller moves is not held to the
            // no-allocation rule.
            processor.getControllers().deliverMoves();
        }
    }

    // Looks at the last block only. As the processor is never reset in between, a NaN caught in
    // feedback by an earlier kind would be likely to show here as well.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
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
        // Controllers 0 to 39 are shared out in turn, so parameters 1 and 41 both follow
        // controller 1. In MIDI, 32 to 39 are the fine halves of 0 to 7, which is where the 14-bit
        // pairs come from.
        binding.controller = p % 40;
        binding.channel = p % 3 == 0 ? ControllerBinding::anyChannel : 1 + p % 16;
        binding.parameter = p;
        // The two ends are computed independently, so some ranges run downwards: parameter 4 goes
        // from 0.8 to about 0.43. Parameter 7 goes from 0.4 to 1 and is inverted as well.
        binding.rangeMin = (float) (p % 5) / 5.0f;
        binding.rangeMax = 1.0f - (float) (p % 7) / 7.0f;
        binding.inverted = p % 2 == 1;
        map.bind (binding, ParamIDs::count);
    }
    return map;
}

// Adds bytes as they stand, so that malformed messages can be built. At most eight fit in data;
// the callers pass two or three.
void addRaw (juce::MidiBuffer& midi, std::initializer_list<int> bytes, int position)
{
    uint8_t data[8] {};
    int n = 0;
    for (int b : bytes)
        data[n++] = (uint8_t) b;
    midi.addEvent (data, n, position);
}

// Checks both views of a parameter: the normalised value the host sees and the plain value held by
// apvts, which must lie within the parameter's own range.
bool parametersFiniteAndInRange (BrelvanixProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        // The isfinite test is needed beside the limits, because a NaN compares false with both
        // and would pass as in range.
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return false;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float plain = processor.apvts.getRawParameterValue (ranged->paramID)->load();
            if (! std::isfinite (plain) || plain < ranged->getNormalisableRange().start || plain > ranged->getNormalisableRange().end)
                return false;
        }
    }
    return true;
}
} // namespace

// Sends 512 controller messages per block, many of them malformed, with pickup off and then on.
// Besides the allocation count, the audio has to stay within -1 to 1 and each parameter within its
// range.
TEST (RealtimeSafety, AControllerFloodWithEveryParameterBoundNeverAllocates)
{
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
            // Rounds 5, 11, 17 and 23 are empty blocks, in which every event lies at or past the
            // end.
            const int n = round % 6 == 5 ? 0 : 1 + random.nextInt (1024); // some blocks larger than announced
            // No note-off is ever sent, so the flood arrives while notes are sounding.
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + round, (juce::uint8) 100), 0);
            for (int e = 0; e < 512; ++e)
            {
                const int at = random.nextInt (n + 8);
                const int channel = 1 + random.nextInt (16);
                // Four of the six outcomes are malformed: no status byte, a controller number with
                // its top bit set, a value with its top bit set, and a missing value. The
                // remaining third are valid, on controllers 0 to 63, which include all 40 bound
                // ones.
                switch (random.nextInt (6))
                {
                    case 0: addRaw (midi, { random.nextInt (128), random.nextInt (128) }, at); break; // running status
                    case 1: addRaw (midi, { 0xB0 | (channel - 1), 0x80 | random.nextInt (128), random.nextInt (256) }, at); break;
                    case 2: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (128), 0x80 | random.nextInt (128) }, at); break;
                    case 3: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (64) }, at); break; // truncated
                    default: addRaw (midi, { 0xB0 | (channel - 1), random.nextInt (64), random.nextInt (128) }, at); break;
                }
            }
            buffer.setSize (2, n, false, false, true);
            EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round << ", " << n << " samples";
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)) && std::abs (buffer.getSample (channel, i)) <= 1.0f);

            // Has to come before the parameter check, which is meant to see the values after this
            // block's moves.
            processor.getControllers().deliverMoves();
            ASSERT_TRUE (parametersFiniteAndInRange (processor)) << "round " << round;
            const auto& voice = processor.getVoiceParams();
            EXPECT_TRUE (voice.wheelPosition >= 0.0f && voice.wheelPosition <= 1.0f);
        }
    }
}

namespace
{
// A host's transport that plays on from wherever the test puts it.
struct PlayingTransport : juce::AudioPlayHead
{
    // Position in quarter notes. getPosition does not advance it, so the test has to move it on
    // after each block.
    double beat = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setPpqPosition (beat);
        return info;
    }
};

// Changes the slot, the switch boundary, chain mode and the transport between blocks and sends
// slot-selecting notes within them. The changes follow different periods, so over 60 rounds they
// meet in many combinations.
TEST (RealtimeSafety, SwitchingSlotsChainingAndSelectingByNoteNeverAllocate)
{
    BrelvanixProcessor processor;
    PlayingTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (48000.0, 1024);

    SequencerSettings settings;
    settings.enabled = true;
    settings.pattern = PatternGenerator::generate (GeneratorSettings {});
    processor.setSequencerSettings (settings);
    for (int slot = 1; slot < PatternSlots::count; ++slot)
    {
        GeneratorSettings g;
        g.seed = static_cast<uint32_t> (slot);
        // Slot 1 gets length 3, slot 2 length 5 and so on, so the patterns end at different
        // points.
        g.length = 1 + slot * 2;
        processor.loadPatternIntoSlot (slot, PatternGenerator::generate (g), "Generated");
    }
    processor.setSelectPatternsByNote (true);
    processor.setPatternChain (*PatternChain::parse ("A1x2,B3,A5x3,B8"));

    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, 1024);
    std::vector<bool> played (PatternSlots::count, false);
    for (int round = 0; round < 60; ++round)
    {
        // Between blocks, as the page would: a boundary, a queued slot, chain mode, a jump.
        processor.setSwitchBoundary (static_cast<SwitchBoundary> (round % numSwitchBoundaries));
        if (round % 3 == 0)
            processor.selectSlot (random.nextInt (PatternSlots::count));
        processor.setChainMode (round % 10 >= 6);
        // At most 1024 samples per block, 60 blocks cover no more than 2.56 beats. The jumps, to
        // anywhere in 64 beats and backwards too, bring the transport to places it would never
        // reach by playing on.
        if (round % 7 == 0)
            transport.beat = random.nextDouble() * 64.0;

        juce::MidiBuffer midi;
        const int n = 1 + random.nextInt (1024);
        for (int e = 0; e < 4; ++e)
        {
            const int at = random.nextInt (n);
            // About half the notes fall in the range that selects slots, the rest between 40 and
            // 79.
            const int note = random.nextBool() ? SlotNotes::lowest + random.nextInt (PatternSlots::count) : 40 + random.nextInt (40);
            midi.addEvent (random.nextBool() ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                             : juce::MidiMessage::noteOff (1, note), at);
        }
        buffer.setSize (2, n, false, false, true);
        EXPECT_EQ (allocationsDuring (processor, buffer, midi), 0) << "round " << round << ", " << n << " samples";
        // 120 BPM is 2 beats per second, so a block of 1024 samples advances the beat by about
        // 0.043. This keeps the position continuous from block to block, except at the jumps.
        transport.beat += n * 2.0 / 48000.0;
        played[(size_t) processor.getPlayingSlot()] = true;
    }
    // Guards against an empty success: if the same slot had played throughout, the zero counts
    // would say nothing about switching.
    EXPECT_GE (std::count (played.begin(), played.end(), true), 3) << "the blocks switched slots";
    // The transport is declared after the processor and so is destroyed first. Detaching it keeps
    // the processor from holding a dangling pointer.
    processor.setPlayHead (nullptr);
}
} // namespace
