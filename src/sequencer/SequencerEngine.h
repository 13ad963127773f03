#pragma once

#include "sequencer/PatternPlayer.h"
#include "sequencer/SequencerSettings.h"
#include "sequencer/SettingsExchange.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The sequencer as the processor drives it. The message thread (or a host's state thread)
// publishes settings; the audio thread, once per block, picks up the newest, decides where the
// pattern stands from the host's transport (or its own clock), and hands out the pattern's note
// events on their exact samples. While the line plays, keys played on a MIDI keyboard transpose it
// relative to C3 (note 60), the most recently pressed held key winning, instead of sounding. While
// nothing plays it (the transport stopped, the run switch off) keys sound as with the sequencer
// off: a musician auditions sounds with the transport standing.
class SequencerEngine
{
public:
    static constexpr int transposeReference = 60;

    // Writer side; may be called from more than one thread (the editor, a state restore), so
    // writers take turns. The audio thread never waits for them.
    void publish (const SequencerSettings& newSettings)
    {
        const std::lock_guard<std::mutex> turn (writerTurn);
        exchange.publish (newSettings);
    }

    // The step that last started, for the editor's light; -1 while nothing plays.
    int playingStep() const noexcept { return shownStep.load (std::memory_order_relaxed); }

    // Audio thread, for each MIDI key before it reaches the voices: true when the sequencer takes
    // it as a transposition key (it then must not sound). Only a running line takes keys; whether it
    // runs is decided at the block's start.
    bool takeNoteOn (int note) noexcept
    {
        if (! current().enabled || ! active || note < 0 || note > 127)
            return false;
        removeHeld (note);
        if (heldCount < held.size())
            held[heldCount++] = static_cast<uint8_t> (note);
        player.setTranspose (heldTranspose());
        return true;
    }

    // A key released: true when it was a transposition key. Keys pressed before the sequencer
    // came on, or while its line stood, end their notes as usual.
    bool takeNoteOff (int note) noexcept
    {
        if (note < 0 || note > 127 || ! removeHeld (note))
            return false;
        player.setTranspose (heldTranspose());
        return true;
    }

    // Audio thread, at the start of a block.
    template <class Sink>
    void beginBlock (bool hostHasPosition, bool hostPlaying, double hostBeat, double beatsPerSample, int numSamples,
                     Sink& sink)
    {
        settings = &exchange.read();
        if (! settings->enabled)
        {
            if (wasEnabled)
            {
                player.stop (sink);
                heldCount = 0;
            }
            wasEnabled = false;
            active = false;
            shownStep.store (-1, std::memory_order_relaxed);
            return;
        }
        wasEnabled = true;

        auto block = clock.next (hostHasPosition, hostPlaying, hostBeat, settings->running, beatsPerSample, numSamples);
        block.transpose = heldTranspose();
        player.beginBlock (settings->pattern, block, sink);
        active = player.isRunning();
        if (! active)
            shownStep.store (-1, std::memory_order_relaxed);
    }

    int nextEventSample() const noexcept { return active ? player.nextEventSample() : PatternPlayer::noEvent; }

    template <class Sink>
    void advanceTo (int sampleIndex, Sink& sink)
    {
        if (! active)
            return;
        player.advanceTo (sampleIndex, sink);
        const auto step = player.lastStartedStep();
        const int64_t length = settings->pattern.length;
        shownStep.store (step < 0 ? -1 : static_cast<int> (((step % length) + length) % length), std::memory_order_relaxed);
    }

    // Everything stops at once (prepareToPlay, all sound off).
    template <class Sink>
    void stop (Sink& sink)
    {
        player.stop (sink);
        heldCount = 0;
        active = false;
        shownStep.store (-1, std::memory_order_relaxed);
    }

private:
    int heldTranspose() const noexcept
    {
        return heldCount > 0 ? static_cast<int> (held[heldCount - 1]) - transposeReference : 0;
    }

    const SequencerSettings& current() noexcept { return settings != nullptr ? *settings : exchange.read(); }

    bool removeHeld (int note) noexcept
    {
        for (size_t i = 0; i < heldCount; ++i)
        {
            if (held[i] != note)
                continue;
            for (size_t j = i + 1; j < heldCount; ++j)
                held[j - 1] = held[j];
            --heldCount;
            return true;
        }
        return false;
    }

    std::mutex writerTurn;
    SettingsExchange<SequencerSettings> exchange;
    const SequencerSettings* settings = nullptr;
    PatternPlayer player;
    SequencerClock clock;
    bool wasEnabled = false;
    bool active = false;
    std::array<uint8_t, 128> held {};
    size_t heldCount = 0;
    std::atomic<int> shownStep { -1 };
};
