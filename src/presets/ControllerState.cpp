#include "presets/ControllerState.h"

#include "controllers/DefaultControllerMap.h"
#include "io/NumberText.h"
#include "plugin/ParameterIDs.h"
#include "presets/SafeFileWriting.h"
#include "presets/SafeXml.h"

namespace ControllerState
{
const juce::Identifier elementType ("CONTROLLERS");

namespace
{
const juce::Identifier bindingType ("BINDING");
const juce::Identifier controllerId ("controller");
const juce::Identifier channelId ("channel");
const juce::Identifier parameterId ("parameter");
const juce::Identifier minId ("min");
const juce::Identifier maxId ("max");
const juce::Identifier invertId ("invert");

bool readWhole (const juce::ValueTree& element, const juce::Identifier& id, int lo, int hi, int& out)
{
    if (! element.hasProperty (id))
        return true;
    const auto text = element.getProperty (id).toString();
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;
    const int value = NumberText::toInt (text.toStdString()).value_or (-1);
    if (value < lo || value > hi)
        return false;
    out = value;
    return true;
}

bool readUnit (const juce::ValueTree& element, const juce::Identifier& id, float& out)
{
    if (! element.hasProperty (id))
        return true;
    const auto value = NumberText::toDoubleTolerant (element.getProperty (id).toString().toStdString());
    if (! value || ! (*value >= 0.0 && *value <= 1.0))
        return false;
    out = (float) *value;
    return true;
}
} // namespace

juce::ValueTree toTree (const ControllerMap& map)
{
    juce::ValueTree element (elementType);
    for (const auto& binding : map)
    {
        juce::ValueTree child (bindingType);
        child.setProperty (controllerId, binding.controller, nullptr);
        child.setProperty (channelId, binding.channel, nullptr);
        child.setProperty (parameterId, juce::String (ParamIDs::all[binding.parameter]), nullptr);
        child.setProperty (minId, binding.rangeMin, nullptr);
        child.setProperty (maxId, binding.rangeMax, nullptr);
        child.setProperty (invertId, binding.inverted ? 1 : 0, nullptr);
        element.appendChild (child, nullptr);
    }
    return element;
}

bool fromTree (const juce::ValueTree& element, ControllerMap& map)
{
    if (! element.hasType (elementType) || element.getNumChildren() > ControllerMap::capacity)
        return false;

    ControllerMap read;
    for (const auto& child : element)
    {
        if (! child.hasType (bindingType) || ! child.hasProperty (controllerId) || ! child.hasProperty (parameterId))
            return false;

        ControllerBinding binding;
        int invert = 0;
        const auto id = child.getProperty (parameterId).toString();
        binding.parameter = id.length() <= 64 ? ParamIDs::indexOf (id.toStdString()) : -1;

        if (binding.parameter < 0 || read.find (binding.parameter) != nullptr
            || ! readWhole (child, controllerId, 0, ControllerBinding::lastController, binding.controller)
            || ! readWhole (child, channelId, 0, 16, binding.channel) || ! readUnit (child, minId, binding.rangeMin)
            || ! readUnit (child, maxId, binding.rangeMax) || ! readWhole (child, invertId, 0, 1, invert))
            return false;

        binding.inverted = invert == 1;
        if (! read.bind (binding, ParamIDs::count))
            return false;
    }

    map = read;
    return true;
}

ControllerMap defaultMap()
{
    ControllerMap map;
    for (const auto& entry : defaultControllerBindings)
    {
        ControllerBinding binding;
        binding.controller = entry.controller;
        binding.parameter = ParamIDs::indexOf (entry.parameterId);
        map.bind (binding, ParamIDs::count);
    }
    return map;
}

juce::File userFileBeside (const juce::File& presetFolder)
{
    if (presetFolder == juce::File())
        return {};
    return presetFolder.getSiblingFile ("Brelvanix.controllers");
}

ControllerMap readUserFile (const juce::File& file)
{
    auto map = defaultMap();
    if (file.existsAsFile())
        if (const auto xml = safe_xml::readFile (file))
            fromTree (juce::ValueTree::fromXml (*xml), map);
    return map;
}

bool writeUserFile (const ControllerMap& map, const juce::File& file)
{
    if (file == juce::File())
        return false;
    const auto xml = toTree (map).createXml();
    return xml != nullptr && writeXmlFileSafely (*xml, file);
}
} // namespace ControllerState
