#include "editor/Tooltips.h"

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
