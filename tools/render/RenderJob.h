#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

// One offline render: what to play, how to set the instrument, and where the WAV goes.
struct RenderJob
{
    juce::File midiFile;                 // empty: the built-in demo pattern
    juce::File outputFile { juce::File::getCurrentWorkingDirectory().getChildFile ("brelvanix-render.wav") };
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<double> tempoBpm;      // default: the MIDI file's first tempo, else 120
    std::optional<double> lengthSeconds; // default: the music plus two seconds of tail
    juce::StringPairArray overrides;     // parameter identifier -> value text as given
    bool quiet = false;
};

struct ParsedArguments
{
    std::optional<RenderJob> job;
    juce::String error;                  // set when the arguments cannot be used
    bool helpRequested = false;
};

ParsedArguments parseRenderArguments (const juce::StringArray& args);
juce::String renderUsage();

// Plain parameter value for a --set override, or an error. Accepts numbers in the parameter's own
// units, choice names ("Overdrive") and on/off for switches; refuses values outside the range.
struct OverrideValue
{
    float plain = 0.0f;
    juce::String error;
};
OverrideValue resolveOverride (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text);

struct RenderResult
{
    bool ok = false;
    juce::String error;
    juce::AudioBuffer<float> audio;      // what was written (also kept for tests)
};

// Renders and, when writeFile is set, writes the WAV through a temporary file that replaces the
// target only once everything succeeded, so a failed run leaves no partial file behind.
RenderResult runRender (const RenderJob& job, bool writeFile = true,
                        std::function<void (double fraction)> progress = {});
