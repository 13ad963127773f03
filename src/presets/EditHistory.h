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
juce::CriticalSection& treeWriteLock();

bool canUndo (juce::AudioProcessorValueTreeState&);
bool canRedo (juce::AudioProcessorValueTreeState&);

// Each goes one step back or forward; false when there is none.
bool undo (juce::AudioProcessorValueTreeState&);
bool redo (juce::AudioProcessorValueTreeState&);

// Starts a new step for a change made outside a control's own gesture (a menu's reset, say).
// Changes not yet recorded still go into the step they belong to.
void beginStep (juce::AudioProcessorValueTreeState&);

// Writes the parameters' values into the tree without recording them. A value that came from the
// tree may read back a hair different through the parameter's range; recorded later, that
// difference would count as a new step and throw the redo steps away.
void settleTreeOnParameters (juce::AudioProcessorValueTreeState&);

// Records each gesture's changes as soon as the gesture ends, so that the next gesture is a step
// of its own however quickly it follows (the value-tree state would otherwise record them on its
// timer, into whichever step is open by then). Listens to every parameter while it lives. A
// gesture ending on another thread is left to that timer.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessorValueTreeState&);
    ~GestureRecorder() override;

private:
    void parameterValueChanged (int, float) override {} // may come from the audio thread: nothing to do
    void parameterGestureChanged (int, bool gestureIsStarting) override;

    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE (GestureRecorder)
};
} // namespace EditHistory
