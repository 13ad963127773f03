#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// FILTER: the mode on the title row, then six knobs 84 pixels apart (accent before key follow).
class FilterPanel : public SectionPanel
{
public:
    explicit FilterPanel (ControlHost&);
};

} // namespace brelvanix::ui
