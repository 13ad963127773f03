#include "plugin/ControllerLink.h"

#include "presets/EditHistory.h"

namespace
{
constexpr int deliveryIntervalMs = 10;

// A binding learned is a change of the user's, one step of the undo history: undo and redo set the
// bindings as they were, as the user would (the user's file follows). The link outlives every use
// of the step: both belong to the processor, and the history runs no step once it is going.
struct LearnStep : juce::UndoableAction
{
    LearnStep (ControllerLink& l, ControllerMap from, ControllerMap to) : link (l), before (std::move (from)), after (std::move (to)) {}

    bool perform() override { return set (after); }
    bool undo() override { return set (before); }
    int getSizeInUnits() override { return (int) sizeof (*this); }

    bool set (const ControllerMap& bindings)
    {
        if (link.getMap() != bindings)
            link.setMapByUser (bindings);
        return true;
    }

    ControllerLink& link;
    const ControllerMap before, after;
};
} // namespace

ControllerLink::ControllerLink (juce::AudioProcessorValueTreeState& parameterState, const ControllerMap& initial)
    : state (parameterState), exchange (initial), map (initial)
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        parameters[i] = state.getParameter (ParamIDs::all[i]);
        sources[i] = state.getRawParameterValue (ParamIDs::all[i]);
        jassert (parameters[i] != nullptr && sources[i] != nullptr);
        values[i].store (sources[i]->load());
    }
    input.setMap (initial);
    hasBindings.store (! initial.empty());
    if (! initial.empty())
        watch();
}

ControllerLink::~ControllerLink()
{
    if (! everWatched.load())
        return;

    // A host may delete the instrument on a thread of its own while the message thread is inside
    // the timer's callback (stopTimer does not wait for it): hold that thread still meanwhile. The
    // thread deleting us holds none of our locks, so the message thread never waits for it.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        stopTimer();
        endOpenGestures();
        return;
    }

    const juce::MessageManagerLock hold;
    stopTimer();
    endOpenGestures();
}

void ControllerLink::endOpenGestures()
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
        if (deliveries[i].inGesture)
        {
            parameters[i]->endChangeGesture();
            deliveries[i].inGesture = false;
        }
}

void ControllerLink::watch()
{
    everWatched.store (true);
    startTimer (deliveryIntervalMs);
}

bool ControllerLink::needsWatching() const noexcept
{
    if (hasBindings.load() || learning.parameter() >= 0)
        return true;

    for (size_t i = 0; i < (size_t) numParameters; ++i)
        if (deliveries[i].inGesture || posts[i].posted.load (std::memory_order_acquire) != deliveries[i].delivered)
            return true;
    return false;
}

void ControllerLink::stopWatchingWhenIdle()
{
    if (needsWatching())
        return;

    stopTimer();
    // A map or a learning request that arrived meanwhile (a host restoring a state on its own
    // thread, say) started the timer before or after this stop; after, it runs, and before, it is
    // seen here.
    if (needsWatching())
        startTimer (deliveryIntervalMs);
}

int ControllerLink::indexOf (juce::StringRef parameterId) noexcept
{
    return ParamIDs::indexOf (parameterId.text.getAddress());
}

std::atomic<float>* ControllerLink::getRawParameterValue (juce::StringRef parameterId)
{
    const int index = indexOf (parameterId);
    // A known id yields this object's own value, so the pointer must not outlive it; an unknown id
    // falls back to the tree.
    return index >= 0 ? &values[(size_t) index] : state.getRawParameterValue (parameterId);
}

void ControllerLink::beginBlock() noexcept
{
    input.setPickup (pickupOn.load (std::memory_order_relaxed));
    if (const auto& latest = exchange.read(); latest != input.getMap())
        input.setMap (latest);

    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        auto& h = held[i];
        // The hold ends once the host parameter has caught up with the newest move: with number 5,
        // applied 4 gives -1 and holds on, applied 5 gives 0 and lets go. Without it the value
        // would jump back to the old one until delivery.
        if (h.active && (int32_t) (posts[i].applied.load (std::memory_order_acquire) - h.number) >= 0)
            h.active = false;
        values[i].store (h.active ? h.plain : sources[i]->load (std::memory_order_relaxed), std::memory_order_relaxed);
    }
}

bool ControllerLink::handle (const ControllerMessage& message) noexcept
{
    learning.offer (message);
    return input.handle (message, audioParameters);
}

float ControllerLink::AudioParameters::normalisedValue (int parameter) const noexcept
{
    const auto i = (size_t) parameter;
    return link.parameters[i]->convertTo0to1 (link.values[i].load (std::memory_order_relaxed));
}

void ControllerLink::AudioParameters::setNormalised (int parameter, float value) noexcept
{
    const auto i = (size_t) parameter;
    auto* p = link.parameters[i];
    // Choices and switches land on one of their positions, as the host will show them.
    const auto plain = p->getNormalisableRange().snapToLegalValue (p->convertFrom0to1 (value));
    auto& h = link.held[i];
    h.active = true;
    h.plain = plain;
    h.number += 1;
    link.values[i].store (plain, std::memory_order_relaxed);
    link.posts[i].normalised.store (p->convertTo0to1 (plain), std::memory_order_relaxed);
    // Stored last with release, so whoever sees the new number also sees the normalised value
    // written before it.
    link.posts[i].posted.store (h.number, std::memory_order_release);
}

void ControllerLink::deliverMoves()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        auto& d = deliveries[i];
        const auto posted = posts[i].posted.load (std::memory_order_acquire);

        if (posted != d.delivered)
        {
            if (! d.inGesture)
                parameters[i]->beginChangeGesture();
            d.inGesture = true;
            d.lastMoveMs = now;
            parameters[i]->setValueNotifyingHost (posts[i].normalised.load (std::memory_order_relaxed));
            d.delivered = posted;
            posts[i].applied.store (posted, std::memory_order_release);
        }
        else if (d.inGesture && now - d.lastMoveMs >= gestureHoldMs)
        {
            parameters[i]->endChangeGesture();
            d.inGesture = false;
        }
    }

    if (const auto caught = learning.take())
    {
        auto updated = getMap();
        ControllerBinding binding;
        binding.controller = caught->controller;
        binding.channel = learnOneChannel ? caught->channel : ControllerBinding::anyChannel;
        binding.parameter = caught->parameter;
        const auto before = getMap();
        if (updated.bind (binding, numParameters))
        {
            setMapByUser (updated);
            if (auto* history = EditHistory::historyOf (state))
            {
                const juce::ScopedLock hold (EditHistory::treeWriteLock());
                history->beginNewTransaction ("Learn controller");
                history->perform (new LearnStep (*this, before, updated));
                history->beginNewTransaction();
            }
        }
    }

    stopWatchingWhenIdle();
}

ControllerMap ControllerLink::getMap() const
{
    const juce::ScopedLock hold (mapLock);
    return map;
}

void ControllerLink::publish (const ControllerMap& newMap)
{
    {
        const juce::ScopedLock hold (mapLock);
        map = newMap;
        exchange.publish (newMap);
        // With the map, so that the last map set is the one the timer judges by.
        hasBindings.store (! newMap.empty());
    }
    changes.fetch_add (1, std::memory_order_relaxed);
    if (! newMap.empty())
        watch();
}

void ControllerLink::setMap (const ControllerMap& newMap) { publish (newMap); }

void ControllerLink::setMapByUser (const ControllerMap& newMap)
{
    publish (newMap);
    if (onUserChange)
        onUserChange (newMap);
}

void ControllerLink::setMapByUserAsStep (const ControllerMap& newMap, const juce::String& stepName)
{
    const auto before = getMap();
    if (before == newMap)
        return;
    setMapByUser (newMap);
    if (auto* history = EditHistory::historyOf (state))
    {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        history->beginNewTransaction (stepName);
        history->perform (new LearnStep (*this, before, newMap));
        history->beginNewTransaction();
    }
}

void ControllerLink::startLearning (int parameter, bool oneChannel)
{
    if (parameter < 0 || parameter >= numParameters)
        return;
    learnOneChannel = oneChannel;
    learning.start (parameter);
    changes.fetch_add (1, std::memory_order_relaxed);
    watch();
}

void ControllerLink::cancelLearning()
{
    learning.cancel();
    changes.fetch_add (1, std::memory_order_relaxed);
}
