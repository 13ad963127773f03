#pragma once

// The bindings a user starts with: the General MIDI 2 sound controllers for the filter and the
// amplitude envelope, and the portamento time for the glide. Parameters are named by identifier;
// the processor turns them into a ControllerMap.
struct DefaultControllerBinding
{
    int controller;
    const char* parameterId;
};

inline constexpr DefaultControllerBinding defaultControllerBindings[] = {
    { 74, "cutoff" },    // brightness
    { 71, "resonance" }, // timbre / harmonic intensity
    { 73, "aAttack" },   // attack time
    { 72, "aRelease" },  // release time
    { 75, "fDecay" },    // decay time
    { 5, "glideTime" },  // portamento time
};
