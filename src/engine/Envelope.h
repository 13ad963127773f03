#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

enum class EnvelopeStage : int32_t
{
    Idle = 0,
    Attack = 1,
    Decay = 2, // decay and sustain: the stage only ends by a release
    Release = 3
};

// Exponential ADSR. The attack is a one-pole approach to 1.3 that is cut off at 1, which makes the
// attack time the time to full level (1.466 time constants); decay and release fall to about 1 %
// of their distance within the set time. Note handling writes stage and level directly: a start
// sets Attack and keeps the level, so a retrigger rises from wherever the envelope is.
struct Envelope
{
    double sampleRate = 48000.0;
    EnvelopeStage stage = EnvelopeStage::Idle;
    float level = 0.0f;
    float sustain = 1.0f;
    float attackCoefficient = 0.0f;
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

    // Decay and release cover this many time constants in their set time (to about 1 %), and a
    // release ends the note once the level is below endLevel (−80 dB).
    static constexpr float fallTimeConstants = 4.6f;
    static constexpr float endLevel = 0.0001f;

    // Times in seconds, floored at 0.2 ms; leaves stage and level alone so that sounding notes
    // follow the new settings.
    void setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
    {
        const float sr = static_cast<float> (sampleRate);
        attackCoefficient = std::exp (-1.47f / (sr * std::max (attackSeconds, 0.0002f)));
        decayCoefficient = std::exp (-fallTimeConstants / (sr * std::max (decaySeconds, 0.0002f)));
        releaseCoefficient = std::exp (-fallTimeConstants / (sr * std::max (releaseSeconds, 0.0002f)));
        sustain = sustainLevel;
    }

    float tick() noexcept
    {
        switch (stage)
        {
            case EnvelopeStage::Attack:
                level = (level - 1.3f) * attackCoefficient + 1.3f;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = EnvelopeStage::Decay;
                }
                break;
            case EnvelopeStage::Decay:
                level = (level - sustain) * decayCoefficient + sustain;
                break;
            case EnvelopeStage::Release:
                level = level * releaseCoefficient;
                if (level < endLevel) // the note is over
                {
                    stage = EnvelopeStage::Idle;
                    level = 0.0f;
                }
                break;
            case EnvelopeStage::Idle:
            default:
                break;
        }
        return level;
    }

    void start() noexcept { stage = EnvelopeStage::Attack; }

    // An idle envelope stays idle.
    void release() noexcept
    {
        if (stage != EnvelopeStage::Idle)
            stage = EnvelopeStage::Release;
    }

    void reset() noexcept
    {
        stage = EnvelopeStage::Idle;
        level = 0.0f;
    }

    bool isIdle() const noexcept { return stage == EnvelopeStage::Idle; }
};
