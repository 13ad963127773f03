#pragma once

#include "editor/SectionPanel.h"
#include "editor/panels/HeaderPanel.h"

#include "common/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace brelvanix::test
{
// Every descendant of root (root excluded) that is a T, depth first, in child order.
template <typename T>
std::vector<T*> findAll (juce::Component& root)
{
    std::vector<T*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);
            walk (*child);
        }
    };
    walk (root);
    return found;
}

// The component whose children are a window's controls: root itself, or, for a plug-in editor that
// draws its whole design inside one content component (which the zoom scales), that component.
inline juce::Component& controlLayer (juce::Component& root)
{
    if (dynamic_cast<juce::AudioProcessorEditor*> (&root) != nullptr && root.getNumChildComponents() == 1)
        return *root.getChildComponent (0);
    return root;
}

// The controls of root's control layer that are a T carrying the given tooltip, in child order:
// the layer's own children and those of the header and the section panels it is made of. No
// deeper: sliders and combo boxes hand their tooltip on to their own inner labels.
template <typename T>
std::vector<T*> findByTooltip (juce::Component& root, const juce::String& tooltip)
{
    std::vector<T*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& layer)
    {
        for (auto* child : layer.getChildren())
        {
            if (dynamic_cast<brelvanix::ui::SectionPanel*> (child) != nullptr
                || dynamic_cast<brelvanix::ui::HeaderPanel*> (child) != nullptr)
                walk (*child);
            else if (auto* t = dynamic_cast<T*> (child))
                if (auto* client = dynamic_cast<juce::TooltipClient*> (child); client != nullptr && client->getTooltip() == tooltip)
                    found.push_back (t);
        }
    };
    walk (controlLayer (root));
    return found;
}

// Where a component of root sits in root's control layer (the design's pixels), through the
// panels between them.
inline juce::Rectangle<int> boundsInDesign (juce::Component& root, juce::Component& component)
{
    return controlLayer (root).getLocalArea (&component, component.getLocalBounds());
}

// The one control T with the given tooltip; null when there is none or more than one.
template <typename T>
T* findOneByTooltip (juce::Component& root, const juce::String& tooltip)
{
    auto found = findByTooltip<T> (root, tooltip);
    return found.size() == 1 ? found.front() : nullptr;
}

template <typename T>
T* findButtonByText (juce::Component& root, const juce::String& text)
{
    for (auto* b : findAll<T> (root))
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

inline juce::Label* findLabelByText (juce::Component& root, const juce::String& text)
{
    for (auto* l : findAll<juce::Label> (root))
        if (l->getText() == text)
            return l;
    return nullptr;
}
} // namespace brelvanix::test

// juce::dispatchNextMessageOnSystemQueue is declared in common/MessagePump.h.

namespace brelvanix::test
{
// Delivers every message posted to the message thread in the next ms milliseconds: asynchronous
// parameter updates, component messages, timer callbacks.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// How long an on-screen test waits for the event it needs (a window shown, a tooltip up, a click's
// effect) before it gives up: far longer than anything takes on a loaded two-core machine under a
// sanitizer. The wait ends as soon as the event is there.
constexpr int onScreenBoundMs = 30000;

// The alert window in front once there is one, or nullptr when none came within boundMs.
inline juce::AlertWindow* awaitDialog (int boundMs = onScreenBoundMs)
{
    const auto dialog = [] { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };
    pumpUntil ([&dialog] { return dialog() != nullptr; }, boundMs);
    return dialog();
}

// Puts a component on the screen as a window of its own and waits until the display has shown it
// and given it the keyboard focus (asked again while it waits): menus and tooltips stay away from
// an application that is not in front. Another program's window may keep the front; then the wait
// ends at its bound. False when the window has no peer at all.
inline bool showOnScreen (juce::Component& window)
{
    window.addToDesktop (0);
    window.setVisible (true);
    pumpUntil ([&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, onScreenBoundMs,
               [&window] { window.toFront (true); });
    return window.getPeer() != nullptr;
}

// Delivers messages until the condition holds, at most maxMs milliseconds; true when it held.
inline bool waitUntil (const std::function<bool()>& condition, int maxMs)
{
    return pumpUntil ([&condition] { return condition(); }, maxMs);
}
} // namespace brelvanix::test
