#pragma once

#include "controllers/ControllerMap.h"

#include <juce_data_structures/juce_data_structures.h>

// The controller bindings as text: one "CONTROLLERS" element with a "BINDING" child per binding
// (controller, channel with 0 for any, parameter by identifier, min, max, invert). The same element
// is the user's own file, "Brelvanix.controllers" beside the preset folder, and a child of the host
// state, so that a project brings its own bindings back. Preset files never carry it.
namespace ControllerState
{
extern const juce::Identifier elementType;

// The element names its layout's version in a "formatVersion" attribute, wherever it is kept (the
// user's file, a project's state), since it travels between the two; an element without one is
// version 1. fromTree brings an older one up to this build's layout before it reads a binding,
// and reads a later one as it is.
int currentVersion();

juce::ValueTree toTree (const ControllerMap& map);

// Fills `map` from an element. Anything malformed (another element type, a child that is not a
// binding, a number that is not a whole number where one is needed or out of range, a parameter
// the instrument does not have, two bindings for one parameter, more bindings than a map holds)
// refuses the whole element and leaves `map` as it was. Unknown attributes are ignored.
bool fromTree (const juce::ValueTree& element, ControllerMap& map);

// The map a user starts with.
ControllerMap defaultMap();

// The bindings file of the user whose preset folder this is.
juce::File userFileBeside (const juce::File& presetFolder);

// The user's bindings: the file's when it reads (through the safe reader), the default map when
// there is no file or it is refused.
ControllerMap readUserFile (const juce::File& file);

// Written through a temporary file and a rename; false, and the file as it was, when that fails.
bool writeUserFile (const ControllerMap& map, const juce::File& file);
} // namespace ControllerState
