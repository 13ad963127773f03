/*
 * Passes each parameter's current value to its own listeners again, within the call, for LV2
 * instances alone.
 */
#include "plugin/HostValueReport.h"

void reportParameterValuesToLv2Host (juce::AudioProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2)
        return;

    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
