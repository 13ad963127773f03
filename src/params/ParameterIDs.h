#pragma once

// The 56 parameter identifiers, in the order the host lists them. Every part of the instrument
// addresses a parameter only through these strings: the render loop, the state, the preset files
// and the editor.
// Saved states, presets and bindings name parameters by these strings, so an identifier never
// changes; a choice is stored as its index (see createParameterLayout: new choices go at the end).
namespace ParamIDs
{
inline constexpr const char* wave = "wave";
inline constexpr const char* octave = "octave";
inline constexpr const char* tune = "tune";
inline constexpr const char* fine = "fine";
inline constexpr const char* subLevel = "subLevel";
inline constexpr const char* subWave = "subWave";
inline constexpr const char* subOctave = "subOctave";
inline constexpr const char* subFm = "subFm";
inline constexpr const char* subFmEnv = "subFmEnv";
inline constexpr const char* filterMode = "filterMode";
inline constexpr const char* cutoff = "cutoff";
inline constexpr const char* resonance = "resonance";
inline constexpr const char* envAmount = "envAmount";
inline constexpr const char* keyTrack = "keyTrack";
inline constexpr const char* accent = "accent";
inline constexpr const char* fAttack = "fAttack";
inline constexpr const char* fDecay = "fDecay";
inline constexpr const char* fSustain = "fSustain";
inline constexpr const char* fRelease = "fRelease";
inline constexpr const char* aAttack = "aAttack";
inline constexpr const char* aDecay = "aDecay";
inline constexpr const char* aSustain = "aSustain";
inline constexpr const char* aRelease = "aRelease";
inline constexpr const char* ampVel = "ampVel";
inline constexpr const char* voiceMode = "voiceMode";
inline constexpr const char* glideMode = "glideMode";
inline constexpr const char* glideTime = "glideTime";
inline constexpr const char* legato = "legato";
inline constexpr const char* bendRange = "bendRange";
inline constexpr const char* wheelCutoff = "wheelCutoff";
inline constexpr const char* distMode = "distMode";
inline constexpr const char* distDrive = "distDrive";
inline constexpr const char* distTone = "distTone";
inline constexpr const char* distMix = "distMix";
inline constexpr const char* tilt = "tilt";
inline constexpr const char* tiltFreq = "tiltFreq";
inline constexpr const char* delaySync = "delaySync";
inline constexpr const char* delayDivision = "delayDivision";
inline constexpr const char* delayTime = "delayTime";
inline constexpr const char* delayFeedback = "delayFeedback";
inline constexpr const char* delayTone = "delayTone";
inline constexpr const char* delayPingPong = "delayPingPong";
inline constexpr const char* delayMix = "delayMix";
inline constexpr const char* output = "output";
inline constexpr const char* lfoWave = "lfoWave";
inline constexpr const char* lfoRate = "lfoRate";
inline constexpr const char* lfoSync = "lfoSync";
inline constexpr const char* lfoDivision = "lfoDivision";
inline constexpr const char* lfoDepth = "lfoDepth";
inline constexpr const char* lfoRetrig = "lfoRetrig";
inline constexpr const char* lfoToCutoff = "lfoToCutoff";
inline constexpr const char* lfoToReso = "lfoToReso";
inline constexpr const char* lfoToDrive = "lfoToDrive";
inline constexpr const char* lfoInvCutoff = "lfoInvCutoff";
inline constexpr const char* lfoInvReso = "lfoInvReso";
inline constexpr const char* lfoInvDrive = "lfoInvDrive";

inline constexpr int count = 56;

// Creation order; the host's parameter list follows it.
inline constexpr const char* all[count] = {
    wave, octave, tune, fine, subLevel, subWave, subOctave, subFm, subFmEnv, filterMode,
    cutoff, resonance, envAmount, keyTrack, accent, fAttack, fDecay, fSustain, fRelease, aAttack,
    aDecay, aSustain, aRelease, ampVel, voiceMode, glideMode, glideTime, legato, bendRange, wheelCutoff,
    distMode, distDrive, distTone, distMix, tilt, tiltFreq, delaySync, delayDivision, delayTime, delayFeedback,
    delayTone, delayPingPong, delayMix, output, lfoWave, lfoRate, lfoSync, lfoDivision, lfoDepth, lfoRetrig,
    lfoToCutoff, lfoToReso, lfoToDrive, lfoInvCutoff, lfoInvReso, lfoInvDrive,
};
} // namespace ParamIDs

#include <string_view>

namespace ParamIDs
{
// Position of an identifier in `all`, or -1.
constexpr int indexOf (std::string_view id) noexcept
{
    for (int i = 0; i < count; ++i)
        if (id == all[i])
            return i;
    return -1;
}
} // namespace ParamIDs
