#include "plugin/BrelvanixProcessor.h"
#include "plugin/TailLength.h"

#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using brelvanix::test::pumpTimerRounds;
using brelvanix::test::pumpUntil;

// The release falls 40 dB (4.6 time constants) per release time and ends the note at −80 dB:
// twice the release time, a little over.
double releasePart (double releaseSeconds) { return releaseSeconds * std::log (1.0e4) / 4.6; }

void setPlain (BrelvanixProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct ChangeRecorder : juce::AudioProcessorListener
{
    int settingsChanges = 0, tempoChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        ++(details.nonParameterStateChanged ? settingsChanges : tempoChanges);
    }
};
} // namespace

TEST (TailLength, FollowsTheReleaseAndTheEchoesDownToTheFloor)
{
    // Echoes: the smallest n with feedback^n at or below −(90 + 24 + output gain above 0) dB, each
    // one echo time long: for 0.95, 5.7 / log10 (1 / 0.95) = 255.9, so 256 echoes.
    const struct
    {
        float release, mix, feedback, timeMs;
        bool sync;
        int division;
        double tempo;
        float outputDb;
        int echoes;         // hand-counted as above
        double echoSeconds; // the echo time as played
    } cases[] = {
        { 0.025f, 0.0f, 0.95f, 2000.0f, false, 6, 120.0, 0.0f, 0, 0.0 },   // delay off: no echoes at all
        { 5.0f, 0.0f, 0.35f, 375.0f, false, 6, 120.0, 6.0f, 0, 0.0 },      // the longest release alone
        { 0.025f, 0.5f, 0.0f, 375.0f, false, 6, 120.0, 0.0f, 1, 0.375 },   // one echo, no feedback
        { 0.025f, 0.3f, 0.35f, 375.0f, false, 6, 120.0, 0.0f, 13, 0.375 }, // 12.50 -> 13
        { 0.025f, 1.0f, 0.95f, 2000.0f, false, 6, 120.0, 0.0f, 256, 2.0 }, // the longest free time
        { 0.5f, 1.0f, 0.95f, 375.0f, true, 11, 120.0, 0.0f, 256, 2.0 },    // a synced bar at 120 bpm
        { 0.5f, 1.0f, 0.95f, 375.0f, true, 11, 60.0, 0.0f, 256, 4.0 },     // ... at 60 bpm: 4 s
        { 0.5f, 1.0f, 0.95f, 375.0f, true, 11, 20.0, 0.0f, 256, 4.0 },     // 12 s asked, 4 s held
        { 5.0f, 0.5f, 0.5f, 375.0f, true, 5, 150.0, 0.0f, 19, 0.2 },       // an eighth at 150: 18.93
        { 5.0f, 0.5f, 0.5f, 375.0f, true, 5, 150.0, 6.0f, 20, 0.2 },       // +6 dB output: 19.93
        { 0.1f, 0.5f, 0.9f, 100.0f, false, 6, 120.0, -12.0f, 125, 0.1 },   // a cut output lowers nothing
        { 0.1f, 0.5f, 0.6f, 1.0f, false, 6, 120.0, 0.0f, 26, 0.001 },      // the shortest time
    };
    for (const auto& c : cases)
    {
        TailLength::Settings s;
        s.ampReleaseSeconds = c.release;
        s.delay.mix = c.mix;
        s.delay.feedback = c.feedback;
        s.delay.timeMs = c.timeMs;
        s.delay.sync = c.sync;
        s.delay.division = c.division;
        s.delay.tempoBpm = c.tempo;
        s.outputDb = c.outputDb;
        const double expected = releasePart (c.release) + c.echoes * c.echoSeconds + TailLength::marginSeconds;
        EXPECT_NEAR (TailLength::secondsAfterLastNote (s), expected, 1.0e-6)
            << "release " << c.release << ", mix " << c.mix << ", feedback " << c.feedback << ", "
            << (c.sync ? "synced " + std::to_string (c.division) + " at " + std::to_string (c.tempo) : std::to_string (c.timeMs) + " ms");
    }
}

TEST (TailLength, TheProcessorReportsItsSettingsTail)
{
    BrelvanixProcessor processor;
    // The default sound: a short release and the delay off.
    EXPECT_NEAR (processor.getTailLengthSeconds(), releasePart (0.025) + TailLength::marginSeconds, 1.0e-6);

    setPlain (processor, "delayMix", 0.5f);
    setPlain (processor, "delayFeedback", 0.95f);
    setPlain (processor, "delaySync", 0.0f);
    setPlain (processor, "delayTime", 2000.0f);
    EXPECT_NEAR (processor.getTailLengthSeconds(), releasePart (0.025) + 256 * 2.0 + TailLength::marginSeconds, 1.0e-3);
}

// The output after the reported tail, from a note that rang into the delay, is below −90 dBFS.
TEST (TailLength, NothingAudibleFollowsTheReportedTail)
{
    const struct
    {
        double sampleRate;
        float release, mix, feedback, timeMs, resonance, drive, outputDb;
        bool sync;
        int division;
        double tempo;
    } cases[] = {
        { 22050.0, 0.025f, 0.5f, 0.95f, 2000.0f, 0.3f, 0.0f, 0.0f, false, 6, 120.0 }, // the longest echoes
        { 48000.0, 1.0f, 1.0f, 0.8f, 375.0f, 0.9f, 0.8f, 6.0f, true, 2, 140.0 },      // synced, loud, resonant
        { 44100.0, 5.0f, 0.0f, 0.9f, 375.0f, 0.95f, 1.0f, 6.0f, false, 6, 120.0 },    // release only
        { 96000.0, 0.3f, 1.0f, 0.95f, 50.0f, 1.0f, 1.0f, 6.0f, false, 6, 120.0 },     // everything at its loudest
    };
    for (const auto& c : cases)
    {
        BrelvanixProcessor processor;
        processor.setOwnTempo (c.tempo, false);
        setPlain (processor, "aRelease", c.release);
        setPlain (processor, "delayMix", c.mix);
        setPlain (processor, "delayFeedback", c.feedback);
        setPlain (processor, "delaySync", c.sync ? 1.0f : 0.0f);
        setPlain (processor, "delayDivision", (float) c.division);
        setPlain (processor, "delayTime", c.timeMs);
        setPlain (processor, "resonance", c.resonance);
        setPlain (processor, "distMode", 1.0f);
        setPlain (processor, "distMix", 1.0f);
        setPlain (processor, "distDrive", c.drive);
        setPlain (processor, "output", c.outputDb);

        constexpr int block = 512;
        processor.prepareToPlay (c.sampleRate, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto render = [&] (double seconds, float& peak)
        {
            for (auto left = (juce::int64) std::ceil (seconds * c.sampleRate); left > 0; left -= block)
            {
                processor.processBlock (buffer, midi);
                midi.clear();
                peak = std::max (peak, buffer.getMagnitude (0, block));
            }
        };

        float notePeak = 0.0f, tailPeak = 0.0f, afterPeak = 0.0f;
        midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 127), 0);
        render (0.4, notePeak);
        midi.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
        const double tail = processor.getTailLengthSeconds();
        render (tail, tailPeak);
        render (1.0, afterPeak);

        const auto what = "tail " + std::to_string (tail) + " s at " + std::to_string (c.sampleRate);
        EXPECT_GT (notePeak, 0.1f) << what;
        EXPECT_GT (tailPeak, 0.01f) << what << ": the tail holds the release and the echoes";
        EXPECT_LT (afterPeak, std::pow (10.0f, -90.0f / 20.0f)) << what << ": " << juce::Decibels::gainToDecibels (afterPeak) << " dB";
    }
}

TEST (TailLength, TheHostIsToldOnTheMessageThreadWhenItChanges)
{
    BrelvanixProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    ChangeRecorder recorder;
    processor.addListener (&recorder);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer none;

    // Nothing changed: nothing said, over several rounds of the report's timer.
    ASSERT_TRUE (pumpTimerRounds (4, TailReport::pollMilliseconds));
    EXPECT_EQ (recorder.settingsChanges + recorder.tempoChanges, 0);

    // The sound's settings: a state change the host may mark in its project.
    setPlain (processor, "delaySync", 1.0f);
    setPlain (processor, "delayDivision", 11.0f);
    setPlain (processor, "delayMix", 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return recorder.settingsChanges > 0; })) << "settings change never told";
    EXPECT_EQ (recorder.tempoChanges, 0);

    // The tempo alone, through a synced delay: told, without marking the project changed.
    processor.setOwnTempo (60.0, false);
    processor.processBlock (buffer, none);
    const int settingsBefore = recorder.settingsChanges;
    ASSERT_TRUE (pumpUntil ([&] { return recorder.tempoChanges > 0; })) << "tempo change never told";
    EXPECT_EQ (recorder.settingsChanges, settingsBefore);

    // A change too small to matter is not worth a host's attention.
    const int toldBefore = recorder.settingsChanges + recorder.tempoChanges;
    setPlain (processor, "aRelease", 0.0251f);
    ASSERT_TRUE (pumpTimerRounds (4, TailReport::pollMilliseconds));
    EXPECT_EQ (recorder.settingsChanges + recorder.tempoChanges, toldBefore);
    processor.removeListener (&recorder);
}
