#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// What the CLAP plug-in must do with a host's state stream, checked the same way by its fuzz target
// and by the replay of its corpus: the bytes as a CLAP host's state stream, read by the CLAP plug-in
// itself through its state extension (one instance, kept between inputs as the fuzz target keeps
// it). The first byte sets how many bytes the host's stream hands over per read (1 to 64, or 4096
// from 64 on), as hosts that read files or sockets in pieces do. A refused stream must leave the
// instance as it was, to the byte; a taken one must leave every parameter inside its range and save
// a state that loads again to the same parameter values (a value may move in its last digits
// through the parameter's normalisation, as in the VST 3 state's own check). Returns a description
// of the first fault, or an empty string.
namespace hostile_input
{
juce::String checkClapState (const uint8_t* data, size_t size);
} // namespace hostile_input
