// What a DAW hears: pitch and timing of a note, the latency it must compensate, and an output that
// stays finite and within full scale whatever the parameters are set to.
#include "host/Vst3Module.h"

#include <cmath>

namespace
{
// Period of a steady tone by autocorrelation: the smallest lag whose correlation comes within 5 % of
// the best, refined by a parabola through its neighbours.
double estimateFrequency (const float* x, int n, double sampleRate)
{
    // At 48000 Hz these are lags 24 to 960, so only tones from 50 to 2000 Hz can be found.
    const int minLag = (int) (sampleRate / 2000.0), maxLag = (int) (sampleRate / 50.0);
    // Two extra slots let index maxLag + 1 exist: the peak test and the parabola read both
    // neighbours of a lag, even at either end of the range.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (int i = 0; i + lag < n; ++i)
            r[(size_t) lag] += (double) x[i] * x[i + lag];
    const double best = *std::max_element (r.begin() + minLag, r.begin() + maxLag + 1);
    // A periodic tone correlates almost as well at two or three periods. Going up from the
    // shortest lag and taking the first peak near the best keeps the result from landing an octave
    // or more too low.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto k = (size_t) lag;
        if (r[k] >= 0.95 * best && r[k] >= r[k - 1] && r[k] >= r[k + 1])
        {
            // At 48000 Hz a 440 Hz tone has a period of 109.09 samples. The whole lag 109 alone
            // would read as 440.37 Hz, using up most of the caller's 0.5 Hz tolerance.
            const double shift = 0.5 * (r[k - 1] - r[k + 1]) / (r[k - 1] - 2.0 * r[k] + r[k + 1]);
            return sampleRate / (lag + shift);
        }
    }
    return 0.0;
}

// Renders whole blocks, so the result may be longer than asked: 48000 samples in blocks of 512
// give 94 blocks, 48128 samples. The note gets no note-off and is held to the end.
std::vector<float> renderNote (juce::AudioPluginInstance& plugin, double rate, int block, int notePosition,
                               int totalSamples)
{
    plugin.prepareToPlay (rate, block);
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < totalSamples; done += block)
    {
        juce::MidiBuffer midi;
        // Event times count from the start of their block: position 1100 falls in the block
        // starting at 1024, at offset 76.
        if (notePosition >= done && notePosition < done + block)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), notePosition - done);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    plugin.releaseResources();
    return left;
}
} // namespace

TEST_F (HostedBrelvanix, ReportsTheLimiterLookAheadAsLatency)
{
    // The counts fit 1.3 ms rounded to the nearest sample: 57.33, 62.4 and 124.8.
    const struct { double rate; int samples; } cases[] = { { 44100.0, 57 }, { 48000.0, 62 }, { 96000.0, 125 } };
    for (const auto& c : cases)
    {
        plugin->prepareToPlay (c.rate, 256);
        // The new latency reaches the host through the message loop, later on a busy machine.
        EXPECT_TRUE (settleUntil ([&] { return plugin->getLatencySamples() == c.samples; }))
            << c.rate << " Hz: the host still has " << plugin->getLatencySamples() << " samples";
        plugin->releaseResources();
    }
}

TEST_F (HostedBrelvanix, NoteSixtyNinePlaysFourHundredFortyHertzFromItsSample)
{
    const int notePosition = 1100; // in the third block of 512
    // This first prepare is there only for the latency: settle() lets it reach the host, since
    // renderNote() runs no message loop before the value is read below.
    plugin->prepareToPlay (48000.0, 512);
    settle();
    plugin->releaseResources();
    const auto left = renderNote (*plugin, 48000.0, 512, notePosition, 48000);
    const int onset = notePosition + plugin->getLatencySamples();

    for (int i = 0; i < onset; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << "sound before the note at sample " << i;
    // Four samples are searched because a waveform may begin at zero.
    float start = 0.0f;
    for (int i = onset; i < onset + 4; ++i)
        start = std::max (start, std::abs (left[(size_t) i]));
    EXPECT_GT (start, 0.0f) << "the note is heard from its own sample on";

    // 9600 samples are 0.2 s. The 12000 measured after them hold 110 periods of 440 Hz and end
    // well inside the rendered second.
    const int from = onset + 9600; // let the filter envelope settle first
    EXPECT_NEAR (estimateFrequency (left.data() + from, 12000, 48000.0), 440.0, 0.5);
}

TEST_F (HostedBrelvanix, OutputStaysFiniteAndWithinFullScaleForAnySettings)
{
    // The fixed seed repeats the same settings, block sizes and notes on each run, so a reported
    // round and block can be reproduced.
    juce::Random random (20261222);
    const auto parameters = visibleParameters (*plugin);
    plugin->prepareToPlay (44100.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);

    for (int round = 0; round < 24; ++round)
    {
        for (int p = 0; p + 1 < parameters.size(); ++p) // all but bypass
            parameters[p]->setValue (random.nextFloat());

        for (int b = 0; b < 12; ++b)
        {
            // Gives 0 to 480, so empty blocks occur as well as full ones, and none exceeds the
            // prepared size.
            const int n = random.nextInt (481);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer midi;
            for (int e = 0; e < 3; ++e)
            {
                const int note = 24 + random.nextInt (72);
                // nextInt() needs a range above zero, so an empty block puts its events at 0.
                const int at = n > 0 ? random.nextInt (n) : 0;
                midi.addEvent (random.nextBool() ? juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127)))
                                                 : juce::MidiMessage::noteOff (1, note),
                               at);
            }
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f)
                        << "round " << round << " block " << b << " sample " << i << ": " << v;
                }
        }
    }
    plugin->releaseResources();
}
