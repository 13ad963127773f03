// The oscillator quality in the whole instrument: High takes the DC off the output without moving
// the level of low notes, a change while a note holds reaches it without a click,
// the project's state keeps the quality (a state without it is Standard), and a new instance
// starts with the user's default.
#include "plugin/BrelvanixProcessor.h"
#include "plugin/QualityPreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// A held note of the default patch (velocity 90), both channels' first one recorded.
std::vector<float> holdNote (BrelvanixProcessor& processor, int note, double seconds,
                             std::function<void (int blockIndex)> beforeBlock = {})
{
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    std::vector<float> out;
    const int blocks = static_cast<int> (seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        if (beforeBlock)
            beforeBlock (b);
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

double meanOfLastSecond (const std::vector<float>& x)
{
    const size_t from = x.size() - static_cast<size_t> (rate);
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i];
    return sum / rate;
}

double levelOfLastSecondDb (const std::vector<float>& x)
{
    const size_t from = x.size() - static_cast<size_t> (rate);
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return 10.0 * std::log10 (sum / rate);
}

TEST (QualityInTheInstrument, HighTakesTheDcOffAResonantSaw)
{
    // The default patch: a resonant ladder on a saw, whose saturation leaves a steady offset.
    for (int note : { 33, 45, 57 })
    {
        BrelvanixProcessor standard, high;
        high.setOscillatorQuality (OscillatorQuality::high);
        const double dcStandard = meanOfLastSecond (holdNote (standard, note, 3.0));
        const double dcHigh = meanOfLastSecond (holdNote (high, note, 3.0));
        std::printf ("[ DC       ] note %d: Standard %.1f dBFS, High %.1f dBFS\n", note,
                     20.0 * std::log10 (std::abs (dcStandard)), 20.0 * std::log10 (std::abs (dcHigh) + 1e-20));
        EXPECT_GT (std::abs (dcStandard), 1e-3) << "the offset High removes";
        EXPECT_LT (std::abs (dcHigh), 1e-5) << "below -100 dBFS";
    }
}

TEST (QualityInTheInstrument, ALowNoteKeepsItsLevel)
{
    // MIDI note 23 is 30.9 Hz.
    BrelvanixProcessor standard, high;
    high.setOscillatorQuality (OscillatorQuality::high);
    const double a = levelOfLastSecondDb (holdNote (standard, 23, 3.0));
    const double b = levelOfLastSecondDb (holdNote (high, 23, 3.0));
    EXPECT_NEAR (b, a, 0.1);
}

TEST (QualityInTheInstrument, AChangeWhileANoteHoldsReachesItWithoutAClick)
{
    for (auto to : { OscillatorQuality::high, OscillatorQuality::standard })
    {
        const auto from = to == OscillatorQuality::high ? OscillatorQuality::standard : OscillatorQuality::high;
        BrelvanixProcessor switched, keptFrom, keptTo;
        switched.setOscillatorQuality (from);
        keptFrom.setOscillatorQuality (from);
        keptTo.setOscillatorQuality (to);
        const int switchBlock = 200;
        const auto a = holdNote (switched, 45, 2.0, [&] (int b) {
            if (b == switchBlock)
                switched.setOscillatorQuality (to);
        });
        const auto before = holdNote (keptFrom, 45, 2.0);
        const auto after = holdNote (keptTo, 45, 2.0);
        ASSERT_EQ (a.size(), before.size());
        ASSERT_EQ (a.size(), after.size());
        EXPECT_EQ (switched.getVoiceManager().voices[0].quality, to) << "the held note changed";

        // The voice crossfades from one filter to the other in 10 ms: its curvature (a click
        // would show as a spike in the second difference) stays what either quality has alone.
        auto bend = [] (const std::vector<float>& x, size_t first, size_t last) {
            double worst = 0.0;
            for (size_t i = first; i < last; ++i)
                worst = std::max (worst, std::abs (static_cast<double> (x[i + 1]) - 2.0 * x[i] + x[i - 1]));
            return worst;
        };
        const size_t at = static_cast<size_t> (switchBlock * block);
        const size_t span = static_cast<size_t> (0.03 * rate);
        const double own = std::max (bend (before, at - 50, at + span), bend (after, at - 50, at + span));
        EXPECT_GT (own, 0.0);
        EXPECT_LT (bend (a, at - 50, at + span), 1.5 * own);

        // Half a second later the note is the new quality's (within the DC that High's blocker
        // takes off at its own pace).
        double difference = 0.0, peak = 0.0;
        for (size_t i = at + static_cast<size_t> (0.5 * rate); i < a.size(); ++i)
        {
            difference = std::max (difference, static_cast<double> (std::abs (a[i] - after[i])));
            peak = std::max (peak, static_cast<double> (std::abs (after[i])));
        }
        EXPECT_LT (difference, 0.05 * peak);
    }
}

TEST (QualityInTheInstrument, TheStateKeepsTheQuality)
{
    BrelvanixProcessor high;
    high.setOscillatorQuality (OscillatorQuality::high);
    juce::MemoryBlock highState;
    high.getStateInformation (highState);
    const auto highXml = juce::AudioProcessor::getXmlFromBinary (highState.getData(), (int) highState.getSize());
    ASSERT_NE (highXml, nullptr);
    EXPECT_EQ (highXml->getStringAttribute ("quality"), "high");

    BrelvanixProcessor standard;
    juce::MemoryBlock standardState;
    standard.getStateInformation (standardState);
    const auto standardXml = juce::AudioProcessor::getXmlFromBinary (standardState.getData(), (int) standardState.getSize());
    ASSERT_NE (standardXml, nullptr);
    EXPECT_FALSE (standardXml->hasAttribute ("quality")) << "Standard writes what it always wrote";

    BrelvanixProcessor restored;
    restored.setStateInformation (highState.getData(), (int) highState.getSize());
    EXPECT_EQ (restored.getOscillatorQuality(), OscillatorQuality::high);
    // Presets saved from the live tree do not carry it.
    EXPECT_FALSE (restored.apvts.copyState().hasProperty ("quality"));
    restored.setStateInformation (standardState.getData(), (int) standardState.getSize());
    EXPECT_EQ (restored.getOscillatorQuality(), OscillatorQuality::standard) << "no attribute: Standard";

    // A block that is refused changes nothing.
    restored.setOscillatorQuality (OscillatorQuality::high);
    const char junk[] = "not a state at all";
    restored.setStateInformation (junk, (int) sizeof junk);
    EXPECT_EQ (restored.getOscillatorQuality(), OscillatorQuality::high);

    // Any other value is Standard, and a project from a newer build keeps its own until the user
    // picks a quality here.
    highXml->setAttribute ("quality", "ultra");
    juce::MemoryBlock odd;
    juce::AudioProcessor::copyXmlToBinary (*highXml, odd);
    restored.setStateInformation (odd.getData(), (int) odd.getSize());
    EXPECT_EQ (restored.getOscillatorQuality(), OscillatorQuality::standard);
    const auto qualityOf = [] (BrelvanixProcessor& p)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        return juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->getStringAttribute ("quality", "(none)");
    };
    EXPECT_EQ (qualityOf (restored), "ultra");
    restored.setOscillatorQuality (OscillatorQuality::high);
    EXPECT_EQ (qualityOf (restored), "high");
    restored.setStateInformation (standardState.getData(), (int) standardState.getSize());
    EXPECT_EQ (qualityOf (restored), "(none)") << "another project brings its own";
}

TEST (QualityInTheInstrument, ANewInstanceStartsWithTheUsersDefault)
{
    {
        BrelvanixProcessor first;
        EXPECT_EQ (first.getOscillatorQuality(), OscillatorQuality::standard) << "nothing remembered yet";
        ASSERT_TRUE (brelvanix::QualityPreference (first.presetManager).save (OscillatorQuality::high));
    }
    BrelvanixProcessor second;
    EXPECT_EQ (second.getOscillatorQuality(), OscillatorQuality::high);
    ASSERT_TRUE (brelvanix::QualityPreference (second.presetManager).save (OscillatorQuality::standard));
    BrelvanixProcessor third;
    EXPECT_EQ (third.getOscillatorQuality(), OscillatorQuality::standard);

    EXPECT_EQ (brelvanix::QualityPreference::fromText ("high"), OscillatorQuality::high);
    EXPECT_EQ (brelvanix::QualityPreference::fromText ("standard"), OscillatorQuality::standard);
    EXPECT_FALSE (brelvanix::QualityPreference::fromText ("HIGH ").has_value());
    EXPECT_FALSE (brelvanix::QualityPreference::fromText ("").has_value());
}
} // namespace
