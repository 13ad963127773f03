#pragma once

#include "editor/EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace brelvanix::test
{
// Whether a real window can be opened (an X display, for example Xvfb, is set). Tests that click
// through real windows skip themselves without one, except where the run says it has a display
// (BRELVANIX_REQUIRE_DISPLAY=1, as the project's test scripts do): there a missing display is a
// failure, so that a machine without one never reports the editor as tested.
inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    const bool have = display != nullptr && *display != 0;
    const char* required = std::getenv ("BRELVANIX_REQUIRE_DISPLAY");
    if (! have && required != nullptr && std::string (required) == "1")
        ADD_FAILURE() << "no display (DISPLAY is not set), and this run requires one";
    return have;
}

// Without a window manager (bare Xvfb) X reports errors about missing window-manager atoms, and
// Xlib's default handler ends the process. A console program gets no handler from JUCE, so it
// installs one that ignores them. Xlib is looked up where JUCE itself loaded it.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    for (const char* name : { "libX11.so.6", "libX11.so" })
    {
        if (void* x11 = dlopen (name, RTLD_LAZY | RTLD_NOLOAD))
        {
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
            return;
        }
    }
}

// Readies the desktop for a test's real windows: false without a display (the test then skips),
// else the displays are read and X errors ignored.
inline bool readyDesktop()
{
    if (! haveDisplay())
        return false;
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    return true;
}

// showOnScreen for a test that opens no window before: the display's screens read and X errors
// about a missing window manager ignored first.
inline bool openOnScreen (juce::Component& window)
{
    juce::Desktop::getInstance().getDisplays();
    ignoreXErrors();
    return showOnScreen (window);
}

// A left click through the window's peer, as the operating system would deliver it.
// The left button goes down (down = true) or up at a point of the window, as a real mouse's would.
inline void pressAt (juce::Component& window, juce::Point<int> positionInWindow, bool down)
{
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInWindow.toFloat(),
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                1.0f, 0.0f, juce::Time::currentTimeMillis());
}

inline void clickAt (juce::Component& window, juce::Point<int> positionInWindow)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;

    const auto position = positionInWindow.toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 1.0f,
                            0.0f, now + 20);
}
} // namespace brelvanix::test
