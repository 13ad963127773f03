#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One value a factory preset sets: a parameter identifier and its plain value in the parameter's
// own units (choice index for choices, 0 or 1 for switches).
struct FactoryPresetValue
{
    juce::String paramID;
    float value = 0.0f;
};

// A factory preset: "Category/Name" and the parameters it sets. Every parameter it does not list is
// written at its default when the preset file is built.
struct FactoryPreset
{
    juce::String name;
    std::vector<FactoryPresetValue> values;
};

// The 25 factory presets in installation order. Built on first use (safely from any thread), shared by
// every processor of the loaded module and kept until the module unloads.
const std::vector<FactoryPreset>& getFactoryPresets();
