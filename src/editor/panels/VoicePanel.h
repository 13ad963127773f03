#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// VOICE: mono or poly, glide and legato slide, bend range. Glide time fades while glide is off,
// legato while the voice plays poly (it only means something in mono).
class VoicePanel : public SectionPanel
{
public:
    explicit VoicePanel (ControlHost&);

    void refresh() override;
};

} // namespace brelvanix::ui
