#pragma once

#include "common/MessagePump.h"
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

namespace brelvanix::test
{
// Delivers messages for ms milliseconds of wall time, whatever comes. Only for code that needs the
// message thread kept busy while something else runs (another thread's work, say): a test that
// waits for an event uses pumpUntil, and one that checks that something does not happen counts
// what was processed (deliverPending, pumpTimerRounds), since elapsed time proves neither.
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        pumpOnce();
}

// The alert window in front, while one is open.
inline juce::AlertWindow* modalAlertWindow()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

// The alert window in front once there is one; nullptr only when none came within the far bound.
inline juce::AlertWindow* awaitDialog()
{
    pumpUntil ([] { return modalAlertWindow() != nullptr; });
    return modalAlertWindow();
}

// The alert window in front once every message posted so far has run: for a check that an action
// opens no dialog (the preset bar opens its dialogs at once or from a posted message, never later).
inline juce::AlertWindow* dialogAfterPending()
{
    deliverPending();
    return modalAlertWindow();
}

// A popup menu reads the mouse buttons on a timer of its own at 20 Hz, not from the events, and acts
// on a release it sees there (a quarter of a second after it opened, it picks the item under the
// pointer). Three rounds of that timer after a release, it has seen the release and done whatever
// it was going to do with it.
constexpr int popupMenuPollMs = 50;
inline bool letMenusSeeTheMouse() { return pumpTimerRounds (3, popupMenuPollMs); }

// Puts a component on the screen as a window of its own and waits until the display has shown it
// and given it the keyboard focus (asked again while it waits): menus and tooltips stay away from
// an application that is not in front. Another program's window may keep the front; then the wait
// ends at its bound. False when the window has no peer at all.
inline bool showOnScreen (juce::Component& window)
{
    window.addToDesktop (0);
    window.setVisible (true);
    pumpUntil ([&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, eventBoundMs,
               [&window] { window.toFront (true); });
    return window.getPeer() != nullptr;
}
} // namespace brelvanix::test
