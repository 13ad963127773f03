#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The host's transport for one block, read once at its start: the tempo everything that syncs
// follows (the sequencer's own clock, the LFO, the delay), and where the song is.
struct HostTransport
{
    static constexpr double slowestBpm = 20.0, fastestBpm = 400.0;

    double tempoBpm = 120.0;    // the host's, else the instrument's own; always within the range
    double positionBeats = 0.0; // at the block's first sample, in quarter notes; 0 without a position
    bool playing = false;
    bool hasTempo = false;      // the tempo is the host's
    bool hasPosition = false;

    // A host that reports a non-finite tempo or position is taken as reporting none: either would
    // poison the LFO and the delay for good. Without a tempo from the host the instrument keeps
    // its own (ownTempoBpm). A block that starts offsetSamples after the position the host reports
    // (a piece of a split block) is moved on by them while the transport plays.
    static HostTransport read (juce::AudioPlayHead* head, double ownTempoBpm, int offsetSamples,
                               double sampleRate)
    {
        HostTransport t;
        double hostBpm = 0.0;
        if (head != nullptr)
        {
            if (const auto position = head->getPosition())
            {
                if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm))
                {
                    hostBpm = *bpm;
                    t.hasTempo = true;
                }
                if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
                {
                    t.positionBeats = *ppq;
                    t.hasPosition = true;
                }
                t.playing = position->getIsPlaying();
            }
        }
        t.tempoBpm = juce::jlimit (slowestBpm, fastestBpm, t.hasTempo ? hostBpm : ownTempoBpm);
        if (t.playing && t.hasPosition)
            t.positionBeats += (double) offsetSamples * t.tempoBpm / 60.0 / sampleRate;
        return t;
    }
};
