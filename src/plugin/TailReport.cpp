#include "plugin/TailReport.h"

#include <algorithm>
#include <cmath>

TailReport::TailReport (juce::AudioProcessor& p, std::function<TailLength::Settings()> readSettings)
    : processor (p), read (std::move (readSettings))
{
    const auto settings = read();
    told = TailLength::secondsAfterLastNote (settings);
    toldTempo = settings.delay.tempoBpm;
    startTimer (pollMilliseconds);
}

TailReport::~TailReport()
{
    // A host may delete the instrument on a thread of its own while the message thread is inside
    // the timer's callback (stopTimer does not wait for it): that thread is held still meanwhile,
    // as the controller link does. On the message thread, or with no message manager left (an
    // instrument destroyed at exit), there is nothing to wait for, and asking for the lock there
    // would wait for ever.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        stopTimer();
        return;
    }

    const juce::MessageManagerLock hold;
    stopTimer();
}

bool TailReport::differs (double a, double b) noexcept
{
    return std::abs (a - b) > std::max (0.01, 0.01 * std::max (a, b));
}

void TailReport::timerCallback()
{
    const auto settings = read();
    const double seconds = TailLength::secondsAfterLastNote (settings);
    if (! differs (seconds, told))
        return;

    auto atToldTempo = settings;
    atToldTempo.delay.tempoBpm = toldTempo;
    const bool fromSettings = differs (TailLength::secondsAfterLastNote (atToldTempo), told);

    told = seconds;
    toldTempo = settings.delay.tempoBpm;
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (fromSettings));
}
