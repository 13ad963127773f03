#pragma once

#include "plugin/TailLength.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Tells the host when the instrument's tail length changes, from the message thread: the settings
// are read on a timer, never on the audio thread (telling the host takes the processor's listener
// lock and, in a VST 3 host, a call into the host).
//
// What a host learns: JUCE 7.0.5's wrappers carry no tail flag (VST 3 has no restart flag for
// it, and hosts read the tail when they start processing and before a bounce). A change that
// comes from the sound's settings is sent as a non-parameter state change, which the VST 3
// wrapper passes on as "the project has changed" and the LV2 wrapper as a state-changed
// notification; a change that comes from the tempo alone (a synced delay under a tempo ramp) is
// sent with no flag, so that it never marks a project changed. JUCE hosts and the Standalone
// hear both through AudioProcessorListener::audioProcessorChanged.
class TailReport : private juce::Timer
{
public:
    TailReport (juce::AudioProcessor& processor, std::function<TailLength::Settings()> readSettings);
    ~TailReport() override;

    // The tail as last told (or as it was at construction): message thread.
    double toldSeconds() const noexcept { return told; }

    // Changes smaller than this are not worth a host's attention.
    static bool differs (double a, double b) noexcept;

    static constexpr int pollMilliseconds = 250;

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    std::function<TailLength::Settings()> read;
    double told = 0.0;
    double toldTempo = 120.0;

    JUCE_DECLARE_NON_COPYABLE (TailReport)
};
