#include "presets/ControllerState.h"

#include "controllers/DefaultControllerMap.h"
#include "io/NumberText.h"
#include "params/ParameterIDs.h"
#include "presets/FormatVersion.h"
#include "io/SafeFileWriting.h"
#include "io/SafeXml.h"

#include <array>
#include <optional>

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
const juce::Identifier versionId ("formatVersion");

// Version 1 is every bindings element written before the version was named; version 2 only names
// itself, and every entry of version 1 keeps its form and meaning.
void fromVersion1 (juce::ValueTree&) {}

constexpr std::array<FormatVersion::Step<juce::ValueTree>, 1> steps { fromVersion1 };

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

// The binding a child holds, or nothing for a child this build does not take: another element,
// a parameter it lacks, a number in a form or range it does not know.
std::optional<ControllerBinding> readBinding (const juce::ValueTree& child)
{
    if (! child.hasType (bindingType) || ! child.hasProperty (controllerId) || ! child.hasProperty (parameterId))
        return std::nullopt;

    ControllerBinding binding;
    int invert = 0;
    const auto id = child.getProperty (parameterId).toString();
    binding.parameter = id.length() <= 64 ? ParamIDs::indexOf (id.toStdString()) : -1;

    if (binding.parameter < 0 || ! readWhole (child, controllerId, 0, ControllerBinding::lastController, binding.controller)
        || ! readWhole (child, channelId, 0, 16, binding.channel) || ! readUnit (child, minId, binding.rangeMin)
        || ! readUnit (child, maxId, binding.rangeMax) || ! readWhole (child, invertId, 0, 1, invert))
        return std::nullopt;

    binding.inverted = invert == 1;
    if (! binding.isValidFor (ParamIDs::count))
        return std::nullopt;
    return binding;
}

bool isOurs (const juce::ValueTree& element)
{
    return element.hasType (elementType) && element.getNumChildren() <= maxEntries;
}

juce::ValueTree freshChild (const ControllerBinding& binding)
{
    juce::ValueTree child (bindingType);
    child.setProperty (controllerId, binding.controller, nullptr);
    child.setProperty (channelId, binding.channel, nullptr);
    child.setProperty (parameterId, juce::String (ParamIDs::all[binding.parameter]), nullptr);
    child.setProperty (minId, binding.rangeMin, nullptr);
    child.setProperty (maxId, binding.rangeMax, nullptr);
    child.setProperty (invertId, binding.inverted ? 1 : 0, nullptr);
    return child;
}
} // namespace

juce::ValueTree toTree (const ControllerMap& map, const juce::ValueTree& keptFrom)
{
    juce::ValueTree element (elementType);
    element.setProperty (versionId, currentVersion(), nullptr);
    const bool keeping = isOurs (keptFrom);

    for (const auto& binding : map)
    {
        // A binding that is still what the earlier element said goes back as that element wrote
        // it, attributes this build does not know included.
        juce::ValueTree written;
        if (keeping)
            for (const auto& child : keptFrom)
                if (const auto read = readBinding (child); read && *read == binding)
                {
                    written = child.createCopy();
                    break;
                }
        element.appendChild (written.isValid() ? written : freshChild (binding), nullptr);
    }

    if (! keeping)
        return element;

    for (const auto& child : keptFrom)
    {
        if (element.getNumChildren() >= maxEntries)
            break;

        // A binding this build reads is either in the map or was changed or forgotten here; and
        // an entry for a parameter the map now binds was replaced by the user.
        if (readBinding (child))
            continue;
        const auto named = child.getProperty (parameterId).toString();
        const int parameter = named.length() <= 64 ? ParamIDs::indexOf (named.toStdString()) : -1;
        if (parameter >= 0 && map.find (parameter) != nullptr)
            continue;

        element.appendChild (child.createCopy(), nullptr);
    }
    return element;
}

int currentVersion()
{
    return FormatVersion::current (steps);
}

bool fromTree (const juce::ValueTree& given, ControllerMap& map)
{
    if (! isOurs (given))
        return false;

    // An older layout is brought up to this build's, on a copy, before any binding is read.
    auto element = given;
    if (const auto version = FormatVersion::read (given.getProperty (versionId).toString()); version < currentVersion())
    {
        element = given.createCopy();
        FormatVersion::migrate (element, version, steps);
    }

    ControllerMap read;
    for (const auto& child : element)
        if (const auto binding = readBinding (child); binding && read.find (binding->parameter) == nullptr)
            read.bind (*binding, ParamIDs::count);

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
        // Channel, range and inversion are not set here and stay as ControllerBinding starts them.
        binding.parameter = ParamIDs::indexOf (entry.parameterId);
        map.bind (binding, ParamIDs::count);
    }
    return map;
}

juce::File userFileBeside (const juce::File& presetFolder)
{
    // No preset folder means no user file; the empty File returned is what writeUserFile refuses.
    if (presetFolder == juce::File())
        return {};
    return presetFolder.getSiblingFile ("Brelvanix.controllers");
}

juce::ValueTree readUserElement (const juce::File& file)
{
    if (file.existsAsFile())
        if (const auto xml = safe_xml::readFile (file))
            if (auto element = juce::ValueTree::fromXml (*xml); isOurs (element))
                return element;
    return {};
}

ControllerMap readUserFile (const juce::File& file)
{
    auto map = defaultMap();
    fromTree (readUserElement (file), map);
    return map;
}

bool writeUserFile (const ControllerMap& map, const juce::File& file)
{
    if (file == juce::File())
        return false;
    const auto old = readUserElement (file);
    if (! old.isValid() && ! keepUnreadFileBeside (file, safe_xml::maxDocumentBytes))
        return false;
    const auto xml = toTree (map, old).createXml();
    if (xml == nullptr)
        return false;

    // Entries kept from the old file count against the reader's limits: a file that would not read
    // again is not written.
    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());
    return safe_xml::parseText (static_cast<const char*> (text.getData()), text.getDataSize()) != nullptr
           && writeFileSafely (text.getData(), text.getDataSize(), file);
}
} // namespace ControllerState
