#include "plugin/TailReport.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The timer and what it tells, apart from the processor: it may outlive the processor for as long
// as the message thread takes to delete it.
struct TailReport::Watch : private juce::Timer
{
    Watch (juce::AudioProcessor& p, std::function<TailLength::Settings()> readSettings)
        : processor (&p), read (std::move (readSettings))
    {
        const auto settings = read();
        told = TailLength::secondsAfterLastNote (settings);
        toldTempo = settings.delay.tempoBpm;
        startTimer (pollMilliseconds);
    }

    ~Watch() override { stopTimer(); }

    // After this no check touches the processor; a check in flight is waited for.
    void cutLoose()
    {
        const std::scoped_lock hold (lock);
        processor = nullptr;
    }

    void timerCallback() override
    {
        const std::scoped_lock hold (lock);
        if (processor == nullptr)
            return;

        const auto settings = read();
        const double seconds = TailLength::secondsAfterLastNote (settings);
        if (! differs (seconds, told))
            return;

        auto atToldTempo = settings;
        atToldTempo.delay.tempoBpm = toldTempo;
        const bool fromSettings = differs (TailLength::secondsAfterLastNote (atToldTempo), told);

        told = seconds;
        toldTempo = settings.delay.tempoBpm;
        processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (fromSettings));
    }

    std::mutex lock; // held by a check: the processor's listener lock and the host's are taken inside it
    juce::AudioProcessor* processor;
    std::function<TailLength::Settings()> read;
    double told = 0.0;
    double toldTempo = 120.0;
};

TailReport::TailReport (juce::AudioProcessor& p, std::function<TailLength::Settings()> readSettings)
    : watch (std::make_unique<Watch> (p, std::move (readSettings)))
{
}

TailReport::~TailReport()
{
    watch->cutLoose();

    // On the message thread no callback can be in flight, and with no message manager left (an
    // instrument destroyed at exit) none will come: the timer goes now. Elsewhere the message
    // thread deletes it once it gets there; stopping it here would not wait for a callback.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
        return;

    // The message only holds the timer: it is deleted with the message, on the message thread (or
    // here, if the message loop has ended and the message is refused).
    juce::MessageManager::callAsync ([handedOver = std::shared_ptr<Watch> (watch.release())] {});
}

bool TailReport::differs (double a, double b) noexcept
{
    return std::abs (a - b) > std::max (0.01, 0.01 * std::max (a, b));
}
