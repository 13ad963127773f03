#pragma once

#include "engine/Envelope.h"
#include "fx/StereoDelay.h"

#include <algorithm>
#include <cmath>

// How long the instrument keeps sounding after its last note ends, for hosts that render a tail
// after a bounce or suspend an instrument they believe silent. Two things ring on: the amp
// envelope's release, and the delay's echoes.
namespace TailLength
{
// The echoes are followed until they are 90 dB below full scale, from a sound that may reach the
// delay this far over full scale (a resonant, driven note before the output limiter takes it down;
// once the notes end the limiter lets the echoes through at full gain again) ...
constexpr double decayDb = 90.0;
constexpr double headroomDb = 24.0;
// ... and this much more time covers what the formula leaves out: the delay time's 150 ms glide,
// the mix's and the output level's smoothing, the limiter's look-ahead and the filters' ringing.
constexpr double marginSeconds = 0.25;

struct Settings
{
    float ampReleaseSeconds = 0.025f; // `aRelease`
    DelaySettings delay;               // as the delay gets them (tempo included)
    float outputDb = 0.0f;             // `output`: a gain above 0 dB lifts the echoes as much
};

// The release falls fallTimeConstants time constants per release time and ends the note at
// endLevel: after that the voices give exact zeros.
inline double releaseSeconds (float ampRelease) noexcept
{
    const double time = std::max ((double) ampRelease, 0.0002);
    return time * std::log (1.0 / (double) Envelope::endLevel) / (double) Envelope::fallTimeConstants;
}

// The delay's time as it plays it: synced or free, held to its longest.
inline double echoSeconds (const DelaySettings& d) noexcept
{
    const double tempo = std::clamp (d.tempoBpm, 20.0, 400.0);
    const double requested = d.sync ? StereoDelay::beatsFor (d.division) * 60.0 / tempo : (double) d.timeMs * 0.001;
    return std::clamp (std::isfinite (requested) ? requested : 0.0, 0.0, StereoDelay::longestSeconds);
}

// Echo k (from 1) leaves the delay at most feedback^(k - 1) as loud as what went in (the loop's
// low-pass only takes away), one echo time after the one before. The echoes that matter are those
// above the floor: the last of them starts `count` echo times after the sound that fed it.
inline int audibleEchoes (float feedback, float outputDb) noexcept
{
    const double fb = std::clamp ((double) feedback, 0.0, 0.95);
    const double belowDb = decayDb + headroomDb + std::max (0.0, (double) outputDb);
    if (fb <= 0.0)
        return 1;
    // The smallest n with fb^n at or below the floor: echoes 1..n are above it.
    const double n = std::ceil ((belowDb / 20.0) / std::log10 (1.0 / fb));
    return std::max (1, (int) n);
}

// Seconds of sound after the last note-off; any thread, allocates nothing.
inline double secondsAfterLastNote (const Settings& s) noexcept
{
    double seconds = releaseSeconds (s.ampReleaseSeconds);
    // At (practically) zero mix the delay switches itself out and forgets its echoes.
    if (s.delay.mix > 0.0001f)
        seconds += audibleEchoes (s.delay.feedback, s.outputDb) * echoSeconds (s.delay);
    return seconds + marginSeconds;
}
} // namespace TailLength
