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
    // The host may destroy the instrument on a thread of its own while JUCE's message thread is
    // inside the timer callback: hold that thread still while the timer stops.
    const juce::MessageManagerLock lock;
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
