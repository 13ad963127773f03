/*
 * Checks what HostTransport::read makes of a host's play head and the plugin's own tempo. A table
 * gives, row by row, what a fake play head reports and the transport that must come out. The loop
 * loads each row into a fresh play head, reads at 48 kHz and compares tempo, position and flags.
 * The rows cover absent and non-finite values, the clamp to 20 and 400 bpm, and reads at a later
 * sample offset.
 */
#include "plugin/HostTransport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct GivenPlayHead : juce::AudioPlayHead
{
    // False returns no position at all; true with bpm or ppq left empty returns a position that
    // merely lacks those fields.
    bool givesPosition = true;
    juce::Optional<double> bpm;
    juce::Optional<double> ppq;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! givesPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (HostTransport, ReadsTheHostsTempoPositionAndPlayingElseTheOwnTempo)
{
    const struct Case
    {
        const char* what;
        bool head, givesPosition;
        juce::Optional<double> bpm, ppq;
        bool playing;
        double ownTempo;
        // In samples. While playing, the position moves on by offset / 48000 * tempo / 60 beats,
        // with the tempo after clamping: 24000 at 400 bpm adds 400 / 120, about 3.33 beats.
        int offset;
        // What is read.
        double tempo, position;
        // hasTempo stays true when the host's tempo is clamped (5 becomes 20) and is false when
        // the own tempo steps in. Without a usable position, position is 0 whatever the offset.
        bool isPlaying, hasTempo, hasPosition;
    } cases[] = {
        { "no play head", false, false, {}, {}, false, 97.0, 0, 97.0, 0.0, false, false, false },
        { "a play head without a position", true, false, {}, {}, false, 97.0, 0, 97.0, 0.0, false, false, false },
        { "tempo and position, stopped", true, true, 140.0, 8.5, false, 97.0, 0, 140.0, 8.5, false, true, true },
        { "tempo and position, playing", true, true, 140.0, 8.5, true, 97.0, 0, 140.0, 8.5, true, true, true },
        { "no tempo: the own one", true, true, {}, 2.0, true, 97.0, 0, 97.0, 2.0, true, false, true },
        { "a NaN tempo counts as none", true, true, notANumber, 2.0, true, 97.0, 0, 97.0, 2.0, true, false, true },
        { "an infinite tempo counts as none", true, true, inf, 2.0, false, 97.0, 0, 97.0, 2.0, false, false, true },
        { "a NaN position counts as none", true, true, 120.0, notANumber, true, 97.0, 0, 120.0, 0.0, true, true, false },
        { "an infinite position counts as none", true, true, 120.0, -inf, true, 97.0, 0, 120.0, 0.0, true, true, false },
        { "a slow host tempo is clamped", true, true, 5.0, 0.0, false, 97.0, 0, 20.0, 0.0, false, true, true },
        { "a fast host tempo is clamped", true, true, 1000.0, 0.0, false, 97.0, 0, 400.0, 0.0, false, true, true },
        { "a slow own tempo is clamped", false, false, {}, {}, false, 1.0, 0, 20.0, 0.0, false, false, false },
        { "a fast own tempo is clamped", false, false, {}, {}, false, 900.0, 0, 400.0, 0.0, false, false, false },
        // 24000 samples at 48 kHz are half a second: a beat at 120 bpm, two at 240.
        { "a later piece while playing", true, true, 120.0, 4.0, true, 97.0, 24000, 120.0, 5.0, true, true, true },
        { "at the clamped tempo", true, true, 1000.0, 4.0, true, 97.0, 24000, 400.0, 4.0 + 400.0 / 120.0, true, true,
          true },
        { "at the own tempo", true, true, {}, 4.0, true, 240.0, 24000, 240.0, 6.0, true, false, true },
        { "a later piece while stopped", true, true, 120.0, 4.0, false, 97.0, 24000, 120.0, 4.0, false, true, true },
        { "a later piece without a position", true, true, 120.0, {}, true, 97.0, 24000, 120.0, 0.0, true, true,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GivenPlayHead head;
        head.givesPosition = c.givesPosition;
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        head.playing = c.playing;
        const auto t = HostTransport::read (c.head ? &head : nullptr, c.ownTempo, c.offset, 48000.0);
        // The tempo is either passed on or set to a limit, so it must match exactly; the position
        // can be a rounded sum, so it gets a few units in the last place.
        EXPECT_EQ (t.tempoBpm, c.tempo);
        EXPECT_DOUBLE_EQ (t.positionBeats, c.position);
        EXPECT_EQ (t.playing, c.isPlaying);
        EXPECT_EQ (t.hasTempo, c.hasTempo);
        EXPECT_EQ (t.hasPosition, c.hasPosition);
    }
}
