#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace brelvanix::ui
{
// The keys of the preset bar, while the editor's window has the keyboard (Cmd in place of Ctrl on a
// Mac). None of them is a key the Standalone's audition keyboard plays, and each takes Ctrl, so that
// typing into a field never reaches them. The About panel lists them from here.
struct PresetShortcut
{
    enum class Action
    {
        previous,
        next,
        save,
        browse,
    };

    Action action;
    juce::KeyPress key;
    const char* keyName; // after the modifier's name
    const char* what;

    // "Ctrl+Left" (on a Mac "Cmd+Left"), as the About panel and the tooltips write it.
    juce::String describe() const { return describeWithCommand (keyName); }
    static juce::String describeWithCommand (const juce::String& rest)
    {
       #if JUCE_MAC
        return "Cmd+" + rest;
       #else
        return "Ctrl+" + rest;
       #endif
    }
};

inline const std::array<PresetShortcut, 4>& presetShortcuts()
{
    static const std::array<PresetShortcut, 4> shortcuts { {
        { PresetShortcut::Action::previous, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0),
          "Left", "Previous preset" },
        { PresetShortcut::Action::next, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier, 0),
          "Right", "Next preset" },
        { PresetShortcut::Action::save, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0), "S", "Save the preset..." },
        { PresetShortcut::Action::browse, juce::KeyPress ('f', juce::ModifierKeys::commandModifier, 0), "F",
          "Open the preset browser" },
    } };
    return shortcuts;
}

// The shortcut a key press stands for, or null. Letters match in either case.
inline const PresetShortcut* findPresetShortcut (const juce::KeyPress& pressed)
{
    const auto mods = pressed.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown() || mods.isShiftDown())
        return nullptr;

    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) pressed.getKeyCode());
    for (const auto& shortcut : presetShortcuts())
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) shortcut.key.getKeyCode()) == code)
            return &shortcut;
    return nullptr;
}
} // namespace brelvanix::ui
