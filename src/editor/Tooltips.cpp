#include "editor/Tooltips.h"

#include "editor/Segmented.h"
#include "presets/PresetBar.h"

namespace brelvanix::ui
{

juce::String Tooltips::getTipFor (juce::Component& component)
{
    const auto own = juce::TooltipWindow::getTipFor (component);

    if (own.isNotEmpty() || component.isCurrentlyBlockedByAnotherModalComponent())
        return own;

    if (const auto carried = component.getProperties()[PresetBar::tooltipProperty].toString(); carried.isNotEmpty())
        return carried;

    if (auto* selector = dynamic_cast<Segmented*> (component.getParentComponent()))
        return selector->getTooltip();

    return {};
}

} // namespace brelvanix::ui
