#pragma once

// Names typed by the user or read from files: near misses, safe file names, printable forms.

#include <juce_core/juce_core.h>

// Up to `count` of the candidates closest to what was typed, closest first: by edit distance without
// regard to letter case, to the whole name or to its last level ("Knock Acid" finds
// "Factory/Bass/Knock Acid").
juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& candidates, int count = 3);

// A safe file name (without extension) for a preset's WAV in a batch folder: the preset name's
// levels joined by " - " ("Bass/Knock Acid" -> "Bass - Knock Acid"), with no path separator, no
// control character, no ".." and no leading dot, never empty and at most 200 bytes of UTF-8.
juce::String fileNameForPreset (const juce::String& presetName);

// Printable form of a name that came from a file: control characters shown as \xNN.
juce::String printableName (const juce::String& name);
