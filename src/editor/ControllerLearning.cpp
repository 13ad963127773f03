/*
 * Finds the controls of an editor by the parameter id stored in their properties, and offers and
 * shows MIDI learning on them. The menu items act on the ControllerLink; the view polls that link,
 * writes a note into each marked control's properties and outlines the one that is learning. A
 * control therefore has to be marked before the view can find it.
 */
#include "editor/ControllerLearning.h"

#include "editor/Palette.h"

#include <functional>

namespace brelvanix::ui
{
const juce::Identifier parameterIdProperty ("parameterId");
const juce::Identifier controllerNoteProperty ("controllerNote");
const char* const learningNote = "Move a controller...";

namespace
{
// Controller 74 bound to channel 3 reads "MIDI CC 74 on channel 3"; bound to any channel it is
// just "MIDI CC 74".
juce::String describe (const ControllerBinding& binding)
{
    auto text = "MIDI CC " + juce::String (binding.controller);
    if (binding.channel != ControllerBinding::anyChannel)
        text << " on channel " << binding.channel;
    return text;
}

// Walks the tree below root, a parent before its children; root itself is not visited. An unmarked
// component is passed over, but its children are still searched.
void forEachMarked (juce::Component& root, const std::function<void (juce::Component&, int parameter)>& visit)
{
    for (auto* child : root.getChildren())
    {
        if (const auto id = child->getProperties()[parameterIdProperty].toString(); id.isNotEmpty())
            visit (*child, ControllerLink::indexOf (id));
        forEachMarked (*child, visit);
    }
}
} // namespace

void markParameter (juce::Component& control, const juce::String& parameterId)
{
    control.getProperties().set (parameterIdProperty, parameterId);
}

void addControllerItems (juce::PopupMenu& menu, ControllerLink& link, const juce::String& parameterId)
{
    const int parameter = ControllerLink::indexOf (parameterId);
    if (parameter < 0)
        return;

    menu.addSeparator();
    if (link.learningParameter() == parameter)
    {
        // The items run after this function has returned, so they hold the link by reference and
        // it must outlive the menu.
        menu.addItem ("Cancel MIDI Learn", [&link] { link.cancelLearning(); });
    }
    else
    {
        menu.addItem ("MIDI Learn", [&link, parameter] { link.startLearning (parameter); });
        menu.addItem ("MIDI Learn on One Channel", [&link, parameter] { link.startLearning (parameter, true); });
    }

    const auto bindings = link.getMap(); // a copy: the binding found lives in it
    if (const auto* binding = bindings.find (parameter))
        // Named with its channel when it has one: two bindings of one controller on different
        // channels are told apart.
        menu.addItem ("Forget " + describe (*binding), [&link, parameter]
                      {
                          // The map is fetched again when the item is picked, so that a binding
                          // changed while the menu was open is not overwritten by the older copy.
                          auto map = link.getMap();
                          map.forget (parameter);
                          link.setMapByUserAsStep (map, "Forget controller");
                      });
}

juce::String controllerNote (const ControllerLink& link, const ControllerMap& map, int parameter)
{
    // A negative index is kept out here because the link also reports a negative one while nothing
    // is learning.
    if (parameter >= 0 && link.learningParameter() == parameter)
        return learningNote;
    if (const auto* binding = map.find (parameter))
        return describe (*binding);
    return {};
}

ControllerLearnView::ControllerLearnView (juce::Component& r, ControllerLink& l) : root (r), link (l)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    root.addAndMakeVisible (this);
    setBounds (root.getLocalBounds());
    // The view lets clicks through, so it hears presses as a listener on root; true includes those
    // on nested controls.
    root.addMouseListener (this, true);
    refresh();
    startTimer (100);
}

ControllerLearnView::~ControllerLearnView()
{
    root.removeMouseListener (this);
}

void ControllerLearnView::parentSizeChanged() { setBounds (root.getLocalBounds()); }

void ControllerLearnView::refresh()
{
    const int nowLearning = link.learningParameter();
    // Read before the map: a change arriving in between leaves an old count behind, and the next
    // refresh picks it up.
    const auto changes = link.changeCount();

    if (! notesValid || changes != notedChanges || nowLearning != learning)
    {
        const auto map = link.getMap();
        juce::Rectangle<int> area;
        forEachMarked (root, [&] (juce::Component& control, int parameter)
                       {
                           const auto note = controllerNote (link, map, parameter);
                           if (note.isEmpty())
                               control.getProperties().remove (controllerNoteProperty);
                           else
                               control.getProperties().set (controllerNoteProperty, note);
                           // The first control on show with the learning parameter gets the
                           // outline. Its bounds are relative to its parent, hence the conversion
                           // to root's coordinates.
                           if (parameter == nowLearning && area.isEmpty() && control.isShowing())
                               area = root.getLocalArea (control.getParentComponent(), control.getBounds());
                       });
        notedChanges = changes;
        notesValid = true;

        learning = nowLearning;
        if (area != outline)
        {
            // Both the old and the new place are repainted, with a border of 6 pixels because the
            // glowing line is drawn outside the control's bounds.
            repaint (outline.expanded (6));
            outline = area;
            repaint (outline.expanded (6));
        }
    }
    // Done on every refresh, changed or not, so that components added to root later do not stay
    // above the outline; false leaves the keyboard focus alone.
    toFront (false);
}

void ControllerLearnView::paint (juce::Graphics& g)
{
    if (outline.isEmpty())
        return;
    juce::Path path;
    path.addRoundedRectangle (outline.toFloat().expanded (2.5f), 5.0f);
    strokeGlow (g, path, Palette::hot, 1.6f);
}

bool ControllerLearnView::cancelOnEscape (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && link.learningParameter() >= 0)
    {
        link.cancelLearning();
        refresh();
        return true;
    }
    // Esc is left to the caller when nothing is learning, so it can still close a panel.
    return false;
}

void ControllerLearnView::mouseDown (const juce::MouseEvent&)
{
    if (link.learningParameter() >= 0)
    {
        link.cancelLearning();
        refresh();
    }
}

} // namespace brelvanix::ui
