#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE 7.0.5 on Windows hands every repaint of a window to the next vertical blank of its monitor
// (DXGI's WaitForVBlank). Where none comes (Wine 8.0 does not implement the wait; a machine with
// no monitor output), a control that changes is not painted until Windows itself asks for it. This
// paints the pending areas of every window of the app (or of the plug-in, in a host) from a timer
// while no vertical blank has come for a while to the window it watches; where they come, it does
// nothing. The Standalone's app keeps one for its window and dialogs, the editor one in a host.
class RepaintWithoutVBlank : private juce::Timer
{
public:
    explicit RepaintWithoutVBlank (juce::Component& window)
        : vblank (&window, [this] { lastVBlankMs = juce::Time::getMillisecondCounter(); })
    {
        startTimerHz (60);
    }

    ~RepaintWithoutVBlank() override { stopTimer(); }

private:
    static constexpr juce::uint32 silenceMs = 200;

    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounter() - lastVBlankMs < silenceMs)
            return;
        // Painting may deliver messages that close a window: each peer is looked up afresh.
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->performAnyPendingRepaintsNow();
    }

    juce::VBlankAttachment vblank;
    juce::uint32 lastVBlankMs = 0;
};
