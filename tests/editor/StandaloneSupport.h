#pragma once

#include "plugin/BrelvanixProcessor.h"

namespace brelvanix::test
{
// A processor made as the Standalone's wrapper makes it: its editor has the audition keyboard.
struct MarkedStandalone
{
    MarkedStandalone() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
};

struct StandaloneProcessor : private MarkedStandalone, public BrelvanixProcessor
{
    StandaloneProcessor() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};
} // namespace brelvanix::test
