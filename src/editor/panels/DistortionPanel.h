#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// DISTORTION: the mode, and drive, tone and mix, which fade while the mode is Off.
class DistortionPanel : public SectionPanel
{
public:
    explicit DistortionPanel (ControlHost&);

    void refresh() override;
};

} // namespace brelvanix::ui
