#pragma once

// Waiting in tests without trusting the clock. A test that needs something the message thread does
// later (a timer callback, an asynchronous update, a window shown) delivers messages until it is
// there, with a bound far beyond any machine's need, and fails saying what it waited for. A test
// that needs something NOT to happen counts what the message thread has processed instead of how
// long it waited: all messages already posted (deliverPending), or a number of rounds of the timer
// under test (pumpTimerRounds), after which the thing would have happened if it were going to.
// Elapsed time says nothing on a loaded machine or in a cold Wine prefix; these counts do.

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
// JUCE's own message pump step (declared inside juce_events). With true it returns at once when
// nothing is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace brelvanix::test
{
// How long a test waits for an event that must come before it gives up: a safety net against a
// hang, not a measure of anything. Ten times what the slowest run ever needed (a cold Wine prefix
// on two loaded cores under a sanitizer).
constexpr int eventBoundMs = 120000;

// Delivers one pending message if there is one; otherwise yields the CPU for a millisecond.
inline void pumpOnce()
{
    if (! juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
}

// Delivers messages until done() holds or boundMs have passed; says whether it held. betweenTries
// runs about every 100 ms meanwhile (to repeat what the test needs, a hover say).
template <typename Condition, typename Retry = void (*)()>
bool pumpUntil (Condition&& done, int boundMs = eventBoundMs, Retry&& betweenTries = [] {})
{
    const auto start = juce::Time::getMillisecondCounter();
    auto nextTry = start + 100;
    while (! done())
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - start > (juce::uint32) boundMs)
            return false;
        if (now >= nextTry)
        {
            betweenTries();
            nextTry = now + 100;
        }
        pumpOnce();
    }
    return true;
}

// Delivers every message posted to the message thread before the call, and those they post in
// turn, `generations` deep: a marker posted behind them runs only once they have run (the queue is
// first in, first out on every platform JUCE has). True unless the bound ran out first.
inline bool deliverPending (int generations = 3)
{
    for (int i = 0; i < generations; ++i)
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        if (! juce::MessageManager::callAsync ([reached] { reached->store (true); }))
            return false;
        if (! pumpUntil ([&reached] { return reached->load(); }))
            return false;
    }
    return true;
}

// Delivers messages until a probe timer of the given interval, started now, has fired `rounds`
// times. JUCE's one timer thread calls due timers in the order they fall due, so every timer with
// this interval (or a shorter one) that was running before the call has had at least rounds - 1
// callbacks of its own by then, however slowly the machine runs. True unless the bound ran out.
inline bool pumpTimerRounds (int rounds, int intervalMs)
{
    struct Probe : juce::Timer
    {
        int fired = 0;
        void timerCallback() override { ++fired; }
    } probe;
    probe.startTimer (intervalMs);
    const bool done = pumpUntil ([&probe, rounds] { return probe.fired >= rounds; });
    probe.stopTimer();
    return done;
}
} // namespace brelvanix::test
