// The oscillator quality in the whole instrument: High takes the DC off the output without moving
// the level of low notes, a change while a note holds neither clicks nor touches the sounding note,
// the project's state keeps the quality (a state without it is Standard), and a new instance
// starts with the user's default.
#include "plugin/BrelvanixProcessor.h"
#include "plugin/QualityPreference.h"

#include <gtest/gtest.h>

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

TEST (QualityInTheInstrument, AChangeWhileANoteHoldsNeitherClicksNorTouchesTheNote)
{
    for (auto to : { OscillatorQuality::high, OscillatorQuality::standard })
    {
        const auto from = to == OscillatorQuality::high ? OscillatorQuality::standard : OscillatorQuality::high;
        BrelvanixProcessor switched, kept;
        switched.setOscillatorQuality (from);
        kept.setOscillatorQuality (from);
        const auto a = holdNote (switched, 45, 2.0, [&] (int b) {
            if (b == 200)
                switched.setOscillatorQuality (to);
        });
        const auto b = holdNote (kept, 45, 2.0);
        ASSERT_EQ (a.size(), b.size());
        // The voice keeps its quality; only the DC blocker fades in or out, smoothly. What it
        // removes is the DC and a phase shift of the lowest partials: a click would show as a
        // jump in the difference's second difference, which for those slow parts is tiny.
        double biggestBend = 0.0, biggest = 0.0;
        for (size_t i = 2; i < a.size(); ++i)
        {
            auto d = [&] (size_t k) { return static_cast<double> (a[k]) - b[k]; };
            biggestBend = std::max (biggestBend, std::abs (d (i) - 2.0 * d (i - 1) + d (i - 2)));
            biggest = std::max (biggest, std::abs (d (i)));
        }
        EXPECT_GT (biggest, 1e-3) << "the DC blocker changed";
        EXPECT_LT (biggestBend, 1e-5);
        EXPECT_EQ (switched.getVoiceManager().voices[0].quality, from) << "the held note is untouched";
        EXPECT_EQ (switched.getVoiceManager().getQuality(), to);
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
