#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// DELAY: sync and ping-pong, the time as a note length or in ms (whichever sync leaves unused
// fades), feedback, tone and mix.
class DelayPanel : public SectionPanel
{
public:
    explicit DelayPanel (ControlHost&);

    void refresh() override;
};

} // namespace brelvanix::ui
