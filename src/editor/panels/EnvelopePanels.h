#pragma once

#include "editor/SectionPanel.h"

namespace brelvanix::ui
{

// FILTER ENV: the ADSR that sweeps the cutoff, four knobs 70 pixels apart.
class FilterEnvelopePanel : public SectionPanel
{
public:
    explicit FilterEnvelopePanel (ControlHost&);
};

// AMP ENV: the ADSR of the level and its velocity amount, five knobs 72 pixels apart.
class AmpEnvelopePanel : public SectionPanel
{
public:
    explicit AmpEnvelopePanel (ControlHost&);
};

} // namespace brelvanix::ui
