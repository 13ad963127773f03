#pragma once

// The Standalone's window: JUCE's plug-in window, made so that the keyboard stays with the
// instrument's fields after its own Options menu and audio settings. Included by the Standalone app
// (and the tests that open its window); it brings JUCE's Standalone header with it.
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's plug-in client header names Component as a macro for its own sources; ours spell it out.
#undef Component

#include <functional>

// Why the window's own parts never take the keyboard: when the window gets the system's focus back
// (after the Options menu, the audio settings or any other window), the framework hands the keyboard
// to whichever of its components had it last, after whatever asked for it meanwhile. A click on
// Options left the keyboard with that button, so the value box a musician opened next lost its
// keys to it a moment later, and the digits went on through the window to the audition keyboard.
// With nothing of the window's own taking the keyboard, a field that has it keeps it, and without
// one the keys go to the window, where the editor plays them.
class BrelvanixStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    template <typename... Arguments>
    explicit BrelvanixStandaloneWindow (Arguments&&... arguments)
        : juce::StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
        keepOutOfTheFocus();
    }

    // The window and every part of it that exists now (title bar buttons, Options, the content's
    // notices, the editor, which keeps its own parts out already); fields opened later are not touched.
    void keepOutOfTheFocus()
    {
        std::function<void (juce::Component&)> walk = [&walk] (juce::Component& component)
        {
            if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
            {
                component.setWantsKeyboardFocus (false);
                component.setMouseClickGrabsKeyboardFocus (false);
            }
            for (auto* child : component.getChildren())
                walk (*child);
        };
        walk (*this);
    }
};
