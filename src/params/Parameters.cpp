#include "params/Parameters.h"

#include "params/ValueText.h"

#include <cmath>

namespace ParameterRanges
{
juce::NormalisableRange<float> logarithmic (float start, float end)
{
    return { start, end,
             [] (float s, float e, float x) { return s * std::pow (e / s, x); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); },
             [] (float s, float e, float v) { return v < s ? s : std::min (v, e); } };
}

juce::NormalisableRange<float> centreSkewed (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end, 0.0f);
    range.setSkewForCentre (centre);
    return range;
}
} // namespace ParameterRanges

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using TextFunction = juce::String (*) (float);
using ParseFunction = std::optional<float> (*) (const juce::String&);

constexpr int versionHint = 1;

// Typed text is read by the parameter itself, so that the editor's value boxes and a host's text
// entry agree. The framework's default reading takes the leading number in the internal unit and
// turns anything else into the minimum; here a text that is no value is refused instead, and a
// refusal answers with the current value, which leaves the parameter where it is.
struct ReadsTypedText
{
    virtual ~ReadsTypedText() = default;
    virtual std::optional<float> plainValueFor (const juce::String& text) const = 0;
};

template <typename Parameter>
float normalisedValueFor (const Parameter& parameter, const ReadsTypedText& reader, const juce::String& text)
{
    if (const auto plain = reader.plainValueFor (text))
        return parameter.convertTo0to1 (*plain);
    return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue();
}

class FloatParameter final : public juce::AudioParameterFloat,
                             public ReadsTypedText
{
public:
    FloatParameter (const char* id, const char* parameterName, juce::NormalisableRange<float> parameterRange,
                    float defaultValue, TextFunction text, ParseFunction parseFunction)
        : juce::AudioParameterFloat (juce::ParameterID { id, versionHint }, parameterName, parameterRange, defaultValue,
                                     juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                         [text] (float v, int) { return text (v); })),
          parse (parseFunction)
    {
    }

    std::optional<float> plainValueFor (const juce::String& text) const override
    {
        const auto typed = parse (text);
        if (! typed)
            return std::nullopt;

        const auto& r = getNormalisableRange();
        return r.snapToLegalValue (juce::jlimit (r.start, r.end, *typed));
    }

    float getValueForText (const juce::String& text) const override { return normalisedValueFor (*this, *this, text); }

private:
    ParseFunction parse;
};

class ChoiceParameter final : public juce::AudioParameterChoice,
                              public ReadsTypedText
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

    std::optional<float> plainValueFor (const juce::String& text) const override
    {
        if (const auto index = ValueText::parseChoice (choices, text))
            return (float) *index;
        return std::nullopt;
    }

    float getValueForText (const juce::String& text) const override { return normalisedValueFor (*this, *this, text); }
};

class SwitchParameter final : public juce::AudioParameterBool,
                              public ReadsTypedText
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    std::optional<float> plainValueFor (const juce::String& text) const override
    {
        if (const auto on = ValueText::parseSwitch (text))
            return *on ? 1.0f : 0.0f;
        return std::nullopt;
    }

    float getValueForText (const juce::String& text) const override { return normalisedValueFor (*this, *this, text); }
};

void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, TextFunction text, ParseFunction parse)
{
    layout.add (std::make_unique<FloatParameter> (id, name, range, defaultValue, text, parse));
}

void addLinear (Layout& layout, const char* id, const char* name, float start, float end, float interval,
                float defaultValue, TextFunction text, ParseFunction parse)
{
    addFloat (layout, id, name, { start, end, interval }, defaultValue, text, parse);
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<ChoiceParameter> (juce::ParameterID { id, versionHint }, name, choices, defaultIndex));
}

void addSwitch (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { id, versionHint }, name, defaultValue));
}
} // namespace

// States, presets and hosts' automation keep a choice as its position in the list, not its name:
// a new choice goes at the end of its list, and no choice is ever moved or removed, or every saved
// project and preset would change its sound. The lists are pinned, in order, by
// ParameterLayoutTests (ChoiceListsKeepTheirOrder); a choice added at the end is added there too.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIDs;
    using ParameterRanges::centreSkewed;
    using ParameterRanges::logarithmic;
    Layout l;

    addChoice (l, wave, "Wave", { "Saw", "Square" }, 0);
    addChoice (l, octave, "Octave", { "-2", "-1", "0", "+1", "+2" }, 2);
    addLinear (l, tune, "Tune", -12.0f, 12.0f, 1.0f, 0.0f, ValueText::semitonesSigned, ValueText::parseSemitones);
    addLinear (l, fine, "Fine", -50.0f, 50.0f, 0.1f, 0.0f, ValueText::cents, ValueText::parseCents);
    addLinear (l, subLevel, "Sub Level", 0.0f, 1.0f, 0.0f, 0.0f, ValueText::percent, ValueText::parsePercent);
    addChoice (l, subWave, "Sub Wave", { "Square", "Sine", "Triangle", "Saw", "Pulse 25%" }, 0);
    addChoice (l, subOctave, "Sub Octave", { "-1 oct", "-2 oct" }, 0);
    addLinear (l, subFm, "Sub FM", 0.0f, 1.0f, 0.0f, 0.0f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, subFmEnv, "Sub FM Filter Env", 0.0f, 1.0f, 0.0f, 0.0f, ValueText::percent, ValueText::parsePercent);
    addChoice (l, filterMode, "Filter Mode", { "LP 24", "LP 18", "LP 12", "BP", "HP" }, 0);
    addFloat (l, cutoff, "Cutoff", logarithmic (20.0f, 20000.0f), 420.0f, ValueText::frequency, ValueText::parseFrequency);
    addLinear (l, resonance, "Resonance", 0.0f, 1.0f, 0.0f, 0.65f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, envAmount, "Env Amount", -1.0f, 1.0f, 0.0f, 0.55f, ValueText::percentSigned, ValueText::parsePercent);
    addLinear (l, keyTrack, "Key Follow", 0.0f, 1.0f, 0.0f, 0.3f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, accent, "Accent", 0.0f, 1.0f, 0.0f, 0.5f, ValueText::percent, ValueText::parsePercent);
    addFloat (l, fAttack, "Filter Attack", logarithmic (0.001f, 5.0f), 0.001f, ValueText::seconds, ValueText::parseSeconds);
    addFloat (l, fDecay, "Filter Decay", logarithmic (0.01f, 5.0f), 0.25f, ValueText::seconds, ValueText::parseSeconds);
    addLinear (l, fSustain, "Filter Sustain", 0.0f, 1.0f, 0.0f, 0.0f, ValueText::percent, ValueText::parsePercent);
    addFloat (l, fRelease, "Filter Release", logarithmic (0.005f, 5.0f), 0.15f, ValueText::seconds, ValueText::parseSeconds);
    addFloat (l, aAttack, "Amp Attack", logarithmic (0.001f, 5.0f), 0.001f, ValueText::seconds, ValueText::parseSeconds);
    addFloat (l, aDecay, "Amp Decay", logarithmic (0.01f, 5.0f), 0.6f, ValueText::seconds, ValueText::parseSeconds);
    addLinear (l, aSustain, "Amp Sustain", 0.0f, 1.0f, 0.0f, 1.0f, ValueText::percent, ValueText::parsePercent);
    addFloat (l, aRelease, "Amp Release", logarithmic (0.005f, 5.0f), 0.025f, ValueText::seconds, ValueText::parseSeconds);
    addLinear (l, ampVel, "Velocity > Level", 0.0f, 1.0f, 0.0f, 0.2f, ValueText::percent, ValueText::parsePercent);
    addChoice (l, voiceMode, "Voice Mode", { "Mono", "Poly" }, 0);
    addChoice (l, glideMode, "Glide Mode", { "Off", "Both", "Up", "Down" }, 1);
    addFloat (l, glideTime, "Glide Time", centreSkewed (5.0f, 2000.0f, 150.0f), 60.0f, ValueText::milliseconds, ValueText::parseMilliseconds);
    addSwitch (l, legato, "Legato Slide", true);
    addLinear (l, bendRange, "Bend Range", 0.0f, 12.0f, 1.0f, 2.0f, ValueText::semitones, ValueText::parseSemitones);
    addLinear (l, wheelCutoff, "Mod Wheel > Cutoff", 0.0f, 1.0f, 0.0f, 0.5f, ValueText::percent, ValueText::parsePercent);
    addChoice (l, distMode, "Distortion Mode",
               { "Off", "Overdrive", "Tube", "Fuzz", "Hard Clip", "Foldback", "Rectify", "Crush" }, 0);
    addLinear (l, distDrive, "Distortion Drive", 0.0f, 1.0f, 0.0f, 0.4f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, distTone, "Distortion Tone", 0.0f, 1.0f, 0.0f, 0.75f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, distMix, "Distortion Mix", 0.0f, 1.0f, 0.0f, 1.0f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, tilt, "Tilt", -6.0f, 6.0f, 0.1f, 0.0f, ValueText::decibels, ValueText::parseDecibels);
    addFloat (l, tiltFreq, "Tilt Pivot", logarithmic (100.0f, 5000.0f), 800.0f, ValueText::frequency, ValueText::parseFrequency);
    addSwitch (l, delaySync, "Delay Sync", true);
    addChoice (l, delayDivision, "Delay Sync Time",
               { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2", "1 bar" }, 6);
    addFloat (l, delayTime, "Delay Time", centreSkewed (1.0f, 2000.0f, 350.0f), 375.0f, ValueText::milliseconds, ValueText::parseMilliseconds);
    addLinear (l, delayFeedback, "Delay Feedback", 0.0f, 0.95f, 0.0f, 0.35f, ValueText::percent, ValueText::parsePercent);
    addFloat (l, delayTone, "Delay Tone", logarithmic (800.0f, 16000.0f), 4000.0f, ValueText::frequency, ValueText::parseFrequency);
    addSwitch (l, delayPingPong, "Delay Ping-Pong", true);
    addLinear (l, delayMix, "Delay Mix", 0.0f, 1.0f, 0.0f, 0.0f, ValueText::percent, ValueText::parsePercent);
    addLinear (l, output, "Output", -24.0f, 6.0f, 0.1f, 0.0f, ValueText::decibels, ValueText::parseDecibels);
    addChoice (l, lfoWave, "LFO Wave", { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random" }, 1);
    addFloat (l, lfoRate, "LFO Rate", logarithmic (0.05f, 30.0f), 2.0f, ValueText::lfoRate, ValueText::parseLfoRate);
    addSwitch (l, lfoSync, "LFO Sync", true);
    addChoice (l, lfoDivision, "LFO Sync Rate",
               { "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T", "1/4D", "1/8D" }, 2);
    addLinear (l, lfoDepth, "LFO Depth", 0.0f, 1.0f, 0.0f, 0.5f, ValueText::percent, ValueText::parsePercent);
    addSwitch (l, lfoRetrig, "LFO Retrigger", false);
    addSwitch (l, lfoToCutoff, "LFO > Cutoff", false);
    addSwitch (l, lfoToReso, "LFO > Resonance", false);
    addSwitch (l, lfoToDrive, "LFO > Drive", false);
    addSwitch (l, lfoInvCutoff, "LFO > Cutoff Invert", false);
    addSwitch (l, lfoInvReso, "LFO > Resonance Invert", false);
    addSwitch (l, lfoInvDrive, "LFO > Drive Invert", false);

    return l;
}

std::optional<float> plainValueForText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (const auto* reader = dynamic_cast<const ReadsTypedText*> (&parameter))
        return reader->plainValueFor (text);

    jassertfalse; // every parameter of the instrument reads its own text
    return std::nullopt;
}
