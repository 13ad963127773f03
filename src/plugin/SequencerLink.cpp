#include "plugin/SequencerLink.h"

#include "presets/EditHistory.h"
#include "presets/SequencerState.h"

SequencerLink::SequencerLink (juce::AudioProcessorValueTreeState& s, SequencerEngine& e) : state (s), engine (e)
{
    state.state.addListener (this);
    refresh();
}

SequencerLink::~SequencerLink()
{
    state.state.removeListener (this);
}

SequencerSettings SequencerLink::get() const
{
    const juce::ScopedLock hold (lock);
    return settings;
}

void SequencerLink::set (const SequencerSettings& newSettings, const juce::String& stepName, bool continuesStep)
{
    if (! newSettings.isValid())
        return;

    const juce::ScopedLock hold (EditHistory::treeWriteLock());
    {
        const juce::ScopedValueSetter<bool> quiet (writing, true);
        auto* history = EditHistory::historyOf (state);
        auto child = state.state.getChildWithName (SequencerState::elementType);
        // Over the element's own text, so that what a newer build wrote and this one left as it
        // was stays as it was.
        const auto element = SequencerState::toTreeOver (newSettings, child);

        SequencerSettings old;
        if (child.isValid())
            SequencerState::fromTree (child, old);
        const bool soundChanges = ! SequencerState::sameSound (old, newSettings) || ! child.isValid();
        const auto before = child.isValid() ? child.createCopy() : juce::ValueTree();

        if (! child.isValid())
        {
            state.state.appendChild (element, nullptr);
        }
        else
        {
            // Property by property, so that whoever watches the element hears only what changed.
            for (int i = 0; i < element.getNumProperties(); ++i)
            {
                const auto id = element.getPropertyName (i);
                child.setProperty (id, element.getProperty (id), nullptr);
            }
        }

        if (history != nullptr && soundChanges)
        {
            if (! continuesStep)
                history->beginNewTransaction (stepName);
            const auto after = state.state.getChildWithName (SequencerState::elementType).createCopy();
            history->perform (EditHistory::createElementStep (state, before, after, SequencerState::runningId));
        }
    }
    // Read back under the same lock: a host restoring a state on a thread of its own replaces the
    // tree this reads.
    refresh();
}

void SequencerLink::refresh()
{
    SequencerSettings s;
    const auto child = state.state.getChildWithName (SequencerState::elementType);
    if (child.isValid() && ! SequencerState::fromTree (child, s))
        s = SequencerSettings {}; // states and presets are checked before they get here; this is a last guard

    {
        const juce::ScopedLock hold (lock);
        // The count is zero only before the first refresh, which must publish even when the tree
        // holds plain defaults; later, equal settings stop here.
        if (s == settings && changes.load() != 0)
            return;
        settings = s;
    }
    // Published after the lock is released, so get waits only for the copy of the settings.
    engine.publish (s);
    changes.fetch_add (1, std::memory_order_relaxed);
}

void SequencerLink::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (! writing && tree.hasType (SequencerState::elementType))
        refresh();
}

void SequencerLink::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (! writing && child.hasType (SequencerState::elementType))
        refresh();
}

void SequencerLink::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (! writing && child.hasType (SequencerState::elementType))
        refresh();
}

void SequencerLink::valueTreeRedirected (juce::ValueTree&)
{
    // The whole tree was exchanged, which brings no child or property callback, so the settings
    // are read again whatever the new tree holds.
    refresh();
}
