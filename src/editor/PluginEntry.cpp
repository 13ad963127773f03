#include "editor/PluginEntry.h"

#include "editor/BrelvanixEditor.h"
#include "plugin/BrelvanixProcessor.h"

juce::AudioProcessorEditor* PluginEntry::openEditor (BrelvanixProcessor& processor) { return new BrelvanixEditor (processor); }

// What JUCE's wrappers call for each new instance (its type already set for the wrapper).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new BrelvanixProcessor (PluginEntry::openEditor); }
