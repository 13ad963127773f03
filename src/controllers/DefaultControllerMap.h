#pragma once

#include "params/ParameterIDs.h"

// The bindings a user starts with: the General MIDI 2 sound controllers for the filter and the
// amplitude envelope, and the portamento time for the glide. Parameters are named by the table's
// identifiers; the processor turns them into a ControllerMap.
struct DefaultControllerBinding
{
    int controller;
    const char* parameterId;
};

inline constexpr DefaultControllerBinding defaultControllerBindings[] = {
    { 74, ParamIDs::cutoff },    // brightness
    { 71, ParamIDs::resonance }, // timbre / harmonic intensity
    { 73, ParamIDs::aAttack },   // attack time
    { 72, ParamIDs::aRelease },  // release time
    { 75, ParamIDs::fDecay },    // decay time
    { 5, ParamIDs::glideTime },  // portamento time
};
