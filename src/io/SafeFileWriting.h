#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Writing the instrument's own files (presets, settings) so that an older file survives any write
// that does not complete (no permission, full disk, a crash half-way): the bytes go to a temporary
// file beside the target, their size is checked (a short write reports no error status of its own),
// and only then is it renamed over the target. The temporary name starts with a dot and ends in
// ".part", so a leftover never shows up as a preset. A folder is never replaced. False when the
// target was not written; it is then left as it was.
bool writeFileSafely (const void* data, size_t numBytes, const juce::File& target);

// The document as JUCE writes it (with the XML header), written as above.
bool writeXmlFileSafely (const juce::XmlElement& xml, const juce::File& target);

// Before the instrument replaces one of its own files that it could not read (damaged, or in a
// layout of a newer build), the bytes are kept beside it as "<name>.unread" (replacing an older
// copy), so that replacing it loses nothing. Only a regular file of 1 to maxBytes bytes is kept;
// true when it was kept or there was nothing to keep, false when keeping it failed (the caller
// then leaves the file as it is).
bool keepUnreadFileBeside (const juce::File& file, size_t maxBytes);

// Moves one of the user's files to a new name (a rename), a change of letter case alone included:
// that one goes by way of another name, because where the file system ignores case a move straight
// to the new spelling may find the target there already and leave the old one (Wine does). On a
// failure the file stays where it was. The caller has checked that nothing else is in the way.
bool renameFileSafely (const juce::File& source, const juce::File& target);
