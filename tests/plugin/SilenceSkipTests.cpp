// Silence costs nothing: with no voice sounding the voice loop only moves the LFO and the smoothers
// on, and the effects pass exact silence through stages at rest. Everything the host and the editor
// see must be what the full processing gives, bit for bit: while the tails fade, when they reach
// exact zero, during the silence and when a note starts the instrument again.
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
void set (BrelvanixProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// What one block leaves for the host and the editor.
struct BlockRecord
{
    std::vector<float> l, r, scope;
    float meter = 0.0f, lfo = 0.0f, cutoffLog2 = 0.0f, resonance = 0.0f;
    int voices = 0, scopePos = 0;

    bool operator== (const BlockRecord& o) const
    {
        auto same = [] (const std::vector<float>& a, const std::vector<float>& b) {
            return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
        };
        return same (l, o.l) && same (r, o.r) && same (scope, o.scope)
               && std::memcmp (&meter, &o.meter, sizeof (float)) == 0 && std::memcmp (&lfo, &o.lfo, sizeof (float)) == 0
               && cutoffLog2 == o.cutoffLog2 && resonance == o.resonance && voices == o.voices && scopePos == o.scopePos;
    }
};

struct Session
{
    BrelvanixProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };

    Session (bool skips, const std::function<void (BrelvanixProcessor&)>& patch)
    {
        processor.setSkipsSilence (skips);
        patch (processor);
        processor.prepareToPlay (48000.0, 512);
    }

    BlockRecord run (int numSamples, std::initializer_list<juce::MidiMessage> events = {})
    {
        buffer.setSize (2, numSamples, false, false, true);
        juce::MidiBuffer midi;
        for (const auto& m : events)
            midi.addEvent (m, numSamples / 3);
        processor.processBlock (buffer, midi);

        BlockRecord rec;
        rec.l.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        rec.r.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + numSamples);
        rec.meter = processor.meterPeak.exchange (0.0f);
        rec.lfo = processor.lfoDisplayValue.load();
        rec.voices = processor.activeVoiceCount.load();
        rec.scopePos = processor.scopeWritePos.load();
        rec.cutoffLog2 = processor.getVoiceParams().cutoffLog2;
        rec.resonance = processor.getVoiceParams().filterResonance;
        for (auto& v : processor.scopeBuffer)
            rec.scope.push_back (v.load());
        return rec;
    }
};

// Drives two processors, one with the silence shortcuts and one without, through the same session:
// a note, its release, a long silence in which every tail dies away, a parameter change and a
// cutoff ramp during the silence, and a note that starts everything again. Block sizes change.
void expectSameSessions (const std::function<void (BrelvanixProcessor&)>& patch, int silentSeconds)
{
    Session skipping (true, patch), processing (false, patch);
    const int sizes[] = { 512, 480, 1, 0, 256, 512, 97 };
    int block = 0;
    auto both = [&] (std::initializer_list<juce::MidiMessage> events) {
        const int n = sizes[block++ % 7];
        const auto a = skipping.run (n, events);
        const auto b = processing.run (n, events);
        EXPECT_TRUE (a == b) << "block " << block;
        return a;
    };

    both ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110) });
    for (int i = 0; i < 40; ++i)
        both ({});
    both ({ juce::MidiMessage::noteOff (1, 36) });

    const int silentBlocks = silentSeconds * 48000 / 265;
    int silentAtEnd = 0;
    for (int i = 0; i < silentBlocks; ++i)
    {
        if (i == silentBlocks / 2)
        {
            // Moves the cutoff smoother and the tilt while nothing sounds.
            set (skipping.processor, ParamIDs::cutoff, 2500.0f);
            set (processing.processor, ParamIDs::cutoff, 2500.0f);
        }
        const auto rec = both ({});
        bool silent = true;
        for (float v : rec.l)
            silent = silent && v == 0.0f;
        silentAtEnd = silent ? silentAtEnd + 1 : 0;
    }
    EXPECT_GT (silentAtEnd, 100) << "the tails never died away to exact zero";

    both ({ juce::MidiMessage::noteOn (1, 43, (juce::uint8) 90) });
    for (int i = 0; i < 60; ++i)
        both ({});
    both ({ juce::MidiMessage::noteOff (1, 43) });
    for (int i = 0; i < 200; ++i)
        both ({});
}
} // namespace

TEST (SilenceSkip, FactoryStyleEffectsGiveTheFullProcessingsOutput)
{
    // Overdrive, tilt, ping-pong delay and an LFO on the cutoff that keeps running in the silence.
    expectSameSessions (
        [] (BrelvanixProcessor& p) {
            set (p, ParamIDs::distMode, 1.0f);
            set (p, ParamIDs::distDrive, 0.55f);
            set (p, ParamIDs::tilt, 1.5f);
            set (p, ParamIDs::delayMix, 0.25f);
            set (p, ParamIDs::delayFeedback, 0.05f);
            set (p, ParamIDs::lfoWave, 0.0f);
            set (p, ParamIDs::lfoSync, 0.0f);
            set (p, ParamIDs::lfoToCutoff, 1.0f);
            set (p, ParamIDs::lfoDepth, 0.5f);
        },
        16);
}

TEST (SilenceSkip, EveryDistortionModeAndPolyGiveTheFullProcessingsOutput)
{
    // Rectify turns silence into a constant for the DC blocker; Crush keeps counting its holds.
    for (int mode : { 2, 3, 4, 5, 6, 7 })
        expectSameSessions (
            [mode] (BrelvanixProcessor& p) {
                set (p, ParamIDs::voiceMode, 1.0f);
                set (p, ParamIDs::distMode, (float) mode);
                set (p, ParamIDs::distDrive, 0.7f);
                set (p, ParamIDs::tilt, -3.0f);
                set (p, ParamIDs::output, -3.0f);
            },
            3);
}

TEST (EnvelopeSetUp, ChangedTimesAndANewRateTakeEffectAsBefore)
{
    // The envelopes' coefficients are only computed again when their settings or the rate change:
    // a release time changed while the note is held, and a second prepare at another rate, must
    // sound exactly as if they had been so from the start.
    auto render = [] (bool changeLater) {
        BrelvanixProcessor p;
        set (p, ParamIDs::aRelease, changeLater ? 0.05f : 1.5f);
        juce::AudioBuffer<float> buffer (2, 512);
        if (changeLater)
        {
            // Blocks at another rate first: their coefficients must not survive the new prepare.
            p.prepareToPlay (48000.0, 512);
            juce::MidiBuffer none;
            for (int k = 0; k < 5; ++k)
                p.processBlock (buffer, none);
        }
        p.prepareToPlay (96000.0, 512);
        std::vector<float> out;
        for (int k = 0; k < 120; ++k)
        {
            juce::MidiBuffer midi;
            if (k == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 10);
            if (k == 30)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40), 0);
            if (k == 10 && changeLater)
                set (p, ParamIDs::aRelease, 1.5f);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return out;
    };
    const auto changed = render (true);
    const auto fromStart = render (false);
    ASSERT_EQ (changed.size(), fromStart.size());
    EXPECT_EQ (std::memcmp (changed.data(), fromStart.data(), changed.size() * sizeof (float)), 0);
    // The release is the long one: still sounding 0.3 s after the note off.
    EXPECT_GT (std::abs (changed[(size_t) (30 * 512 + 28800)]), 1e-4f);
}
