#include "plugin/Lv2ValueReport.h"

namespace
{
constexpr int pollMilliseconds = 50;
}

Lv2ValueReport::Lv2ValueReport (juce::AudioProcessor& p) : processor (p) {}

Lv2ValueReport::~Lv2ValueReport()
{
    // The host destroys the instrument on a thread of its own while JUCE's message thread may be
    // inside the timer callback: hold that thread still while the timer stops.
    const juce::MessageManagerLock lock;
    stopTimer();
}

void Lv2ValueReport::reportAll()
{
    tellListeners();
    blocksAtReport = blocks.load (std::memory_order_relaxed);
    startTimer (pollMilliseconds);
}

void Lv2ValueReport::timerCallback()
{
    if (blocks.load (std::memory_order_relaxed) - blocksAtReport.load() < blocksBeforeRepeat)
        return;

    stopTimer();
    tellListeners();
}

void Lv2ValueReport::tellListeners()
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
