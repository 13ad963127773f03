#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The instrument's own tree inside JUCE's VST 3 host state (an "IComponent" element holding the
// component's state block; see HostStateTests), read out of a hosted instance and put back into one.
inline std::unique_ptr<juce::XmlElement> instrumentTreeOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

inline void setInstrumentTree (juce::AudioPluginInstance& plugin, const juce::XmlElement& tree)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (tree, component);
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (wrapper, state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}
