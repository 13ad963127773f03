#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The layout of the parameter tree as it is stored: the host's state block and the preset files
// share it (a preset file is the tree without the block's framing and the instance's extras), so
// one version covers both, named by the root's "formatVersion" attribute. The sequencer's element
// lives only inside such a tree and is covered by that version; the controller bindings are also a
// file of their own and name their own version (ControllerState).
//
// Version 1 is every tree written before the version was named. The builds that wrote it differ
// only by what they lacked, and each lack reads as those builds played: no sequencer element is the
// sequencer off, no "quality" attribute is Standard quality (the only one there was), no bindings
// element leaves the instance with the bindings it has. Version 2 is the first that names itself.
namespace StateFormat
{
extern const juce::Identifier versionId;

// The version this build writes.
int currentVersion();

// Names this build's version on a root about to be written.
void stamp (juce::ValueTree& root);
void stamp (juce::XmlElement& root);

// Takes the version off a root read from a block or a preset file (it belongs to the file, never to
// the live tree) and brings the tree up to this build's layout. A later version is left as it came.
void bringUpToDate (juce::ValueTree& root);
} // namespace StateFormat
