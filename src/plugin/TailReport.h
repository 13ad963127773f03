#pragma once

#include "plugin/TailLength.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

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
//
// A host may delete the instrument on any thread, even while its message thread waits for that
// thread, so the teardown never waits for the message thread: the report is cut loose from the
// processor under a lock of its own (which a check in flight holds, and which is taken after no
// other lock of ours), and its timer is deleted later on the message thread.
class TailReport
{
public:
    TailReport (juce::AudioProcessor& processor, std::function<TailLength::Settings()> readSettings);
    ~TailReport();

    // Changes smaller than this are not worth a host's attention.
    static bool differs (double a, double b) noexcept;

    static constexpr int pollMilliseconds = 250;

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (TailReport)
};
