#include "standalone/StandaloneSignals.h"

#include <atomic>
#include <csignal>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <signal.h>
#endif

namespace
{
std::atomic<bool> signalArrived { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int pollMilliseconds = 50;

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
extern "C" void onQuitSignal (int signalNumber)
{
    // Only async-signal-safe work here. A second signal means "now": the default action ends us.
    if (signalArrived.exchange (true))
    {
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }
}
#endif
} // namespace

struct StandaloneSignals::PreviousHandlers
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct sigaction term {}, interrupt {};
#endif
};

StandaloneSignals::StandaloneSignals() : previous (std::make_unique<PreviousHandlers>())
{
    signalArrived = false;
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, &previous->term);
    sigaction (SIGINT, &action, &previous->interrupt);
    startTimer (pollMilliseconds);
#endif
}

StandaloneSignals::~StandaloneSignals()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    sigaction (SIGTERM, &previous->term, nullptr);
    sigaction (SIGINT, &previous->interrupt, nullptr);
#endif
}

void StandaloneSignals::timerCallback()
{
    if (quitRequested || ! signalArrived.load())
        return;

    quitRequested = true;
    // The app saves the instrument's state here and closes its window, which saves the audio
    // settings; then the message loop ends.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
