#pragma once

#include "sequencer/PatternBank.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// A whole bank as a file of its own, "<name>.bxbank", kept beside the user's patterns (in the
// "Patterns" folder next to the preset folder, see UserPatterns::folderBeside). The root
// "BrelvanixBank" names its layout's version and holds one bank element (see PatternBankState).
//
// The files are outside input: read through the safe XML reader, at most maxFileBytes; a file
// that is not a bank of ours (another root, text that does not parse, no bank element or two) is
// refused whole, and inside one of ours the bank element is read piece by piece. Saving over a
// file of ours keeps what this build did not understand in it. Message thread only.
namespace PatternBankFile
{
constexpr const char* extension = ".bxbank";
constexpr size_t maxFileBytes = 256 * 1024;

// The bytes of a bank file read as one: empty when refused.
std::optional<PatternBank> read (const void* data, size_t numBytes);

std::optional<PatternBank> load (const juce::File& file);

// Writes through a temporary file beside the target; false for an invalid bank or a failed write.
bool save (const PatternBank& bank, const juce::File& file);
} // namespace PatternBankFile
