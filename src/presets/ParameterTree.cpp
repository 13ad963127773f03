#include "presets/ParameterTree.h"

#include <cmath>

bool setsAParameterToNaN (const juce::AudioProcessorValueTreeState& valueTreeState, const juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");

    for (const auto& child : tree)
        if (child.hasProperty (valueProperty)
            && valueTreeState.getParameter (child.getProperty (idProperty).toString()) != nullptr
            && std::isnan ((double) child.getProperty (valueProperty)))
            return true;

    return false;
}
