#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// TILT EQ: the tilt and the frequency it pivots around.
class TiltPanel : public SectionPanel
{
public:
    explicit TiltPanel (ControlHost&);
};

} // namespace brelvanix::ui
