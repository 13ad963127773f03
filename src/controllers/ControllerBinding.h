#pragma once

#include <algorithm>
#include <cmath>

// One learned controller: a MIDI control change (CC 0 to 119; 120 and up are channel-mode messages)
// on one channel or on any, moving one of the instrument's parameters across part of its travel.
// Values are the parameter's normalised 0..1 form, so a binding means the same for every kind of
// parameter: a knob, a choice or a switch.
struct ControllerBinding
{
    static constexpr int lastController = 119;
    static constexpr int anyChannel = 0;

    int controller = 0;
    int channel = anyChannel;  // 1 to 16, or anyChannel
    int parameter = 0;         // index in the instrument's parameter list
    float rangeMin = 0.0f;     // where the controller's bottom puts the parameter
    float rangeMax = 1.0f;     // where its top puts it
    bool inverted = false;     // the top gives rangeMin and the bottom rangeMax

    bool isValidFor (int numParameters) const noexcept
    {
        auto inUnitRange = [] (float v) { return std::isfinite (v) && v >= 0.0f && v <= 1.0f; };
        return controller >= 0 && controller <= lastController && channel >= anyChannel && channel <= 16
               && parameter >= 0 && parameter < numParameters && inUnitRange (rangeMin) && inUnitRange (rangeMax);
    }

    bool listensTo (int messageChannel, int messageController) const noexcept
    {
        return messageController == controller && (channel == anyChannel || channel == messageChannel);
    }

    // The parameter's normalised value for a controller position in 0..1.
    float valueFor (float position) const noexcept
    {
        const float p = std::clamp (inverted ? 1.0f - position : position, 0.0f, 1.0f);
        return std::clamp (rangeMin + (rangeMax - rangeMin) * p, 0.0f, 1.0f);
    }

    bool operator== (const ControllerBinding& other) const noexcept
    {
        return controller == other.controller && channel == other.channel && parameter == other.parameter
               && rangeMin == other.rangeMin && rangeMax == other.rangeMax && inverted == other.inverted;
    }
    bool operator!= (const ControllerBinding& other) const noexcept { return ! (*this == other); }
};
