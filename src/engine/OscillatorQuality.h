#pragma once

#include <cstdint>

// How the voices are band-limited. Standard: the two-point polynomial steps and the filter at the
// sample rate, the instrument's own sound. High: long band-limited steps that leave no audible
// aliasing, with the same harmonics below 5 kHz, and the filter with its saturation at twice the
// rate (OversampledVoiceFilter), each voice taking its DC off before its amplifier. Not a
// parameter: a setting of the instance, kept in its state.
enum class OscillatorQuality : int32_t
{
    standard = 0,
    high = 1
};
