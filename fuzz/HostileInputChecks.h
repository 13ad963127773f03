#pragma once

#include "plugin/BrelvanixProcessor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the instrument must do with bytes from outside, checked the same way by the fuzz targets and
// by the test suite that replays their corpus. Each check feeds one input and returns a description
// of the first fault it saw, or an empty string when the instrument behaved:
// - no parameter is ever left non-finite or outside its range;
// - an input that is refused leaves every parameter and the preset name exactly as they were;
// - after an accepted input, one save and reload keeps every value;
// - rendered samples are finite and within ±1.
// The checks write preset files, so they must run with HOME and XDG_CONFIG_HOME in a scratch folder.
namespace hostile_input
{
// The bytes as a host's state block, handed to the state restore.
juce::String checkStateRestore (BrelvanixProcessor& processor, const uint8_t* data, size_t size);

// The bytes as the user preset file "Fuzz/Input", loaded through the preset library.
juce::String checkPresetLoad (BrelvanixProcessor& processor, const uint8_t* data, size_t size);

// The bytes as the factory file of "Bass/Classic Squelch" (the rest of the bank in place), then a
// processor is constructed: it must keep the file only when it still loads as a factory preset with
// every parameter entry read (a load skips a damaged one alone), and
// otherwise write the bank's file again; the new instance starts at "Init" with every default.
juce::String checkFactoryInstall (const uint8_t* data, size_t size);

// The bytes as a session: every parameter back to its default, a sample rate and an announced block
// size for prepareToPlay, then parameter changes, raw MIDI bytes and blocks of any size up to twice
// the announced one (see HostileInputChecks.cpp for the layout).
juce::String checkRendering (BrelvanixProcessor& processor, const uint8_t* data, size_t size);

// The bytes as the user's settings file (beside a preset folder in a scratch folder): whatever it
// holds, reading it must not hang or fault; a change must then either be refused with the file left
// byte for byte as it was, or read back, keep every other value the file held, and leave a file no
// larger than the reader takes; every entry of a file of ours, one this build does not take
// included, stays.
juce::String checkUserSettings (const uint8_t* data, size_t size);

// The bytes as the Standalone app's settings file, vetted as the app vets it before JUCE reads it:
// a damaged file must be set aside whole, and a file that is kept must be one JUCE reads, and
// saves again, as it is (JUCE's reader would hang on a file that should have been set aside).
juce::String checkStandaloneSettings (const uint8_t* data, size_t size);

// The bytes as one of the user's pattern files (in a pattern folder in a scratch folder): reading
// it must not hang or fault; a refused file must be left out of the list and change nothing a load
// was given; an accepted one must be a valid pattern, listed, read the same from the file as from
// the bytes, and save and load again unchanged.
juce::String checkUserPattern (const uint8_t* data, size_t size);

// The same bytes as a pattern bank file: reading must not hang or fault; the file and the bytes
// must read alike; an accepted bank must be valid and save over its file and load again unchanged,
// and a second save must leave the file as the first wrote it.
juce::String checkPatternBank (const uint8_t* data, size_t size);

// The bytes as the user's controller bindings file, and as the bindings element of a state block:
// a file that is refused reads as the default bindings, one that is taken holds only valid
// bindings and reads back the same after it is written, with every entry of another kind it held
// (unless for a parameter it binds), and a second write leaves it as it was; in a state, a refused element leaves the
// bindings as they were and a taken one replaces them, and either way every parameter and the
// preset name come from the block.
juce::String checkControllerBindings (BrelvanixProcessor& processor, const uint8_t* data, size_t size);

// Every parameter's plain value and the preset name.
struct Setting
{
    std::vector<float> values;
    juce::String presetName;
};

Setting settingOf (BrelvanixProcessor& processor);

// Empty when every parameter is finite and inside its range, else the first that is not.
juce::String checkParametersInRange (BrelvanixProcessor& processor);
} // namespace hostile_input
