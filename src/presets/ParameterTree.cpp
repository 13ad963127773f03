#include "presets/ParameterTree.h"

#include "io/NumberText.h"

#include <cmath>

bool takeParameterValues (const juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& tree)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");

    juce::StringArray named;

    for (auto child : tree)
    {
        const auto id = child.getProperty (idProperty).toString();

        if (valueTreeState.getParameter (id) == nullptr)
            continue;

        if (named.contains (id))
            return false;

        named.add (id);

        if (! child.hasProperty (valueProperty))
            continue;

        const auto& value = child.getProperty (valueProperty);

        if (! value.isString())
            return false;

        const auto number = NumberText::toDoubleTolerant (value.toString().toStdString());

        if (! number || std::isnan (*number))
            return false;

        child.setProperty (valueProperty, *number, nullptr);
    }

    return true;
}
