/*
 * Turns edits into steps of the processor's juce::UndoManager and plays them back onto the live
 * parameters and state tree. A step holds one parameter's change, two snapshots of the whole
 * sound, or two states of one child element of the tree. A gesture notes the parameter's value
 * when it opens and adds a single step when it closes. Tree writes here pass no undo manager, so
 * playing a step back records nothing new. Undo and redo hold treeWriteLock throughout and finish
 * by bringing the tree's values into line with the parameters.
 */
#include "presets/EditHistory.h"

#include <algorithm>

namespace EditHistory
{
namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // What JUCE's history spends on each step besides its actions (the step's record and name).
    constexpr int bytesPerStep = 64;

    // The serialised size stands in for the memory a tree takes. It is capped at maxBytes before
    // the narrowing to int.
    int bytesOf (const juce::ValueTree& tree)
    {
        if (! tree.isValid())
            return 0;
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return (int) std::min<size_t> (out.getDataSize(), (size_t) maxBytes);
    }

    // Splits the state's children in two: those whose id names a parameter, and the rest, which a
    // Sound stores as trees.
    bool holdsParameter (juce::AudioProcessorValueTreeState& state, const juce::ValueTree& child)
    {
        return state.getParameter (child.getProperty (idProperty).toString()) != nullptr;
    }

    // Takes the normalised value. Skipping equal values matters when a whole sound is applied, as
    // the host then hears only of the parameters that move.
    void setIfDifferent (juce::AudioProcessorParameter& parameter, float normalised)
    {
        if (parameter.getValue() != normalised)
            parameter.setValueNotifyingHost (normalised);
    }

    template <typename Step>
    bool step (juce::AudioProcessorValueTreeState& state, Step&& go)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* history = historyOf (state);
        if (history == nullptr)
            return false;

        // Held across both the step and the settling, so that other holders of the lock never meet
        // a tree whose values lag behind the parameters.
        const juce::ScopedLock hold (treeWriteLock());
        if (! go (*history))
            return false;

        settleTreeOnParameters (state);
        return true;
    }

    // One gesture of the user on one parameter. The parameter outlives the history's use of it:
    // both belong to the processor, and the history runs no step once the parameters are gone.
    class ParameterStep : public juce::UndoableAction
    {
    public:
        ParameterStep (juce::AudioProcessorParameter& p, float from, float to) : parameter (p), before (from), after (to) {}

        // The history calls this as soon as the step is added, when the gesture has already moved
        // the parameter. After a drag from 0.2 to 0.7 it finds 0.7 and sends nothing; undo then
        // sends 0.2 and redo 0.7.
        bool perform() override { setIfDifferent (parameter, after); return true; }
        bool undo() override { setIfDifferent (parameter, before); return true; }
        int getSizeInUnits() override { return (int) sizeof (*this) + bytesPerStep; }

    private:
        juce::AudioProcessorParameter& parameter;
        const float before, after;
    };

    void apply (juce::AudioProcessorValueTreeState& state, const Sound& sound)
    {
        // Values are matched by position in the processor's parameter list, the order in which
        // Sound::take reads them. The shorter of the two lists sets the limit.
        const auto& parameters = state.processor.getParameters();
        for (int i = 0; i < std::min (parameters.size(), (int) sound.parameters.size()); ++i)
            setIfDifferent (*parameters[i], sound.parameters[(size_t) i]);

        if (! sound.rest.has_value())
            return;

        auto& live = state.state;
        const auto& rest = *sound.rest;

        // Runs backwards because a removal shifts the properties after it. Clearing what the
        // snapshot lacks first makes the tree's own properties match it exactly once the next loop
        // has set the others.
        for (int i = live.getNumProperties(); --i >= 0;)
            if (const auto key = live.getPropertyName (i); ! rest.hasProperty (key))
                live.removeProperty (key, nullptr);

        for (int i = 0; i < rest.getNumProperties(); ++i)
            live.setProperty (rest.getPropertyName (i), rest.getProperty (rest.getPropertyName (i)), nullptr);

        // The elements are swapped only when they differ: each swap is heard by everything that
        // watches the tree (the sequencer among them).
        std::vector<juce::ValueTree> current;
        for (const auto& child : live)
            if (! holdsParameter (state, child))
                current.push_back (child);

        // Comparing the counts first keeps the index into `current` within range. The order of the
        // elements counts as a difference too.
        bool same = (int) current.size() == rest.getNumChildren();
        for (int i = 0; same && i < rest.getNumChildren(); ++i)
            same = current[(size_t) i].isEquivalentTo (rest.getChild (i));
        if (same)
            return;

        // Parameter children stay attached: their values follow the parameters set above, not the
        // snapshot.
        for (int i = live.getNumChildren(); --i >= 0;)
            if (! holdsParameter (state, live.getChild (i)))
                live.removeChild (i, nullptr);

        // A ValueTree is a reference to shared data and can have only one parent. Appending copies
        // keeps later edits of the live tree out of the stored step, which may be applied again.
        for (const auto& child : rest)
            live.appendChild (child.createCopy(), nullptr);
    }

    // Swaps between two complete snapshots. One taken without `rest` restores parameters only.
    class SoundStep : public juce::UndoableAction
    {
    public:
        SoundStep (juce::AudioProcessorValueTreeState& s, Sound from, Sound to)
            : state (s), before (std::move (from)), after (std::move (to))
        {
        }

        bool perform() override { apply (state, after); return true; }
        bool undo() override { apply (state, before); return true; }

        int getSizeInUnits() override
        {
            // The vectors' contents lie outside sizeof: 100 parameters on each side add 200
            // floats, 800 bytes at four bytes each.
            const auto values = (before.parameters.size() + after.parameters.size()) * sizeof (float);
            return (int) (sizeof (*this) + values) + bytesOf (before.rest.value_or (juce::ValueTree()))
                   + bytesOf (after.rest.value_or (juce::ValueTree())) + bytesPerStep;
        }

    private:
        juce::AudioProcessorValueTreeState& state;
        const Sound before, after;
    };

    // Restores one child of the state, found by its type. An invalid tree stands for "no such
    // element", so undoing the step that added an element removes it.
    class ElementStep : public juce::UndoableAction
    {
    public:
        // Members are initialised in the order they are declared: `type` must be read before
        // `from` and `to` are moved away, and `bytes` after `before` and `after` hold them.
        ElementStep (juce::AudioProcessorValueTreeState& s, juce::ValueTree from, juce::ValueTree to, juce::Identifier kept)
            : state (s),
              type (from.isValid() ? from.getType() : to.getType()),
              before (std::move (from)),
              after (std::move (to)),
              leftAlone (std::move (kept)),
              bytes ((int) sizeof (*this) + bytesOf (before) + bytesOf (after) + bytesPerStep)
        {
        }

        bool perform() override { put (after); return true; }
        bool undo() override { put (before); return true; }
        int getSizeInUnits() override { return bytes; }

        // Lets the history merge successive changes to one element within a transaction: A to B
        // followed by B to C becomes A to C. Returning null keeps the two steps apart.
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
        {
            if (auto* later = dynamic_cast<ElementStep*> (next); later != nullptr && &later->state == &state && later->type == type)
                return new ElementStep (state, before, later->after, leftAlone);
            return nullptr;
        }

    private:
        // An element already present is updated in place and `leftAlone` keeps its live value; one
        // that has to be added comes back whole, that attribute included.
        void put (const juce::ValueTree& target)
        {
            auto live = state.state.getChildWithName (type);

            if (! target.isValid())
            {
                if (live.isValid())
                    state.state.removeChild (live, nullptr);
            }
            else if (! live.isValid())
            {
                state.state.appendChild (target.createCopy(), nullptr);
            }
            else
            {
                // Attribute by attribute: whoever watches the element hears only what changed.
                for (int i = 0; i < target.getNumProperties(); ++i)
                    if (const auto id = target.getPropertyName (i); id != leftAlone)
                        live.setProperty (id, target.getProperty (id), nullptr);
            }
        }

        juce::AudioProcessorValueTreeState& state;
        const juce::Identifier type;
        const juce::ValueTree before, after;
        const juce::Identifier leftAlone;
        const int bytes;
    };
} // namespace

// One lock for the whole process, shared by every instance of the instrument. It is re-entrant, so
// code that already holds it may call functions here that take it again.
juce::CriticalSection& treeWriteLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Null when the processor is not a Keeper; callers then treat the state as having no history.
juce::UndoManager* historyOf (juce::AudioProcessorValueTreeState& state)
{
    if (auto* keeper = dynamic_cast<Keeper*> (&state.processor))
        return &keeper->getEditHistory();
    return nullptr;
}

bool canUndo (juce::AudioProcessorValueTreeState& state)
{
    auto* history = historyOf (state);
    const juce::ScopedLock hold (treeWriteLock());
    return history != nullptr && history->canUndo();
}

bool canRedo (juce::AudioProcessorValueTreeState& state)
{
    auto* history = historyOf (state);
    const juce::ScopedLock hold (treeWriteLock());
    return history != nullptr && history->canRedo();
}

bool undo (juce::AudioProcessorValueTreeState& state)
{
    return step (state, [] (juce::UndoManager& history) { return history.undo(); });
}

bool redo (juce::AudioProcessorValueTreeState& state)
{
    return step (state, [] (juce::UndoManager& history) { return history.redo(); });
}

// Raw values are in the parameter's own range, not 0 to 1, as is the tree's value property. The
// property is compared as a float so that its stored type makes no false difference, and only a
// real one is written and heard by listeners.
void settleTreeOnParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto child : state.state)
    {
        if (auto* raw = state.getRawParameterValue (child.getProperty (idProperty).toString()))
        {
            const auto value = raw->load();
            if (child.hasProperty (valueProperty) && (float) child.getProperty (valueProperty) != value)
                child.setProperty (valueProperty, value, nullptr);
        }
    }
}

//==============================================================================
UserGesture::UserGesture (juce::AudioProcessorValueTreeState& s, juce::AudioProcessorParameter& p) : state (s), parameter (p) {}

// A control destroyed in the middle of a drag still leaves its step. The state and the parameter
// must therefore outlive the gesture.
UserGesture::~UserGesture()
{
    end();
}

// A second call while the gesture is open keeps the first starting value.
void UserGesture::begin()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! before.has_value())
        before = parameter.getValue();
}

void UserGesture::end()
{
    if (! before.has_value())
        return;

    const auto from = *before;
    // Cleared before the checks below, so the gesture is closed even when nothing changed and no
    // step is added.
    before.reset();
    const auto to = parameter.getValue();
    auto* history = historyOf (state);
    if (from == to || history == nullptr)
        return;

    const juce::ScopedLock hold (treeWriteLock());
    history->beginNewTransaction (parameter.getName (64));
    history->perform (new ParameterStep (parameter, from, to));
    // Nothing that follows joins this step.
    history->beginNewTransaction();
}

// Inside an open gesture the change adds no step of its own: in a drag begun at 0.2, a recorded
// change to 0.5 becomes part of the step from 0.2 to wherever the drag ends.
void UserGesture::record (const std::function<void()>& change)
{
    const bool opensItsOwn = ! isOpen();
    begin();
    change();
    if (opensItsOwn)
        end();
}

//==============================================================================
Sound Sound::take (juce::AudioProcessorValueTreeState& state, bool withRest)
{
    Sound sound;
    sound.parameters.reserve ((size_t) state.processor.getParameters().size());
    for (auto* parameter : state.processor.getParameters())
        sound.parameters.push_back (parameter->getValue());

    if (withRest)
    {
        // Built as a separate tree from copies, so the snapshot does not follow later edits of the
        // live state.
        juce::ValueTree rest (state.state.getType());
        rest.copyPropertiesFrom (state.state, nullptr);
        for (const auto& child : state.state)
            if (! holdsParameter (state, child))
                rest.appendChild (child.createCopy(), nullptr);
        sound.rest = rest;
    }
    return sound;
}

// The caller owns the returned step until it hands it to UndoManager::perform, which takes it over
// and runs it at once.
juce::UndoableAction* createSoundStep (juce::AudioProcessorValueTreeState& state, Sound before, Sound after)
{
    return new SoundStep (state, std::move (before), std::move (after));
}

// The trees are kept without copying, so the caller must pass detached copies: with the live
// element in both places, `before` and `after` would show the same, latest state.
juce::UndoableAction* createElementStep (juce::AudioProcessorValueTreeState& state, juce::ValueTree before,
                                         juce::ValueTree after, const juce::Identifier& leftAlone)
{
    return new ElementStep (state, std::move (before), std::move (after), leftAlone);
}
} // namespace EditHistory
