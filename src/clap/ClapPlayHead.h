#pragma once

#include "clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport of one block, as the processor reads it through JUCE's play head. A block
// that the wrapper splits at a parameter change is rendered in pieces; each piece sees the
// position the transport has at its first sample.
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    // transport may be null (a host that gives none, or a free-running block).
    void setBlock (const clap_event_transport_t* transport, double sampleRate) noexcept
    {
        hasTransport = transport != nullptr;
        if (hasTransport)
            block = *transport;
        rate = sampleRate;
        offsetSamples = 0;
    }

    void setPieceStart (uint32_t frame) noexcept { offsetSamples = frame; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};

        PositionInfo info;
        const bool playing = (block.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        info.setIsPlaying (playing);
        info.setIsRecording ((block.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        info.setIsLooping ((block.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

        double bpm = 0.0;
        if ((block.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        {
            bpm = block.tempo;
            info.setBpm (bpm);
        }
        const double pieceSeconds = rate > 0.0 ? (double) offsetSamples / rate : 0.0;
        if ((block.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
        {
            double beats = (double) block.song_pos_beats / (double) CLAP_BEATTIME_FACTOR;
            if (playing)
                beats += pieceSeconds * bpm / 60.0;
            info.setPpqPosition (beats);
            info.setPpqPositionOfLastBarStart ((double) block.bar_start / (double) CLAP_BEATTIME_FACTOR);
            info.setBarCount (block.bar_number);
        }
        if ((block.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
        {
            double seconds = (double) block.song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
            if (playing)
                seconds += pieceSeconds;
            info.setTimeInSeconds (seconds);
            if (rate > 0.0)
                info.setTimeInSamples ((int64_t) std::llround (seconds * rate));
        }
        if ((block.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
            info.setTimeSignature (TimeSignature { (int) block.tsig_num, (int) block.tsig_denom });
        if ((block.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (LoopPoints { (double) block.loop_start_beats / (double) CLAP_BEATTIME_FACTOR,
                                             (double) block.loop_end_beats / (double) CLAP_BEATTIME_FACTOR });
        return info;
    }

private:
    clap_event_transport_t block {};
    bool hasTransport = false;
    double rate = 48000.0;
    uint32_t offsetSamples = 0;
};
