#pragma once

#include "sequencer/SequencerEngine.h"
#include "sequencer/SequencerSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Keeps the sequencer's settings in the parameter tree, as its "SEQUENCER" child, so that the host
// state and preset files carry them like everything else, and hands every change to the audio
// thread's engine. Whatever replaces or edits that child (a state restore, a preset load, an undo
// step, the editor) is heard through the tree, on the thread that made the change; a tree without
// the child means the sequencer is off.
class SequencerLink : private juce::ValueTree::Listener
{
public:
    SequencerLink (juce::AudioProcessorValueTreeState&, SequencerEngine&);
    ~SequencerLink() override;

    SequencerSettings get() const;

    // Message thread: stores new settings (invalid ones are ignored) as an undo step of the sound
    // with that name, or, when continuesStep, as part of the step the last call began (the rest of
    // a drag). The run switch is the Standalone's transport, not part of the sound: changing it
    // alone records nothing, and undo leaves it as it is.
    void set (const SequencerSettings&, const juce::String& stepName = "Edit pattern", bool continuesStep = false);

    // Counts the changes, so that an editor can poll for one.
    uint32_t changeCount() const noexcept { return changes.load (std::memory_order_relaxed); }

private:
    // Reads the tree: with the tree write lock held (every writer of the tree holds it, and so do
    // the listener callbacks below, which run inside a write), or before another thread can reach it.
    void refresh();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    juce::AudioProcessorValueTreeState& state;
    SequencerEngine& engine;
    juce::CriticalSection lock;
    SequencerSettings settings;
    std::atomic<uint32_t> changes { 0 };
    bool writing = false;
};
