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

// As the controller link's timer: stopped without taking the message manager's lock, which may
// never come (an instrument destroyed at exit, after the message loop ended, waited for ever).
TailReport::~TailReport() { stopTimer(); }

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
