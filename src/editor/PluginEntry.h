#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BrelvanixProcessor;

// The instrument as hosts get it: the processor with this editor. JUCE's plug-in wrappers (VST 3,
// LV2, the Standalone app) make it through createPluginFilter(), defined beside this; the CLAP
// module and the programs that show the editor hand the processor openEditor themselves.
namespace PluginEntry
{
// The processor's editor factory (BrelvanixProcessor::EditorFactory): the instrument's editor on it.
juce::AudioProcessorEditor* openEditor (BrelvanixProcessor& processor);
} // namespace PluginEntry
