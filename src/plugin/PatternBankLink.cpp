/*
 * Keeps a bank of patterns in step between its own copy, the sequencer and the engine. Editing
 * calls take a merged bank from get(), change it and pass it to edit(), which records an undo step
 * whose perform() and undo() go through apply(); that stores the bank under the lock and publishes
 * it. The sequencer holds the live pattern of the current slot, so the copy in bank may be stale
 * there and get() covers it. A restore skips edit() and leaves no undo step.
 */
#include "plugin/PatternBankLink.h"

#include "presets/EditHistory.h"
#include "presets/PatternBankState.h"

namespace
{
bool isSlot (int slot) noexcept { return slot >= 0 && slot < PatternSlots::count; }
} // namespace

// One change of the bank, before and after.
class PatternBankLink::Step : public juce::UndoableAction
{
public:
    Step (PatternBankLink& l, PatternBank b, PatternBank a) : link (l), before (std::move (b)), after (std::move (a)) {}
    bool perform() override
    {
        link.apply (after);
        return true;
    }
    bool undo() override
    {
        link.apply (before);
        return true;
    }
    int getSizeInUnits() override { return static_cast<int> (2 * sizeof (PatternBank)); }

private:
    PatternBankLink& link;
    PatternBank before, after;
};

PatternBankLink::PatternBankLink (juce::AudioProcessorValueTreeState& s, SequencerLink& q, SequencerEngine& e)
    : state (s), sequencer (q), engine (e)
{
    engine.publishBank (bank, true);
}

PatternBank PatternBankLink::get() const
{
    PatternBank b;
    {
        const juce::ScopedLock hold (lock);
        b = bank;
    }
    // Taken after the lock is released, so this lock and the sequencer's are not held together.
    b.slots[static_cast<size_t> (b.current)] = sequencer.get().pattern;
    return b;
}

int PatternBankLink::currentSlot() const
{
    const juce::ScopedLock hold (lock);
    return bank.current;
}

void PatternBankLink::apply (const PatternBank& b)
{
    {
        const juce::ScopedLock hold (lock);
        bank = b;
    }
    engine.publishBank (b, false);
    changes.fetch_add (1, std::memory_order_relaxed);
}

void PatternBankLink::edit (PatternBank next, const juce::String& stepName, bool queueCurrent)
{
    if (! next.isValid())
        return;
    const auto before = get();
    if (next != before)
    {
        if (auto* history = EditHistory::historyOf (state))
        {
            // The transaction begun here also takes in the sequencer.set() below, which continues
            // it, so one undo takes back both. The history owns the new Step and runs its
            // perform() at once.
            history->beginNewTransaction (stepName);
            history->perform (new Step (*this, before, next));
        }
        else
        {
            apply (next);
        }

        // The current slot's pattern is the sequencer's: changed in the same step.
        auto settings = sequencer.get();
        // After a switch from slot 0 to slot 3 the sequencer still holds slot 0's pattern; if that
        // differs from slots[3], it is replaced. A rename or a chain edit leaves the pattern
        // equal, and the sequencer is not touched.
        if (settings.pattern != next.slots[static_cast<size_t> (next.current)])
        {
            settings.pattern = next.slots[static_cast<size_t> (next.current)];
            sequencer.set (settings, stepName, true);
        }
    }
    // Outside the comparison above, so that choosing the slot that is already current still queues
    // it.
    if (queueCurrent)
        engine.queueSlot (next.current);
}

void PatternBankLink::set (const PatternBank& b, const juce::String& stepName) { edit (b, stepName); }

void PatternBankLink::select (int slot)
{
    if (! isSlot (slot))
        return;
    // The bank is read before current changes: get() puts the sequencer's edits into the old slot,
    // and they would be lost otherwise.
    auto next = get();
    next.current = slot;
    edit (next, juce::String ("Select ") + PatternSlots::nameOf (slot), true);
}

void PatternBankLink::copy (int slot)
{
    if (! isSlot (slot))
        return;
    const auto b = get();
    clipboard.emplace (b.slots[static_cast<size_t> (slot)], b.labels[static_cast<size_t> (slot)]);
}

bool PatternBankLink::paste (int slot)
{
    if (! isSlot (slot) || ! clipboard)
        return false;
    auto next = get();
    next.slots[static_cast<size_t> (slot)] = clipboard->first;
    next.labels[static_cast<size_t> (slot)] = clipboard->second;
    edit (next, juce::String ("Paste into ") + PatternSlots::nameOf (slot));
    return true;
}

void PatternBankLink::clear (int slot)
{
    if (! isSlot (slot))
        return;
    auto next = get();
    next.slots[static_cast<size_t> (slot)] = Pattern();
    next.labels[static_cast<size_t> (slot)].clear();
    edit (next, juce::String ("Clear ") + PatternSlots::nameOf (slot));
}

void PatternBankLink::rename (int slot, const juce::String& label)
{
    const auto text = label.trim();
    if (! isSlot (slot) || text.length() > PatternBank::maxLabelLength)
        return;
    for (const auto c : text)
        if (c < 0x20 || c == 0x7f)
            return;
    auto next = get();
    next.labels[static_cast<size_t> (slot)] = text.toStdString();
    edit (next, juce::String ("Rename ") + PatternSlots::nameOf (slot));
}

void PatternBankLink::loadInto (int slot, const Pattern& pattern, const juce::String& name)
{
    if (! isSlot (slot) || ! pattern.isValid())
        return;
    auto next = get();
    next.slots[static_cast<size_t> (slot)] = pattern;
    // A name that is too long still loads the pattern and leaves the slot's old label.
    if (const auto text = name.trim(); text.length() <= PatternBank::maxLabelLength)
        next.labels[static_cast<size_t> (slot)] = text.toStdString();
    edit (next, "Load " + name + " into " + PatternSlots::nameOf (slot));
}

void PatternBankLink::setBoundary (SwitchBoundary boundary)
{
    auto next = get();
    next.boundary = boundary;
    edit (next, "Switch boundary");
}

void PatternBankLink::setSelectByNote (bool on)
{
    auto next = get();
    next.selectByNote = on;
    edit (next, on ? "Select patterns by note" : "Transpose with every note");
}

void PatternBankLink::setChain (const PatternChain& chain)
{
    auto next = get();
    next.chain = chain;
    edit (next, "Edit chain");
}

void PatternBankLink::setChainOn (bool on)
{
    auto next = get();
    next.chainOn = on;
    edit (next, on ? "Chain on" : "Chain off");
}

juce::ValueTree PatternBankLink::elementForState() const
{
    const auto b = get();
    const juce::ScopedLock hold (lock);
    // A project that never used the bank keeps the state it always had: its one pattern is in the
    // sequencer's element.
    PatternBank unused;
    // The first slot's pattern is made equal before comparing, so a bank that differs from the
    // default there alone counts as unused.
    unused.slots[0] = b.slots[0];
    if (b == unused && ! projectElement.isValid())
        return {};
    return PatternBankState::toTreeOver (b, projectElement);
}

void PatternBankLink::restore (const juce::ValueTree& element)
{
    PatternBank b;
    // A refused element gives an empty bank, whatever fromTree had put into b.
    if (element.isValid() && ! PatternBankState::fromTree (element, b))
        b = PatternBank();
    {
        const juce::ScopedLock hold (lock);
        bank = b;
        // An element of the right type is kept even when its content was refused, and
        // elementForState() builds on it. It is copied because a ValueTree shares its data with
        // the caller's.
        projectElement = element.isValid() && element.hasType (PatternBankState::elementType) ? element.createCopy()
                                                                                              : juce::ValueTree();
    }
    engine.publishBank (b, true);
    changes.fetch_add (1, std::memory_order_relaxed);
}
