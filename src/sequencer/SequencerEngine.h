#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/PatternPlayer.h"
#include "sequencer/SequencerSettings.h"
#include "sequencer/SettingsExchange.h"
#include "sequencer/SlotTiming.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

// The sequencer as the processor drives it. The message thread (or a host's state thread)
// publishes settings; the audio thread, once per block, picks up the newest, decides where the
// pattern stands from the host's transport (or its own clock), and hands out the pattern's note
// events on their exact samples. While the line plays, keys played on a MIDI keyboard transpose it
// relative to C3 (note 60), the most recently pressed held key winning, instead of sounding. While
// nothing plays it (the transport stopped, the run switch off) keys sound as with the sequencer
// off: a musician auditions sounds with the transport standing.
//
// The pattern it plays comes from the bank: the playing slot's, which is the current slot's
// (the settings' own pattern) until another slot is queued and its boundary comes, or, in chain
// mode, the slot the chain reaches at the host's beat position. With "Select patterns by note" on,
// the selecting keys (SlotNotes) queue slots instead of transposing, whether the line plays or not
// (a slot queued while the transport stands takes over at once).
class SequencerEngine
{
public:
    static constexpr int transposeReference = 60;

    // Writer side; may be called from more than one thread (the editor, a state restore), so
    // writers take turns. The audio thread never waits for them. The settings' pattern is the
    // current slot's.
    void publish (const SequencerSettings& newSettings)
    {
        const std::lock_guard<std::mutex> turn (writerTurn);
        written.settings = newSettings;
        written.bank.slots[static_cast<size_t> (written.bank.current)] = newSettings.pattern;
        exchange.publish (written);
    }

    // The bank (its current slot's pattern is replaced by the settings' own). With playNow the
    // current slot plays at once (a restored project, a loaded bank); otherwise the slot that
    // plays stays until a slot is queued.
    void publishBank (const PatternBank& bank, bool playNow)
    {
        if (! bank.isValid())
            return;
        const std::lock_guard<std::mutex> turn (writerTurn);
        written.bank = bank;
        written.bank.slots[static_cast<size_t> (bank.current)] = written.settings.pattern;
        if (playNow)
            written.jumpTo = { ++written.requests, bank.current };
        exchange.publish (written);
    }

    // Queues a slot to play from the next boundary (from at once while nothing plays).
    void queueSlot (int slot)
    {
        if (slot < 0 || slot >= PatternSlots::count)
            return;
        const std::lock_guard<std::mutex> turn (writerTurn);
        written.queue = { ++written.requests, slot };
        exchange.publish (written);
    }

    // For the page: the slot playing now and the one waiting for its boundary (-1: none).
    int playingSlot() const noexcept { return shownSlot.load (std::memory_order_relaxed); }
    int queuedSlot() const noexcept { return shownQueued.load (std::memory_order_relaxed); }

    // The step that last started, for the editor's light; -1 while nothing plays.
    int playingStep() const noexcept { return shownStep.load (std::memory_order_relaxed); }

    // Audio thread, for each MIDI key before it reaches the voices: true when the sequencer takes
    // it as a transposition key (it then must not sound). Only a running line takes keys; whether it
    // runs is decided at the block's start.
    bool takeNoteOn (int note) noexcept
    {
        if (! current().settings.enabled || note < 0 || note > 127)
            return false;
        if (current().bank.selectByNote && SlotNotes::selects (note))
        {
            // In chain mode the chain decides what plays: the key is taken all the same.
            if (! current().bank.chaining())
                queue (SlotNotes::slotOf (note));
            selectingHeld |= 1u << SlotNotes::slotOf (note);
            return true;
        }
        if (! active)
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
        // A selecting key ends as it began, whatever the switches say now.
        if (SlotNotes::selects (note) && (selectingHeld & (1u << SlotNotes::slotOf (note))) != 0)
        {
            selectingHeld &= ~(1u << SlotNotes::slotOf (note));
            return true;
        }
        if (note < 0 || note > 127 || ! removeHeld (note))
            return false;
        player.setTranspose (heldTranspose());
        return true;
    }

    // Audio thread: the processor's sample of the MIDI events it hands over next (takeNoteOn),
    // so that a slot queued by a key waits for the first boundary at or after that very sample.
    void eventsAt (int sampleIndex) noexcept { eventSample = sampleIndex; }

    // Audio thread, at the start of a block.
    template <class Sink>
    void beginBlock (bool hostHasPosition, bool hostPlaying, double hostBeat, double beatsPerSample, int numSamples,
                     Sink& sink)
    {
        settings = &exchange.read();
        eventSample = 0;
        takeRequests();
        if (! settings->settings.enabled)
        {
            if (wasEnabled)
            {
                player.stop (sink);
                heldCount = 0;
            }
            wasEnabled = false;
            active = false;
            shownStep.store (-1, std::memory_order_relaxed);
            showSlots();
            return;
        }
        wasEnabled = true;

        auto block = clock.next (hostHasPosition, hostPlaying, hostBeat, settings->settings.running, beatsPerSample, numSamples);
        block.transpose = heldTranspose();
        switchBeat = noBeat;

        const auto& bank = settings->bank;
        if (bank.chaining())
        {
            queued = -1;
            chainClock.setChain (bank);
            place = chainClock.at (block.startBeat);
            if (block.running && place.entry >= 0)
            {
                playing = chainClock.slotOf (place.entry);
                block.stepOrigin = place.start;
                switchBeat = place.end;
            }
        }
        else
        {
            place = {};
            // Nothing plays, so there is no boundary to wait for.
            if (queued >= 0 && ! block.running)
            {
                playing = queued;
                queued = -1;
            }
        }

        player.beginBlock (slotPattern (playing), block, sink);
        active = player.isRunning();
        if (active && queued >= 0)
            queueAt (0);
        if (! active)
            shownStep.store (-1, std::memory_order_relaxed);
        showSlots();
    }

    int nextEventSample() const noexcept
    {
        return active ? std::min (player.nextEventSample(), player.sampleAt (switchBeat)) : PatternPlayer::noEvent;
    }

    template <class Sink>
    void advanceTo (int sampleIndex, Sink& sink)
    {
        if (! active)
            return;
        // A switch due here comes before the step that starts on the same sample.
        while (switchBeat < noBeat && player.sampleAt (switchBeat) <= sampleIndex)
            switchSlot();
        player.advanceTo (sampleIndex, sink);
        const auto step = player.lastStartedStep();
        const int64_t length = slotPattern (playing).length;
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

    // What the audio thread reads: the settings, the bank and the last requests of the writers.
    struct Playback
    {
        struct Request
        {
            uint32_t serial = 0;
            int slot = 0;
        };
        SequencerSettings settings;
        PatternBank bank;
        uint32_t requests = 0;
        Request jumpTo, queue;
    };

    static constexpr double noBeat = std::numeric_limits<double>::infinity();

    const Playback& current() noexcept { return settings != nullptr ? *settings : exchange.read(); }

    const Pattern& slotPattern (int slot) const noexcept
    {
        return settings->bank.slots[static_cast<size_t> (slot >= 0 && slot < PatternSlots::count ? slot : 0)];
    }

    void takeRequests() noexcept
    {
        const auto& jump = settings->jumpTo;
        const auto& queue = settings->queue;
        if (jump.serial != seenJump)
        {
            seenJump = jump.serial;
            playing = jump.slot;
            queued = -1;
        }
        if (queue.serial != seenQueue)
        {
            seenQueue = queue.serial;
            if (queue.serial > jump.serial)
                queued = queue.slot;
        }
    }

    // A slot queued while a block plays: its boundary is the first at or after the given sample.
    void queue (int slot) noexcept
    {
        queued = slot;
        if (active)
            queueAt (eventSample);
        shownQueued.store (queued, std::memory_order_relaxed);
    }

    void queueAt (int sampleIndex) noexcept
    {
        if (settings->bank.chaining())
            return;
        switchBeat = SlotTiming::nextBoundary (settings->bank.boundary, slotPattern (playing), 0.0,
                                               player.beatAt (sampleIndex));
    }

    void switchSlot() noexcept
    {
        const auto at = switchBeat;
        if (place.entry >= 0)
        {
            place = chainClock.after (place);
            playing = chainClock.slotOf (place.entry);
            switchBeat = place.end;
            player.switchPattern (slotPattern (playing), place.start, at);
        }
        else
        {
            playing = queued >= 0 ? queued : playing;
            queued = -1;
            switchBeat = noBeat;
            player.switchPattern (slotPattern (playing), 0.0, at);
        }
        showSlots();
    }

    void showSlots() noexcept
    {
        shownSlot.store (playing, std::memory_order_relaxed);
        shownQueued.store (queued, std::memory_order_relaxed);
    }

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
    Playback written; // the writers' last, under writerTurn
    SettingsExchange<Playback> exchange;
    const Playback* settings = nullptr;
    PatternPlayer player;
    SlotTiming::ChainClock chainClock;
    SlotTiming::ChainPlace place;
    double switchBeat = noBeat;
    int playing = 0;
    int queued = -1;
    int eventSample = 0;
    uint32_t seenJump = 0, seenQueue = 0;
    std::atomic<int> shownSlot { 0 };
    std::atomic<int> shownQueued { -1 };
    SequencerClock clock;
    bool wasEnabled = false;
    bool active = false;
    std::array<uint8_t, 128> held {};
    size_t heldCount = 0;
    uint32_t selectingHeld = 0; // the selecting keys down, one bit per slot
    std::atomic<int> shownStep { -1 };
};
