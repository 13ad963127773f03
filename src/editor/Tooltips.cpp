#include "editor/Tooltips.h"

#include "editor/ControllerLearning.h"
#include "editor/Segmented.h"
#include "editor/PresetBar.h"

namespace brelvanix::ui
{

juce::String Tooltips::getTipFor (juce::Component& component)
{
    // The framework's conditions for showing any tip: this program in front, no button held, no
    // modal window in the way.
    if (juce::TooltipWindow::getTipFor (component).isNotEmpty())
        return tipOf (component);

    if (! juce::Process::isForegroundProcess() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    return tipOf (component);
}

juce::String Tooltips::tipOf (juce::Component& component)
{
    // A control learning a controller says so; a bound one names its controller after its tip.
    const auto note = component.getProperties()[controllerNoteProperty].toString();
    if (note.isNotEmpty())
    {
        if (note == learningNote)
            return note;
        const auto tip = ownTipOf (component);
        return tip.isEmpty() ? note : tip + "\n" + note;
    }
    return ownTipOf (component);
}

juce::String Tooltips::ownTipOf (juce::Component& component)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (const auto own = client->getTooltip(); own.isNotEmpty())
            return own;

    if (const auto carried = component.getProperties()[PresetBar::tooltipProperty].toString(); carried.isNotEmpty())
        return carried;

    if (auto* selector = dynamic_cast<Segmented*> (component.getParentComponent()))
        return selector->getTooltip();

    return {};
}

} // namespace brelvanix::ui
