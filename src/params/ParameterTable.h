#pragma once

// Every parameter of the instrument, each once, in the order hosts list them. The identifiers, the
// host's layout, the audio thread's lookups and the render tool's listing are all made from this
// list, so a parameter exists everywhere or nowhere.
//
// Saved states, presets, controller bindings and hosts' automation name a parameter by its
// identifier and keep a choice as its index: an identifier never changes, a row never moves, a new
// parameter goes at the end, and a new choice goes at the end of its list (none is moved or
// removed), or every saved project and preset would change its sound.
//
// The rows, one macro per kind of value (plain values in the parameter's own unit):
//   CHOICE        (id, name, default index, choice names...)
//   SWITCH        (id, name, default)
//   LINEAR        (id, name, start, end, interval (0: continuous), default, unit, text, parse)
//   LOGARITHMIC   (id, name, start, end, default, unit, text, parse)  start × (end / start)^x
//   CENTRE_SKEWED (id, name, start, end, centre, default, unit, text, parse)  centre at mid-travel
// `unit` is the plain value's unit as the render tool lists it ("-" for none); `text` and `parse`
// are the ValueText functions that show the value and read what is typed for it.
#define BRELVANIX_PARAMETERS(CHOICE, SWITCH, LINEAR, LOGARITHMIC, CENTRE_SKEWED)                                     \
    CHOICE (wave, "Wave", 0, "Saw", "Square")                                                                        \
    CHOICE (octave, "Octave", 2, "-2", "-1", "0", "+1", "+2")                                                        \
    LINEAR (tune, "Tune", -12.0f, 12.0f, 1.0f, 0.0f, "st", semitonesSigned, parseSemitones)                         \
    LINEAR (fine, "Fine", -50.0f, 50.0f, 0.1f, 0.0f, "ct", cents, parseCents)                                        \
    LINEAR (subLevel, "Sub Level", 0.0f, 1.0f, 0.0f, 0.0f, "-", percent, parsePercent)                               \
    CHOICE (subWave, "Sub Wave", 0, "Square", "Sine", "Triangle", "Saw", "Pulse 25%")                                \
    CHOICE (subOctave, "Sub Octave", 0, "-1 oct", "-2 oct")                                                          \
    LINEAR (subFm, "Sub FM", 0.0f, 1.0f, 0.0f, 0.0f, "-", percent, parsePercent)                                     \
    LINEAR (subFmEnv, "Sub FM Filter Env", 0.0f, 1.0f, 0.0f, 0.0f, "-", percent, parsePercent)                       \
    CHOICE (filterMode, "Filter Mode", 0, "LP 24", "LP 18", "LP 12", "BP", "HP")                                     \
    LOGARITHMIC (cutoff, "Cutoff", 20.0f, 20000.0f, 420.0f, "Hz", frequency, parseFrequency)                         \
    LINEAR (resonance, "Resonance", 0.0f, 1.0f, 0.0f, 0.65f, "-", percent, parsePercent)                             \
    LINEAR (envAmount, "Env Amount", -1.0f, 1.0f, 0.0f, 0.55f, "-", percentSigned, parsePercent)                     \
    LINEAR (keyTrack, "Key Follow", 0.0f, 1.0f, 0.0f, 0.3f, "-", percent, parsePercent)                              \
    LINEAR (accent, "Accent", 0.0f, 1.0f, 0.0f, 0.5f, "-", percent, parsePercent)                                    \
    LOGARITHMIC (fAttack, "Filter Attack", 0.001f, 5.0f, 0.001f, "s", seconds, parseSeconds)                         \
    LOGARITHMIC (fDecay, "Filter Decay", 0.01f, 5.0f, 0.25f, "s", seconds, parseSeconds)                             \
    LINEAR (fSustain, "Filter Sustain", 0.0f, 1.0f, 0.0f, 0.0f, "-", percent, parsePercent)                          \
    LOGARITHMIC (fRelease, "Filter Release", 0.005f, 5.0f, 0.15f, "s", seconds, parseSeconds)                       \
    LOGARITHMIC (aAttack, "Amp Attack", 0.001f, 5.0f, 0.001f, "s", seconds, parseSeconds)                            \
    LOGARITHMIC (aDecay, "Amp Decay", 0.01f, 5.0f, 0.6f, "s", seconds, parseSeconds)                                 \
    LINEAR (aSustain, "Amp Sustain", 0.0f, 1.0f, 0.0f, 1.0f, "-", percent, parsePercent)                             \
    LOGARITHMIC (aRelease, "Amp Release", 0.005f, 5.0f, 0.025f, "s", seconds, parseSeconds)                          \
    LINEAR (ampVel, "Velocity > Level", 0.0f, 1.0f, 0.0f, 0.2f, "-", percent, parsePercent)                          \
    CHOICE (voiceMode, "Voice Mode", 0, "Mono", "Poly")                                                              \
    CHOICE (glideMode, "Glide Mode", 1, "Off", "Both", "Up", "Down")                                                 \
    CENTRE_SKEWED (glideTime, "Glide Time", 5.0f, 2000.0f, 150.0f, 60.0f, "ms", milliseconds, parseMilliseconds)     \
    SWITCH (legato, "Legato Slide", true)                                                                            \
    LINEAR (bendRange, "Bend Range", 0.0f, 12.0f, 1.0f, 2.0f, "st", semitones, parseSemitones)                       \
    LINEAR (wheelCutoff, "Mod Wheel > Cutoff", 0.0f, 1.0f, 0.0f, 0.5f, "-", percent, parsePercent)                   \
    CHOICE (distMode, "Distortion Mode", 0, "Off", "Overdrive", "Tube", "Fuzz", "Hard Clip", "Foldback", "Rectify",  \
            "Crush")                                                                                                 \
    LINEAR (distDrive, "Distortion Drive", 0.0f, 1.0f, 0.0f, 0.4f, "-", percent, parsePercent)                       \
    LINEAR (distTone, "Distortion Tone", 0.0f, 1.0f, 0.0f, 0.75f, "-", percent, parsePercent)                        \
    LINEAR (distMix, "Distortion Mix", 0.0f, 1.0f, 0.0f, 1.0f, "-", percent, parsePercent)                           \
    LINEAR (tilt, "Tilt", -6.0f, 6.0f, 0.1f, 0.0f, "dB", decibels, parseDecibels)                                    \
    LOGARITHMIC (tiltFreq, "Tilt Pivot", 100.0f, 5000.0f, 800.0f, "Hz", frequency, parseFrequency)                   \
    SWITCH (delaySync, "Delay Sync", true)                                                                           \
    CHOICE (delayDivision, "Delay Sync Time", 6, "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",    \
            "1/4", "1/4D", "1/2", "1 bar")                                                                           \
    CENTRE_SKEWED (delayTime, "Delay Time", 1.0f, 2000.0f, 350.0f, 375.0f, "ms", milliseconds, parseMilliseconds)    \
    LINEAR (delayFeedback, "Delay Feedback", 0.0f, 0.95f, 0.0f, 0.35f, "-", percent, parsePercent)                   \
    LOGARITHMIC (delayTone, "Delay Tone", 800.0f, 16000.0f, 4000.0f, "Hz", frequency, parseFrequency)                \
    SWITCH (delayPingPong, "Delay Ping-Pong", true)                                                                  \
    LINEAR (delayMix, "Delay Mix", 0.0f, 1.0f, 0.0f, 0.0f, "-", percent, parsePercent)                               \
    LINEAR (output, "Output", -24.0f, 6.0f, 0.1f, 0.0f, "dB", decibels, parseDecibels)                               \
    CHOICE (lfoWave, "LFO Wave", 1, "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random")                    \
    LOGARITHMIC (lfoRate, "LFO Rate", 0.05f, 30.0f, 2.0f, "Hz", lfoRate, parseLfoRate)                               \
    SWITCH (lfoSync, "LFO Sync", true)                                                                               \
    CHOICE (lfoDivision, "LFO Sync Rate", 2, "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/4T",       \
            "1/8T", "1/16T", "1/4D", "1/8D")                                                                         \
    LINEAR (lfoDepth, "LFO Depth", 0.0f, 1.0f, 0.0f, 0.5f, "-", percent, parsePercent)                               \
    SWITCH (lfoRetrig, "LFO Retrigger", false)                                                                       \
    SWITCH (lfoToCutoff, "LFO > Cutoff", false)                                                                      \
    SWITCH (lfoToReso, "LFO > Resonance", false)                                                                     \
    SWITCH (lfoToDrive, "LFO > Drive", false)                                                                        \
    SWITCH (lfoInvCutoff, "LFO > Cutoff Invert", false)                                                              \
    SWITCH (lfoInvReso, "LFO > Resonance Invert", false)                                                             \
    SWITCH (lfoInvDrive, "LFO > Drive Invert", false)
