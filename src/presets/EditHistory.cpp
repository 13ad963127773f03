/*
 * Moves the parameter state's undo history and keeps tree and parameters agreeing around each
 * move. Undo and redo share one path: take the process-wide lock, flush pending parameter changes
 * into the tree, run the move, then write the parameters' values back unrecorded. Opening a new
 * step flushes under the same lock before the transaction changes. Gesture ends reach that flush
 * through an async update.
 */
#include "presets/EditHistory.h"

namespace EditHistory
{
namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // The value-tree state records parameter changes into its tree on its own timer; a copy flushes
    // them at once.
    void recordPendingChanges (juce::AudioProcessorValueTreeState& state) { state.copyState(); }

    template <typename Step>
    bool step (juce::AudioProcessorValueTreeState& state, Step&& go)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* history = state.undoManager;
        if (history == nullptr)
            return false;

        const juce::ScopedLock hold (treeWriteLock());
        // Flushed before the move, so undo takes back the newest change even if the timer has not
        // recorded it. Before a redo, a pending change counts as a new action and drops the redo
        // steps, so redo then gives false.
        recordPendingChanges (state);
        if (! go (*history))
            return false;

        settleTreeOnParameters (state);
        return true;
    }
} // namespace

juce::CriticalSection& treeWriteLock()
{
    // Re-entrant: PresetManager's applyAsOneStep holds it while calling beginStep, which takes it
    // again.
    static juce::CriticalSection lock;
    return lock;
}

bool canUndo (juce::AudioProcessorValueTreeState& state)
{
    const juce::ScopedLock hold (treeWriteLock());
    return state.undoManager != nullptr && state.undoManager->canUndo();
}

bool canRedo (juce::AudioProcessorValueTreeState& state)
{
    const juce::ScopedLock hold (treeWriteLock());
    return state.undoManager != nullptr && state.undoManager->canRedo();
}

bool undo (juce::AudioProcessorValueTreeState& state)
{
    return step (state, [] (juce::UndoManager& history) { return history.undo(); });
}

bool redo (juce::AudioProcessorValueTreeState& state)
{
    return step (state, [] (juce::UndoManager& history) { return history.redo(); });
}

void beginStep (juce::AudioProcessorValueTreeState& state)
{
    if (auto* history = state.undoManager)
    {
        const juce::ScopedLock hold (treeWriteLock());
        recordPendingChanges (state);
        history->beginNewTransaction();
    }
}

void settleTreeOnParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto child : state.state)
    {
        // Null for a child whose id names no parameter, so other elements stay untouched.
        if (auto* raw = state.getRawParameterValue (child.getProperty (idProperty).toString()))
        {
            const auto value = raw->load();
            if (child.hasProperty (valueProperty) && (float) child.getProperty (valueProperty) != value)
                child.setProperty (valueProperty, value, nullptr);
        }
    }
}
GestureRecorder::GestureRecorder (juce::AudioProcessorValueTreeState& stateToRecord)
    : state (stateToRecord)
{
    for (auto* parameter : state.processor.getParameters())
        parameter->addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    for (auto* parameter : state.processor.getParameters())
        parameter->removeListener (this);
    // Cancelled after the listeners are gone, so no gesture end can queue another update.
    cancelPendingUpdate();
}

void GestureRecorder::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! gestureIsStarting)
        triggerAsyncUpdate();
}

void GestureRecorder::handleAsyncUpdate()
{
    const juce::ScopedLock hold (treeWriteLock());
    recordPendingChanges (state);
}
} // namespace EditHistory
