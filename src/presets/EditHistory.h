#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

// Undo and redo of the sound, on the message thread only. The history holds the user's own edits
// and nothing else: each gesture of the editor's controls on a parameter (a drag, a wheel turn, a
// typed value, a click, a menu pick) is one step, and so is each preset load, Init and sequencer
// edit. What the host does (automation, its own undo, a state restore) and what a hardware
// controller does never enter it, never join a step of the user's and never end the redo steps.
//
// That is why the value-tree state is built without an undo manager: it would record every change
// of every parameter, whoever made it, when it writes the parameters into its tree (its timer runs
// the same on the message thread for the user's drag and for the host's automation, so nothing
// there can tell them apart). Steps are recorded here instead, where the user makes them, each
// with the values before and after it.
//
// A step puts back its own values and nothing else: undoing a knob's drag sets that knob to where
// the drag began even when the host automated it since, and redo sets it to where the drag left
// it. Every step finds its parameters and elements again by name when it runs, so a host that
// restored a state in between (which swaps the whole tree) leaves the history usable as it was.
namespace EditHistory
{
// Held by everything of ours that writes a parameter tree or its undo history: a host may restore
// a state on a thread of its own while the message thread loads a preset, undoes a step or edits
// the sequencer. One lock for the whole process keeps it simple; it is held only for those moments
// and never by the audio thread.
//
// The locks of a parameter state are always taken in this order, on every thread:
//   1. this lock (treeWriteLock),
//   2. the value-tree state's own lock (taken by copyState, replaceState and its timer's flush),
//   3. a parameter's listener lock (taken whenever a parameter's value or gesture changes),
//   4. the sequencer link's settings lock and the message queue's lock, which are held only for a
//      moment and never with another taken inside.
// So nothing of ours takes this lock, or copies or replaces the state, inside a parameter's
// listener callback or any other JUCE callback that holds one of JUCE's locks.
juce::CriticalSection& treeWriteLock();

// The bound of a history. Steps count what they hold in bytes (a knob's step about a hundred, a
// preset load a few kilobytes); the oldest steps go once the history holds more than maxBytes,
// but the last minSteps steps always stay. About 20,000 knob steps fit.
constexpr int maxBytes = 2 * 1024 * 1024;
constexpr int minSteps = 20;

// What keeps a parameter state's history: the instrument's processor. A state whose processor is
// no Keeper has no history (its edits are simply made).
class Keeper
{
public:
    virtual ~Keeper() = default;
    virtual juce::UndoManager& getEditHistory() noexcept = 0;
};

juce::UndoManager* historyOf (juce::AudioProcessorValueTreeState&);

bool canUndo (juce::AudioProcessorValueTreeState&);
bool canRedo (juce::AudioProcessorValueTreeState&);

// Each goes one step back or forward; false when there is none.
bool undo (juce::AudioProcessorValueTreeState&);
bool redo (juce::AudioProcessorValueTreeState&);

// Writes the parameters' values into the tree. A value that came from the tree may read back a
// hair different through the parameter's range; the tree then shows what the parameter holds.
void settleTreeOnParameters (juce::AudioProcessorValueTreeState&);

// The user's edit of one parameter through one of the editor's controls: begin() as the gesture
// begins notes the value, end() as it ends records one step from that value to the one the gesture
// left (none when they are the same). Only this parameter, and only what it holds at those two
// moments, is recorded: a controller or the host moving it or another parameter meanwhile never
// enters the step. Message thread, never inside a parameter's listener callback.
class UserGesture
{
public:
    UserGesture (juce::AudioProcessorValueTreeState&, juce::AudioProcessorParameter&);
    ~UserGesture(); // a gesture still open (its control went away mid-drag) is recorded

    void begin();
    void end();
    bool isOpen() const noexcept { return before.has_value(); }

    // A change the user makes at once (a click, a choice, a typed value, a menu's reset): one step,
    // or part of the gesture already open.
    void record (const std::function<void()>& change);

private:
    juce::AudioProcessorValueTreeState& state;
    juce::AudioProcessorParameter& parameter;
    std::optional<float> before; // normalised

    JUCE_DECLARE_NON_COPYABLE (UserGesture)
};

// The whole sound as a preset load or Init changes it: every parameter's value and, when taken
// with them, the tree's other attributes and elements (a sound's sequencer pattern among them).
struct Sound
{
    std::vector<float> parameters; // normalised, in the processor's order
    std::optional<juce::ValueTree> rest;

    static Sound take (juce::AudioProcessorValueTreeState&, bool withRest);
};

// A step from one sound to another (Sound::take before and after the change), to be performed
// through the history once the change is made. Under the tree write lock.
juce::UndoableAction* createSoundStep (juce::AudioProcessorValueTreeState&, Sound before, Sound after);

// A step of one element of the tree (found by its type), before and after: an invalid tree stands
// for no element. Undo and redo leave the leftAlone attribute as it is. Performed in a step that
// is still open, it joins the step's own change of that element (the rest of a drag). Under the
// tree write lock.
juce::UndoableAction* createElementStep (juce::AudioProcessorValueTreeState&, juce::ValueTree before,
                                         juce::ValueTree after, const juce::Identifier& leftAlone);
} // namespace EditHistory
