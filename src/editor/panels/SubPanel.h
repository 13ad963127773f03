#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// SUB: the sub-oscillator's shape, octave, level and its FM of the oscillator.
class SubPanel : public SectionPanel
{
public:
    explicit SubPanel (ControlHost&);
};

} // namespace brelvanix::ui
