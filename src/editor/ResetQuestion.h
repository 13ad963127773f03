#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PresetManager;

namespace brelvanix::ui
{

// What the Standalone's "Reset to default state" asks before it does anything: a fresh start takes
// the pattern, the bindings of the project and the undo history with it, and nothing brings them
// back, so the question offers the lighter reset first.
struct ResetQuestion
{
    enum Choice
    {
        cancel = 0,
        resetSound = 1, // every parameter to its default, as Init: one undo step; the rest stays
        resetAll = 2,   // the instrument made afresh, as the Options menu always did
    };

    // The question, over `associatedWith`: Return picks "Reset Sound", Escape cancels.
    static std::unique_ptr<juce::AlertWindow> create (juce::Component* associatedWith);

    // Opens it (it deletes itself when answered) and hands the answer on.
    static void ask (juce::Component* associatedWith, std::function<void (Choice)> answered);

    // What "Reset Sound" does.
    static void resetTheSound (PresetManager& presets);
};

} // namespace brelvanix::ui
