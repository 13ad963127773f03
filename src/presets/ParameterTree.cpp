/*
 * Turns the value text of children that name a known parameter into numbers, under two policies.
 * takeParameterValues stops at the first damaged child and returns false, while
 * takeReadableParameterValues removes damaged children and carries on. Both edit the tree in place
 * and accept a value only while it is still text, so a tree goes through one of them once.
 */
#include "presets/ParameterTree.h"

#include "io/NumberText.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

void takeReadableParameterValues (const juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& tree)
{
    juce::StringArray named;

    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        const auto id = child.getProperty (idProperty).toString();

        if (valueTreeState.getParameter (id) == nullptr)
        {
            ++i;
            continue;
        }

        const auto& value = child.getProperty (valueProperty);
        const auto number = value.isString() ? NumberText::toDoubleTolerant (value.toString().toStdString()) : std::nullopt;
        // A child with no value at all passes and stays without one.
        const bool readable = ! child.hasProperty (valueProperty) || (number && ! std::isnan (*number));

        // An unreadable child goes before its id is noted, so a later readable child for the same
        // parameter still counts. The index stays put after a removal, because the next child
        // moves into place i.
        if (named.contains (id) || ! readable)
        {
            tree.removeChild (i, nullptr);
            continue;
        }

        named.add (id);
        if (child.hasProperty (valueProperty))
            child.setProperty (valueProperty, *number, nullptr);
        ++i;
    }
}

bool takeParameterValues (const juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& tree)
{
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
