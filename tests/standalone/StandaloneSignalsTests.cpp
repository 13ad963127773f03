// The Standalone app's watch on SIGTERM and SIGINT (standalone/StandaloneSignals): while it lives it
// holds both signals, and a signal asks the application to quit, once, on the message thread; when
// it goes the handlers that were there before come back. The app itself under a real signal:
// tests/host/standalone-signals.sh.
#include "common/MessagePump.h"
#include "standalone/StandaloneSignals.h"

#include <gtest/gtest.h>

#include <csignal>

#if ! JUCE_WINDOWS
 #include <signal.h>

namespace
{
void (*handlerOf (int signalNumber)) (int)
{
    struct sigaction current {};
    sigaction (signalNumber, nullptr, &current);
    return current.sa_handler;
}

// The watch polls on a 50 ms timer: a test that expects nothing to come waits this many rounds of
// it, however slowly the machine runs.
constexpr int pollMs = 50;
constexpr int roundsWithoutNews = 4;

// Stands in for the Standalone app: counts the requests to quit.
struct QuitCountingApp : juce::JUCEApplicationBase
{
    int quitRequests = 0;

    const juce::String getApplicationName() override { return "signal test"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { ++quitRequests; }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
} // namespace

TEST (StandaloneSignals, TakesOverBothSignalsWhileItLivesAndGivesThemBack)
{
    const auto termBefore = handlerOf (SIGTERM);
    const auto intBefore = handlerOf (SIGINT);
    {
        StandaloneSignals watch;
        EXPECT_NE (handlerOf (SIGTERM), termBefore);
        EXPECT_NE (handlerOf (SIGINT), intBefore);
        ASSERT_NE (handlerOf (SIGTERM), SIG_DFL);
        EXPECT_EQ (handlerOf (SIGINT), handlerOf (SIGTERM));

        // The handler only notes the signal; with no application to ask to quit, nothing happens.
        std::raise (SIGTERM);
        ASSERT_TRUE (brelvanix::test::pumpTimerRounds (roundsWithoutNews, pollMs));
    }
    EXPECT_EQ (handlerOf (SIGTERM), termBefore);
    EXPECT_EQ (handlerOf (SIGINT), intBefore);
}

TEST (StandaloneSignals, EachSignalAsksTheApplicationToQuitOnceOnTheMessageThread)
{
    for (const int signalNumber : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signalNumber);
        QuitCountingApp app;
        StandaloneSignals watch;
        ASSERT_TRUE (brelvanix::test::pumpTimerRounds (roundsWithoutNews, pollMs));
        EXPECT_EQ (app.quitRequests, 0) << "asked to quit without a signal";

        std::raise (signalNumber);
        EXPECT_EQ (app.quitRequests, 0) << "asked inside the signal handler";
        ASSERT_TRUE (brelvanix::test::pumpUntil ([&app] { return app.quitRequests > 0; })) << "never asked to quit";

        // While the app quits it is not asked again.
        ASSERT_TRUE (brelvanix::test::pumpTimerRounds (roundsWithoutNews, pollMs));
        EXPECT_EQ (app.quitRequests, 1);
    }
}
#endif
