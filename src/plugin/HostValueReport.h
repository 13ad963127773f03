#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's LV2 client sends an LV2 host a parameter's value (a patch:Set message on the plug-in's
// output port) only when the value changes while the client listens, and it ignores the host's
// patch:Get requests. A host that has just created the instrument or restored its state would never
// hear the values that stayed as they were, and shows them as 0. This tells the processor's
// listeners every parameter's current value, so that the client reports all of them with the next
// block. Other formats read the values themselves and are left alone.
void reportParameterValuesToLv2Host (juce::AudioProcessor& processor);
