#include "presets/ParameterTree.h"

#include <charconv>
#include <cmath>

std::optional<double> parseDecimalNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();

    // from_chars takes a minus sign but no plus sign.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number, std::chars_format::general);

    if (error != std::errc() || end != last || first == last)
        return std::nullopt;

    return number;
}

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
        const auto number = value.isString() ? parseDecimalNumber (value.toString()) : std::nullopt;
        const bool readable = ! child.hasProperty (valueProperty) || (number && ! std::isnan (*number));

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

        const auto number = parseDecimalNumber (value.toString());

        if (! number || std::isnan (*number))
            return false;

        child.setProperty (valueProperty, *number, nullptr);
    }

    return true;
}
