#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PresetManager;

// The host's state block: the parameter tree with the current preset name, framed by JUCE's binary
// XML layout (magic number, length, UTF-8 text, zero byte). The processor's getStateInformation and
// setStateInformation hand over to these two.
//
// Beside them the block may carry the editor's zoom, a whole number of percent in the root's
// "editorZoom" attribute; builds that do not know it leave it alone. It never reaches the live tree,
// so presets saved from it do not carry a window size. Likewise the oscillators' quality: "high" in
// the root's "quality" attribute for High; a state without it is Standard.
//
// The block also carries the project's controller bindings, as the "CONTROLLERS" element the caller
// makes (see ControllerState). Like the zoom it never reaches the live tree: presets saved from it
// carry no bindings, and an element a preset file brought along is not written into a block.
//
// So does the project's pattern bank, as the "PATTERNBANK" element the caller makes (see
// PatternBankState): it never reaches the live tree, so presets carry the current slot's pattern
// alone, and an element a preset file brought along is not written into a block.
//
// When the sound differed from its preset (the bar's " *"), the root says so ("presetEdited" of
// 1), and a restore marks the sound as edited again; a block without it (an older build's) takes
// the restored sound as the preset's own, as it always did. The mark never reaches the live tree.
//
// The root names the layout's version ("formatVersion", see StateFormat); a block of an older
// layout is brought up to this build's before anything in it is read, one of a later layout is read
// for what this build understands.

// Replaces destData with the block. The name goes onto a copy of the tree; the live tree is not
// touched. If the tree yields no XML, destData stays as it was. A zoom of 0 or less writes none;
// Standard quality writes no attribute. keptRootTexts may bring back the "editorZoom" and
// "quality" texts of a restored block that this build did not take (a newer build's zoom step or
// quality, say), written as they are unless a zoom above 0 or High quality replaces them.
void writePluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                       const PresetManager& presets,
                       juce::MemoryBlock& destData,
                       int editorZoomPercent = 0,
                       bool highQuality = false,
                       const juce::ValueTree& controllers = {},
                       const juce::NamedValueSet& keptRootTexts = {},
                       const juce::ValueTree& bank = {});

// Restores the preset name (missing: "Init") and then the parameters from a block. A block that is
// not ours (wrong framing, text that does not parse, another root tag, two sequencer elements)
// changes nothing and gives false. Inside one of ours each entry is taken or skipped on its own:
// parameters without an element, and those whose element is damaged (a value that is not a
// number, a second element for one parameter: see takeReadableParameterValues), keep their
// values; elements, attributes and parameters this build does not know stay in the tree and are
// written back by the next save; the sequencer's element is read attribute by attribute (see
// SequencerState).
// When the block is taken, editorZoomPercent (if given) receives the zoom it carries, or 0 when it
// carries none or something that is not a plain whole number; the caller judges the number.
// highQuality (if given) receives whether the block asks for High quality (anything but "high",
// or no attribute, is Standard).
// Likewise controllers (if given) receives the block's bindings element, or an invalid tree when it
// has none; the caller reads it, and a malformed element is the caller's to refuse, which leaves
// the rest of the block applied. Two such elements hand back one of another type, which no reader
// takes. rootTexts (if given) receives the texts of the root's "editorZoom" and "quality"
// attributes that the block has, for the caller to keep those it does not take. bank (if given)
// receives the block's bank element like controllers (invalid: none; two: one of another type).
bool readPluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                      PresetManager& presets,
                      const void* data,
                      int sizeInBytes,
                      int* editorZoomPercent = nullptr,
                      bool* highQuality = nullptr,
                      juce::ValueTree* controllers = nullptr,
                      juce::NamedValueSet* rootTexts = nullptr,
                      juce::ValueTree* bank = nullptr);
