#pragma once

#include "sequencer/Pattern.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

// Where the sequencer stands for one block: running or not, the beat at the block's first sample
// and how far each sample moves.
struct SequencerBlock
{
    bool running = false;
    double startBeat = 0.0;
    double beatsPerSample = 0.0;
    int numSamples = 0;
    int transpose = 0; // semitones added to the notes that start, until a key changes it (setTranspose)
    double stepOrigin = 0.0; // the beat the pattern's steps count from: 0, or where a chain's entry began
};

// Supplies the beat position for each block: the host's while its transport plays, or, when the
// host gives no position at all (the Standalone), an internal clock that runs from beat 0 while
// the run switch is on.
struct SequencerClock
{
    double internalBeat = 0.0;

    SequencerBlock next (bool hostHasPosition, bool hostPlaying, double hostBeat, bool runSwitch,
                         double beatsPerSample, int numSamples) noexcept
    {
        SequencerBlock b;
        b.beatsPerSample = beatsPerSample;
        b.numSamples = numSamples;

        if (hostHasPosition)
        {
            b.running = hostPlaying;
            b.startBeat = hostBeat;
            internalBeat = 0.0;
            return b;
        }

        b.running = runSwitch;
        if (runSwitch)
        {
            b.startBeat = internalBeat;
            internalBeat += beatsPerSample * numSamples;
        }
        else
        {
            internalBeat = 0.0;
        }
        return b;
    }
};

// Turns a pattern into note-ons and note-offs on exact samples. The step at any moment follows
// from the beat position alone, so a loop, a jump or a tempo change keeps the line in step; an
// event due at beat b happens at the first sample whose beat is at or past b.
//
// Per block: beginBlock, then advanceTo(i) before rendering sample i (or only when
// nextEventSample() <= i, which is one comparison per sample), then endBlock. The sink receives
// noteOn (note, velocity 1..127) and noteOff (note) at the sample being advanced to.
class PatternPlayer
{
public:
    static constexpr int accentVelocity = 127;
    // The loudest velocity below the voices' accent threshold (0.75): plain steps stay unaccented.
    static constexpr int plainVelocity = 95;
    static constexpr int noEvent = INT_MAX;

    // Positions reported by hosts for the very same sample can differ by rounding: within this many
    // beats an event counts as due, and a block start counts as continuing the previous one.
    static constexpr double beatTolerance = 1.0e-7;
    static constexpr double maxBeat = 1.0e12;
    static constexpr double maxBeatsPerSample = 0.05; // also a MIDI file's coarsest tick grid

    static constexpr int64_t noStep = INT64_MIN;

    int soundingNote() const noexcept { return sounding; }
    // The absolute number of the step that started last, or noStep since a stop or a jump.
    int64_t lastStartedStep() const noexcept { return lastStarted; }
    bool isRunning() const noexcept { return running; }

    // A key pressed or let go inside the block: notes that start from now on follow it.
    void setTranspose (int semitones) noexcept { block.transpose = semitones; }

    void reset() noexcept
    {
        running = false;
        lastStarted = noStep;
        sounding = -1;
        holdToNextStep = false;
        slideIntoNext = false;
        offBeat = infinity;
    }

    template <class Sink>
    void beginBlock (const Pattern& p, const SequencerBlock& b, Sink& sink)
    {
        block = b;
        pattern = &p;
        // A position beyond a million years of music, or a sample so long that it spans more
        // than a few steps, is no timing to play from.
        const bool timingUsable = std::abs (b.startBeat) < maxBeat && b.beatsPerSample > 0.0
                                  && b.beatsPerSample <= maxBeatsPerSample && b.numSamples >= 0;

        if (! b.running || ! timingUsable)
        {
            stop (sink);
            block.running = false;
            return;
        }

        const StepGrid newGrid (p);
        const bool continuing = running
                                && std::abs (b.startBeat - expectedStartBeat)
                                       <= 1.5 * std::max (b.beatsPerSample, lastBeatsPerSample) + beatTolerance;

        if (! continuing)
        {
            releaseSounding (sink);
            grid = newGrid;
            origin = b.stepOrigin;
            nextStep = grid.firstStepFrom (b.startBeat - beatTolerance - origin);
        }
        else if (newGrid.stepBeats != grid.stepBeats || newGrid.swing != grid.swing || b.stepOrigin != origin)
        {
            // A new rate or swing renumbers the steps: go on from the first step not yet reached.
            grid = newGrid;
            origin = b.stepOrigin;
            nextStep = grid.firstStepFrom (b.startBeat - beatTolerance - origin);
        }

        running = true;
        lastBeatsPerSample = b.beatsPerSample;
        expectedStartBeat = b.startBeat + b.beatsPerSample * b.numSamples;
    }

    // The sample of this block at which the next event is due, or noEvent.
    int nextEventSample() const noexcept
    {
        if (! block.running)
            return noEvent;
        return sampleOf (std::min (stepStart (nextStep), pendingOffBeat()));
    }

    template <class Sink>
    void advanceTo (int sampleIndex, Sink& sink)
    {
        if (! block.running)
            return;

        for (;;)
        {
            const double stepBeat = stepStart (nextStep);
            const double offAt = pendingOffBeat();

            if (offAt <= stepBeat && sampleOf (offAt) <= sampleIndex)
            {
                sink.noteOff (sounding);
                sounding = -1;
                offBeat = infinity;
                continue;
            }
            if (sampleOf (stepBeat) > sampleIndex)
                return;

            startStep (nextStep, sink);
            lastStarted = nextStep;
            ++nextStep;
        }
    }

    template <class Sink>
    void processWholeBlock (const Pattern& p, const SequencerBlock& b, Sink& sink)
    {
        beginBlock (p, b, sink);
        for (int i = nextEventSample(); i < b.numSamples; i = nextEventSample())
            advanceTo (i, sink);
    }

    // Another pattern takes over from `atBeat` (a beat inside the block begun last, not yet
    // advanced past) with its steps counted from `newOrigin`: the next step to start is its
    // first at or after that beat. A note that the old pattern holds on into its next step is held
    // into the new one's, as within one pattern.
    void switchPattern (const Pattern& p, double newOrigin, double atBeat) noexcept
    {
        pattern = &p;
        block.stepOrigin = newOrigin;
        if (! block.running)
            return;
        grid = StepGrid (p);
        origin = newOrigin;
        nextStep = grid.firstStepFrom (atBeat - beatTolerance - origin);
    }

    // The beat at a sample of the block begun last.
    double beatAt (int sampleIndex) const noexcept
    {
        return block.startBeat + block.beatsPerSample * sampleIndex;
    }

    // The sample of the block begun last at which a beat is due (as for the player's own events),
    // or noEvent when it is not in the block.
    int sampleAt (double beat) const noexcept { return block.running ? sampleOf (beat) : noEvent; }

    // Transport stopped or the sequencer switched off: every sequencer note ends at once.
    template <class Sink>
    void stop (Sink& sink)
    {
        releaseSounding (sink);
        running = false;
    }

private:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    SequencerBlock block;
    const Pattern* pattern = nullptr;
    StepGrid grid;
    double origin = 0.0;
    int64_t nextStep = 0;
    bool running = false;
    double expectedStartBeat = 0.0;
    double lastBeatsPerSample = 0.0;

    int64_t lastStarted = noStep;
    int sounding = -1;
    bool holdToNextStep = false; // the note goes on into the next step (a slide or a tie follows)
    bool slideIntoNext = false;  // ... and the next note overlaps it rather than replacing it
    double offBeat = infinity;

    double stepStart (int64_t step) const noexcept { return grid.startOf (step) + origin; }

    double pendingOffBeat() const noexcept
    {
        return sounding >= 0 && ! holdToNextStep ? offBeat : infinity;
    }

    int sampleOf (double beat) const noexcept
    {
        if (! (beat < infinity) || block.numSamples <= 0)
            return noEvent;
        const double samples = std::ceil ((beat - beatTolerance - block.startBeat) / block.beatsPerSample);
        if (samples <= 0.0)
            return 0;
        if (samples >= static_cast<double> (block.numSamples))
            return noEvent;
        return static_cast<int> (samples);
    }

    template <class Sink>
    void releaseSounding (Sink& sink)
    {
        lastStarted = noStep;
        if (sounding >= 0)
            sink.noteOff (sounding);
        sounding = -1;
        holdToNextStep = false;
        slideIntoNext = false;
        offBeat = infinity;
    }

    int transposed (int note) const noexcept
    {
        int n = note + block.transpose;
        while (n > 127)
            n -= 12;
        while (n < 0)
            n += 12;
        return n;
    }

    template <class Sink>
    void startStep (int64_t stepIndex, Sink& sink)
    {
        const Pattern& p = *pattern;
        const PatternStep& s = p.step (stepIndex);
        const bool continued = sounding >= 0 && holdToNextStep;
        const bool slidIn = continued && slideIntoNext;

        switch (s.gate)
        {
            case StepGate::rest:
                releaseSounding (sink);
                return;

            case StepGate::tie:
                if (sounding < 0)
                    return; // nothing to hold: a tie after a jump or at the very start is a rest
                break;

            case StepGate::note:
            {
                const int note = transposed (p.noteOf (s));
                if (slidIn && note == sounding)
                    break; // a slide to the same pitch just holds the note
                const int old = sounding;
                if (old >= 0 && ! slidIn)
                    sink.noteOff (old);
                sink.noteOn (note, s.accent ? accentVelocity : plainVelocity);
                if (old >= 0 && slidIn)
                    sink.noteOff (old); // after the new note-on, so the voice glides instead of restarting
                sounding = note;
                break;
            }
        }

        const PatternStep& next = p.step (stepIndex + 1);
        holdToNextStep = next.gate == StepGate::tie || s.slide;
        slideIntoNext = s.slide && next.gate != StepGate::tie;
        offBeat = holdToNextStep ? infinity
                                 : stepStart (stepIndex) + static_cast<double> (p.gateLength) * grid.lengthOf (stepIndex);
    }
};
