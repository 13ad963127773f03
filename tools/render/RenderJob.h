#pragma once

#include "ParameterValues.h"

#include "engine/OscillatorQuality.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

class BrelvanixProcessor;

// One offline render: what to play, how to set the instrument, and where the WAV goes.
struct RenderJob
{
    juce::File midiFile;                 // empty: the built-in demo pattern
    juce::File outputFile { juce::File::getCurrentWorkingDirectory().getChildFile ("brelvanix-render.wav") };
    double sampleRate = 48000.0;         // a whole number of hertz
    int blockSize = 512;
    std::optional<double> tempoBpm;      // sets the tempo of everything, MIDI file included
    std::optional<double> lengthSeconds; // default: the music plus two seconds of tail
    juce::String presetName;             // applied before the overrides; empty: every default
    juce::File allPresetsFolder;         // set: one WAV per factory preset in this folder
    juce::StringPairArray overrides;     // parameter identifier -> value text as given
    bool quiet = false;
    // The oscillators' quality of every render of the job; never the user's default, so that the
    // same command gives the same file on every machine.
    OscillatorQuality quality = OscillatorQuality::standard;

    // The pattern sequencer, played with the transport running. Without it a preset's sequencer
    // stays off and the render plays the MIDI file (or the demo) alone.
    bool sequencer = false;
    juce::String patternName;                 // a factory pattern in place of the preset's
    std::optional<juce::uint32> patternSeed;  // a generated pattern in place of the preset's
    // The pattern bank: a bank file's slots in place of the empty bank (its current slot plays, and
    // its pattern replaces the preset's), the slot that plays ("A1".."B8"), and a chain to play in
    // chain mode ("A1x2,A2,B3"; one pass of it at least is rendered).
    juce::File bankFile;
    juce::String slotName;
    juce::String chainText;
};

struct ParsedArguments
{
    std::optional<RenderJob> job;
    juce::String error;                  // set when the arguments cannot be used
    bool helpRequested = false;
    bool listPresets = false;
    bool listParameters = false;
    bool listPatterns = false;
};

ParsedArguments parseRenderArguments (const juce::StringArray& args);
juce::String renderUsage();

// Every preset name of the library, one a line, in the library's order.
juce::StringArray listPresetNames();
// Every parameter in host order, one a line (see describeParameter).
juce::StringArray listParameterLines();
// Every factory pattern's name, one a line, the default (played when nothing else names one) first.
juce::StringArray listPatternNames();

struct RenderResult
{
    bool ok = false;
    juce::String error;
    juce::StringArray warnings;          // the render went ahead, but the user should know
    juce::Array<juce::File> written;     // every WAV written, in order
    juce::int64 samplesPerFile = 0;
};

// Renders block by block straight into a temporary file beside each target, which replaces the
// target only once everything succeeded: a failed run leaves no partial file behind, and memory
// stays the same whatever the length. progress goes from 0 to 1 over the whole job.
RenderResult runRender (const RenderJob& job, std::function<void (double fraction)> progress = {});

// The same render (one file's worth) kept in memory and written nowhere: for tests.
struct RenderedAudio
{
    RenderResult result;
    juce::AudioBuffer<float> audio;
    double instrumentTempo = 0.0;        // the tempo the instrument followed (its host tempo)
};
// Called after each block with the processor and the block's first sample and length, counted
// from the first sample the processor rendered (the render's start, before its latency is skipped).
using BlockObserver = std::function<void (const BrelvanixProcessor&, juce::int64 firstSample, int numSamples)>;
RenderedAudio renderToMemory (const RenderJob& job, const BlockObserver& afterBlock = {});
