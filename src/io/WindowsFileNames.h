#pragma once

#include <juce_core/juce_core.h>

// Whether Windows refuses a name for a file or folder (one level of a path, extension included) or
// gives it a meaning of its own, so that it cannot hold a preset there: a character Windows keeps
// for itself (< > : " / \ | ? *) or a control character; a device name (CON, PRN, AUX, NUL, COM1 to
// COM9 and LPT1 to LPT9, also with the digits ¹ ² ³), in any letter case, alone or before an
// extension; a name that ends in a dot or a space, which Windows would quietly drop; an empty name.
bool windowsRefusesFileName (const juce::String& name);
