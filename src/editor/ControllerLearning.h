#pragma once

#include "plugin/ControllerLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brelvanix::ui
{

// Learning hardware controllers from the controls themselves. Every control with a parameter
// carries the parameter's id (markParameter); its right-click menu gains "MIDI Learn" and, where one
// is bound, "Forget MIDI CC n"; and the view below shows what is going on.

// The property naming a control's parameter, and the one holding what its tooltip adds about a
// controller ("Move a controller..." while it learns, the bound controller otherwise).
extern const juce::Identifier parameterIdProperty;
extern const juce::Identifier controllerNoteProperty;
// The note of a control that is learning.
extern const char* const learningNote;

void markParameter (juce::Component& control, const juce::String& parameterId);

// Adds the controller items for the parameter at the end of a control's menu.
void addControllerItems (juce::PopupMenu& menu, ControllerLink& link, const juce::String& parameterId);

// What a control's tooltip says about its controller: empty when none is bound and it is not
// learning.
juce::String controllerNote (const ControllerLink& link, const ControllerMap& map, int parameter);

// A see-through layer over the editor's controls: while a control learns it draws an outline round
// it in the palette's hot colour, and a click anywhere in the editor cancels (Esc is the editor's,
// through cancelOnEscape). It also keeps every marked control's controller note up to date. Clicks
// pass through it, and it never takes the keyboard focus.
class ControllerLearnView : public juce::Component, private juce::Timer
{
public:
    // root: the component holding the controls (the view covers it and follows its size).
    ControllerLearnView (juce::Component& root, ControllerLink& link);
    ~ControllerLearnView() override;

    void paint (juce::Graphics&) override;

    // True (and learning cancelled) when the key is Esc while a control learns.
    bool cancelOnEscape (const juce::KeyPress&);

    // The area outlined now, in root's coordinates; empty when nothing learns.
    juce::Rectangle<int> outlinedArea() const noexcept { return outline; }

    // Refreshes at once (the timer does it ten times a second).
    void refresh();

private:
    void timerCallback() override { refresh(); }
    // Heard for every press anywhere in root.
    void mouseDown (const juce::MouseEvent&) override;
    void parentSizeChanged() override;

    juce::Component& root;
    ControllerLink& link;
    juce::Rectangle<int> outline;
    int learning = -1;
    uint32_t notedChanges = 0;
    bool notesValid = false;
};

} // namespace brelvanix::ui
