#pragma once

#include "plugin/WriteProblems.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{
// Shows the writes that failed (WriteProblems) in one note with an OK button over the editor:
// those that failed while no editor was open as soon as one opens, later ones as they come. One
// note at a time: what fails while it is open waits for the next.
class WriteProblemNote
{
public:
    WriteProblemNote (WriteProblems& problems, juce::Component& editor);
    // A note still open closes with the editor, as if acknowledged; it stops using the editor's
    // look and feel, which goes away with it.
    ~WriteProblemNote();

    // Message thread, on the editor's timer.
    void check();

    static constexpr const char* title = "Not Saved";

private:
    WriteProblems& problems;
    juce::Component& editor;
    juce::Component::SafePointer<juce::AlertWindow> open;

    JUCE_DECLARE_NON_COPYABLE (WriteProblemNote)
};
} // namespace brelvanix::ui
