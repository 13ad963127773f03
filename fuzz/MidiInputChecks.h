#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// What the render tool must do with a MIDI file from outside, checked the same way by its fuzz
// target and by the replay of its corpus: the bytes as a Standard MIDI File, read both at the
// file's own tempo map and at a fixed tempo. Either it is refused with a message, or every event
// time is finite, from 0 on and in order, there are no more events than a render takes, and the
// reading took well under a second. Returns a description of the first fault, or an empty string.
namespace hostile_input
{
juce::String checkMidiLoading (const uint8_t* data, size_t size);
} // namespace hostile_input
