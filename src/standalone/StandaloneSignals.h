#pragma once

#include <juce_events/juce_events.h>

// Lets the Standalone app quit the ordinary way on SIGTERM (logout, a session manager, `kill`) and
// SIGINT (Ctrl-C in a terminal): the app is asked to quit on its message thread, exactly as when its
// window is closed, so it stores the instrument's state and its audio settings and exits with
// status 0. The signal handler itself only raises a flag; a timer on the message thread acts on it.
// A second signal while quitting ends the app at once, the way the signal normally does.
// The previous handlers come back when this object goes.
class StandaloneSignals : private juce::Timer
{
public:
    StandaloneSignals();
    ~StandaloneSignals() override;

private:
    void timerCallback() override;

    struct PreviousHandlers;
    std::unique_ptr<PreviousHandlers> previous;
    bool quitRequested = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSignals)
};
