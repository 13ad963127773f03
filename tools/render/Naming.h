#pragma once

// Names typed by the user or read from files: near misses, safe file names, printable forms.

#include <juce_core/juce_core.h>

// Up to `count` of the candidates closest to what was typed, closest first: by edit distance without
// regard to letter case, to the whole name or to its last level ("Knock Acid" finds
// "Factory/Bass/Knock Acid").
// Linear in the candidates' total length: the typed name is at most longestSearchedName long (a
// longer one finds nothing).
juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& candidates, int count = 3);

// The longest typed name that is searched for near misses. Every name the instrument makes is far
// shorter; a longer one typed is a mistake (a pasted file, a runaway script) and is refused with
// refusalOfLongName's message once it is not found as it stands, before any search for near ones,
// which would cost its length times every name.
constexpr int longestSearchedName = 256;

// Empty when `typed` may be searched; otherwise the message that refuses it ("unknown preset name of
// 3005 characters ..."), which does not echo the name. `what` names the kind ("preset name").
juce::String refusalOfLongName (const juce::String& typed, const juce::String& what);

// A safe file name (without extension) for a preset's WAV in a batch folder: the preset name's
// levels joined by " - " ("Bass/Knock Acid" -> "Bass - Knock Acid"), with no path separator, no
// control character, no ".." and no leading dot, never empty and at most 200 bytes of UTF-8.
juce::String fileNameForPreset (const juce::String& presetName);

// Printable form of a name that came from a file: control characters shown as \xNN.
juce::String printableName (const juce::String& name);
