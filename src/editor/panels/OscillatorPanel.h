#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// OSCILLATOR: the wave and octave selectors, tune and fine.
class OscillatorPanel : public SectionPanel
{
public:
    explicit OscillatorPanel (ControlHost&);
};

} // namespace brelvanix::ui
