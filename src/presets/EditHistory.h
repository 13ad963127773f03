#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Undo and redo of the sound, on the message thread only. The history is the parameter state's own
// undo manager: the value-tree state records each parameter change into the tree, and every
// gesture of the editor's controls begins a new step, so a whole drag is one step. A preset load or
// Init is one step as well (PresetManager records it so).
namespace EditHistory
{
// Held by everything of ours that writes a parameter tree or its undo history: a host may restore
// a state on a thread of its own (which clears the history) while the message thread loads a
// preset, undoes a step or edits the sequencer. One lock for the whole process keeps it simple; it
// is held only for those moments and never by the audio thread.
//
// The locks of a parameter state are always taken in this order, on every thread:
//   1. this lock (treeWriteLock),
//   2. the value-tree state's own lock (taken by copyState, replaceState and its timer's flush),
//   3. a parameter's listener lock (taken whenever a parameter's value or gesture changes),
//   4. the sequencer link's settings lock and the message queue's lock, which are held only for a
//      moment and never with another taken inside.
// So nothing of ours takes this lock, or copies or replaces the state, inside a parameter's
// listener callback or any other JUCE callback that holds one of JUCE's locks: such work is queued
// and done from the message loop once the callback has returned (GestureRecorder).
juce::CriticalSection& treeWriteLock();

bool canUndo (juce::AudioProcessorValueTreeState&);
bool canRedo (juce::AudioProcessorValueTreeState&);

// Each goes one step back or forward; false when there is none.
bool undo (juce::AudioProcessorValueTreeState&);
bool redo (juce::AudioProcessorValueTreeState&);

// Starts a new step: called before a control's gesture begins, and for a change made outside a
// control's gesture (a menu's reset, say). Changes not yet recorded still go into the step they
// belong to. Never from inside a parameter's listener callback (see the lock order above).
void beginStep (juce::AudioProcessorValueTreeState&);

// Writes the parameters' values into the tree without recording them. A value that came from the
// tree may read back a hair different through the parameter's range; recorded later, that
// difference would count as a new step and throw the redo steps away.
void settleTreeOnParameters (juce::AudioProcessorValueTreeState&);

// Records each gesture's changes soon after the gesture ends, so that the undo history shows the
// step at once (the value-tree state would otherwise record them on its timer). A gesture's end is
// announced inside the parameter's listener lock, where the tree must not be touched (see the lock
// order above): the end is only noted there, and the changes are recorded from the message loop.
// Listens to every parameter while it lives; a gesture may end on any thread.
class GestureRecorder : private juce::AudioProcessorParameter::Listener,
                        private juce::AsyncUpdater
{
public:
    explicit GestureRecorder (juce::AudioProcessorValueTreeState&);
    ~GestureRecorder() override;

private:
    void parameterValueChanged (int, float) override {} // may come from the audio thread: nothing to do
    void parameterGestureChanged (int, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE (GestureRecorder)
};
} // namespace EditHistory
