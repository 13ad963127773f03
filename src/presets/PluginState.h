#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

// The host's state block: the parameter tree with the current preset name, framed by JUCE's binary
// XML layout (magic number, length, UTF-8 text, zero byte). The processor's getStateInformation and
// setStateInformation hand over to these two.

// Replaces destData with the block. The name goes onto a copy of the tree; the live tree is not
// touched. If the tree yields no XML, destData stays as it was.
void writePluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                       const PresetManager& presets,
                       juce::MemoryBlock& destData);

// Restores the preset name (missing: "Init") and then the parameters from a block. A block that is
// not ours (wrong framing, text that does not parse, another root tag) changes nothing and gives
// false. Parameters without an element keep their values; unknown elements stay in the tree.
bool readPluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                      PresetManager& presets,
                      const void* data,
                      int sizeInBytes);
