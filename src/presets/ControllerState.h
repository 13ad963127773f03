#pragma once

#include "controllers/ControllerMap.h"

#include <juce_data_structures/juce_data_structures.h>

// The controller bindings as text: one "CONTROLLERS" element with a "BINDING" child per binding
// (controller, channel with 0 for any, parameter by identifier, min, max, invert). The same element
// is the user's own file, "Brelvanix.controllers" beside the preset folder, and a child of the host
// state, so that a project brings its own bindings back. Preset files never carry it.
//
// An element may come from a newer build: a binding for a parameter this build lacks, a child of
// another kind, a number in a form or range this one does not know. Such an entry is skipped alone
// (the rest are taken) and, so that nothing is lost, written back as it came when the element is
// written again from the bindings read out of it. It is never interpreted here.
namespace ControllerState
{
extern const juce::Identifier elementType;

// The element names its layout's version in a "formatVersion" attribute, wherever it is kept (the
// user's file, a project's state), since it travels between the two; an element without one is
// version 1. fromTree brings an older one up to this build's layout before it reads a binding,
// and reads a later one as it is.
int currentVersion();

// Children an element may hold, the entries kept from a newer build included: more is not ours.
constexpr int maxEntries = 2 * ControllerMap::capacity;

// The element for the map. Given the element the map was read from (a project's, the user file's),
// each binding still as that element said is written as it was there (attributes this build does
// not know included), and each entry this build did not take follows unchanged, up to maxEntries.
// Not kept: a binding this build reads that the map does not hold (a second one for a parameter,
// or one the user has since changed or forgotten, which the next read would bring back), and any
// entry for a parameter the map now binds (the user replaced it).
juce::ValueTree toTree (const ControllerMap& map, const juce::ValueTree& keptFrom = {});

// Fills `map` from an element: every binding this build reads, the first for each parameter.
// Another element type, or more than maxEntries children, is not ours: false, and `map` is left as
// it was. Children that are not bindings this build takes are skipped (see above), so an element
// of nothing but those gives an empty map.
bool fromTree (const juce::ValueTree& element, ControllerMap& map);

// The map a user starts with.
ControllerMap defaultMap();

// The bindings file of the user whose preset folder this is.
juce::File userFileBeside (const juce::File& presetFolder);

// The file's element (through the safe reader), or an invalid tree when there is no file or it is
// not ours.
juce::ValueTree readUserElement (const juce::File& file);

// The user's bindings: the file's when it is ours, the default map when there is no file or it is
// refused.
ControllerMap readUserFile (const juce::File& file);

// Written through a temporary file and a rename, keeping the entries of the file it replaces that
// this build does not take (see toTree); a file that is not ours at all is kept beside it as
// "Brelvanix.controllers.unread" first (see keepUnreadFileBeside). False, and the file as it was,
// when that fails or when the file would be more than its reader takes.
bool writeUserFile (const ControllerMap& map, const juce::File& file);
} // namespace ControllerState
