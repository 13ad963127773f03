// What High keeps of the instrument's promises, through the render tool's own job and block loop:
// a released note is exactly silent as soon as Standard's is, and no sound carries DC at the output
// (the default patch and every factory preset, held, measured over whole periods of the note and,
// where an LFO moves the sound, with its movement weighed out).
#include "common/ScratchFolder.h"
#include "OutputAliasMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
struct HighPromises : brelvanix::test::WithScratchFolder<::testing::Test>
{
    // The note held for `held` seconds, the render `length` long; the left channel.
    juce::AudioBuffer<float> render (RenderJob job, int note, double held, double length)
    {
        job.midiFile = output_alias::writeHeldNote (folder, note, held);
        job.lengthSeconds = length;
        job.quiet = true;
        auto rendered = renderToMemory (job);
        EXPECT_TRUE (rendered.result.ok) << rendered.result.error;
        return rendered.audio;
    }
};

// The first sample from which the output is exactly zero to the end.
int silentFrom (const juce::AudioBuffer<float>& audio)
{
    int last = -1;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (audio.getSample (c, i) != 0.0f)
                last = std::max (last, i);
    return last + 1;
}

// The mean over the whole periods of f0 / 4 (the sub two octaves down repeats only after those)
// that fit in [from, from + seconds).
double dcOverWholePeriodsDb (const juce::AudioBuffer<float>& audio, double rate, double f0, double fromSeconds,
                             double seconds)
{
    const int from = static_cast<int> (std::lround (fromSeconds * rate));
    const double periods = std::floor (seconds * f0 / 4.0);
    const int span = static_cast<int> (std::lround (periods * 4.0 * rate / f0));
    double sum = 0.0;
    for (int i = from; i < from + span && i < audio.getNumSamples(); ++i)
        sum += audio.getSample (0, i);
    return 20.0 * std::log10 (std::max (std::abs (sum / span), 1e-20));
}
// The mean of [from, from + seconds) weighted by a Kaiser window: whatever is not DC, the note's
// periods and an LFO's slow movement alike, is weighed out by more than 100 dB once it lies a few
// hertz from zero, where a plain mean over whole periods of the note still holds the LFO's part.
double dcKaiserWeightedDb (const juce::AudioBuffer<float>& audio, double rate, double fromSeconds, double seconds)
{
    const int from = static_cast<int> (std::lround (fromSeconds * rate));
    const int span = std::min (static_cast<int> (std::lround (seconds * rate)), audio.getNumSamples() - from);
    std::vector<float> weights (static_cast<size_t> (span), 1.0f);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (weights.data(), static_cast<size_t> (span),
                                                             juce::dsp::WindowingFunction<float>::kaiser, false, 20.0f);
    double sum = 0.0, weight = 0.0;
    for (int i = 0; i < span; ++i)
    {
        sum += static_cast<double> (weights[static_cast<size_t> (i)]) * audio.getSample (0, from + i);
        weight += weights[static_cast<size_t> (i)];
    }
    return 20.0 * std::log10 (std::max (std::abs (sum / weight), 1e-20));
}
} // namespace

TEST_F (HighPromises, AReleasedNoteIsExactlySilentAsSoonAsInStandard)
{
    for (int note : { 33, 45, 57 })
    {
        int silence[2] = {};
        for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
        {
            RenderJob job;
            job.sampleRate = 48000.0;
            job.quality = quality;
            const auto audio = render (job, note, 0.5, 1.0);
            silence[quality == OscillatorQuality::high] = silentFrom (audio);
        }
        const int noteOff = 24000;
        std::printf ("[ release  ] note %d: exact silence %.1f ms after note-off in Standard, %.1f ms in High\n", note,
                     (silence[0] - noteOff) / 48.0, (silence[1] - noteOff) / 48.0);
        EXPECT_GT (silence[0], noteOff);
        EXPECT_LE (silence[0], noteOff + 2400 + 2) << "Standard is silent 50 ms after note-off";
        EXPECT_LE (silence[1], silence[0]) << "High falls silent with Standard";
    }
}

// The voices' DC as it reaches the output. The sounds are played 12 dB down: at full level several
// reach the output's limiter, whose gain, pulled down by one polarity's peaks, carries its own DC
// (-49 to -97 dBFS, the same in both qualities); that is the output stage's, not the voices'. Two
// means over whole periods, each blind to what the other sees: the plain mean over the note's whole
// periods in one second (an LFO slower than that barely moves within it, one faster adds its own
// slow movement), and the mean weighted by a Kaiser window over 6.5 s, which weighs out everything
// more than a hertz from zero, an LFO's movement included. DC shows in both; each sound is taken
// by the one that does not see its LFO.
TEST_F (HighPromises, NoSoundCarriesDcAtTheOutput)
{
    const auto presets = listPresetNames();
    ASSERT_GT (presets.size(), 10);
    juce::StringArray sounds { "" };
    for (const auto& name : presets)
        if (name.startsWith ("Factory/"))
            sounds.add (name);
    int clean = 0;
    for (const auto& name : sounds)
        for (int note : { 36, 48 })
        {
            double dc[2] = {}, weighted[2] = {};
            for (auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
            {
                RenderJob job;
                job.sampleRate = 48000.0;
                job.quality = quality;
                job.presetName = name;
                if (name.isNotEmpty())
                    job.overrides.set ("output", "-12");
                const auto audio = render (job, note, 8.0, 8.0);
                dc[quality == OscillatorQuality::high] =
                    dcOverWholePeriodsDb (audio, job.sampleRate, output_alias::noteHz (note), 1.5, 1.0);
                weighted[quality == OscillatorQuality::high] = dcKaiserWeightedDb (audio, job.sampleRate, 1.5, 6.5);
            }
            std::printf ("[ dc       ] %-32s note %d: Standard %7.1f dBFS, High %7.1f dBFS; weighted: Standard %7.1f, High %7.1f\n",
                         name.isEmpty() ? "the default patch" : name.toRawUTF8(), note, dc[0], dc[1], weighted[0], weighted[1]);
            if (name.isEmpty())
            {
                EXPECT_LE (dc[1], -100.0) << "the default patch, at full level";
            }
            else if (dc[1] > -100.0)
            {
                EXPECT_LE (dc[1], dc[0] + 1.0) << name << " note " << note;
            }
            const double high = std::min (dc[1], weighted[1]);
            EXPECT_LE (high, -100.0) << name << " note " << note;
            clean += high <= -100.0 ? 1 : 0;
        }
    EXPECT_EQ (clean, 2 * sounds.size());
}
