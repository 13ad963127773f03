#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Checks a parameter tree read from outside (a preset file, a host's state block) before it is
// applied, and turns the "value" text of every element that names a parameter into a number, so
// that nothing parses that text again. False when the tree is damaged and must not be applied:
// - two children name the same parameter (one would set the sound now and the other after the next
//   save and reload);
// - a parameter's "value" is not a decimal number, or is NaN: the framework passes NaN through the
//   parameter ranges untouched. Infinite and out-of-range numbers are clamped by the ranges and
//   are harmless. The number is read as NumberText::toDoubleTolerant reads it (whitespace around
//   it, a '+', "inf" and "nan" taken, as the text of hand-edited presets may have them), never in
//   the host's locale.
// The tree may have been partly rewritten when the result is false.
bool takeParameterValues (const juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& tree);

// The same reading for a tree that is applied whatever it holds (a state, a preset): each damaged
// element is skipped alone, taken out of the tree so that the tree does not name its parameter: an
// element whose "value" is not a number or is NaN, and every element after the first for one
// parameter. Every other value becomes a number; elements that name no parameter of this build
// stay as they are.
void takeReadableParameterValues (const juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& tree);
