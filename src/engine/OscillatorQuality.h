#pragma once

#include <cstdint>

// How the voices' oscillators are band-limited. Standard: the two-point polynomial steps, the
// instrument's own sound. High: long band-limited steps that leave no audible aliasing, with the
// same harmonics below 5 kHz, and a DC blocker after the voices. Not a parameter: a setting of the
// instance, kept in its state.
enum class OscillatorQuality : int32_t
{
    standard = 0,
    high = 1
};
