#include "presets/SequencerState.h"

#include "io/NumberText.h"
#include "sequencer/PatternText.h"

#include <cmath>

namespace SequencerState
{
const juce::Identifier elementType ("SEQUENCER");
const juce::Identifier runningId ("running");

bool sameSound (SequencerSettings a, SequencerSettings b)
{
    a.running = b.running = false;
    return a == b;
}

namespace
{
    const juce::Identifier enabledId ("enabled");
    const juce::Identifier stepsId ("steps");
    const juce::Identifier lengthId ("length");
    const juce::Identifier rateId ("rate");
    const juce::Identifier swingId ("swing");
    const juce::Identifier gateId ("gate");
    const juce::Identifier rootId ("root");
    const juce::Identifier scaleId ("scale");
    const juce::Identifier generatorRootId ("generatorRoot");
    const juce::Identifier generatorLengthId ("generatorLength");
    const juce::Identifier densityId ("density");
    const juce::Identifier accentId ("accentChance");
    const juce::Identifier slideId ("slideChance");
    const juce::Identifier octaveId ("octaveSpread");
    const juce::Identifier seedId ("seed");

    // Attributes come back from XML as text: read them strictly, the whole text a finite number,
    // never in the host's locale (around it only the spaces and the '+' a hand edit may add).
    bool readNumber (const juce::ValueTree& element, const juce::Identifier& id, double& out)
    {
        if (! element.hasProperty (id))
            return true;
        const auto text = element.getProperty (id).toString().trim();
        if (text.isEmpty() || text.length() > 40)
            return false;
        const auto value = NumberText::toDoubleTolerant (text.toStdString());
        if (! value || ! std::isfinite (*value))
            return false;
        out = *value;
        return true;
    }

    bool readWhole (const juce::ValueTree& element, const juce::Identifier& id, int64_t lo, int64_t hi, int64_t& out)
    {
        double value = static_cast<double> (out);
        if (! readNumber (element, id, value) || value != std::floor (value) || value < static_cast<double> (lo)
            || value > static_cast<double> (hi))
            return false;
        out = static_cast<int64_t> (value);
        return true;
    }

    bool readInt (const juce::ValueTree& element, const juce::Identifier& id, int lo, int hi, int32_t& out)
    {
        int64_t v = out;
        if (! readWhole (element, id, lo, hi, v))
            return false;
        out = static_cast<int32_t> (v);
        return true;
    }

    bool readSwitch (const juce::ValueTree& element, const juce::Identifier& id, bool& out)
    {
        int32_t v = out ? 1 : 0;
        if (! readInt (element, id, 0, 1, v))
            return false;
        out = v == 1;
        return true;
    }

    bool readFloat (const juce::ValueTree& element, const juce::Identifier& id, float lo, float hi, float& out)
    {
        double v = out;
        if (! readNumber (element, id, v))
            return false;
        const auto f = static_cast<float> (v);
        if (! (f >= lo && f <= hi))
            return false;
        out = f;
        return true;
    }

    juce::String allSteps (const Pattern& pattern)
    {
        Pattern whole = pattern;
        whole.length = Pattern::maxSteps; // steps past the length are kept for when it grows again
        return juce::String (PatternText::format (whole));
    }
} // namespace

void writePattern (juce::ValueTree& element, const Pattern& p)
{
    element.setProperty (stepsId, allSteps (p), nullptr);
    element.setProperty (lengthId, p.length, nullptr);
    element.setProperty (rateId, static_cast<int> (p.rate), nullptr);
    element.setProperty (swingId, p.swing, nullptr);
    element.setProperty (gateId, p.gateLength, nullptr);
    element.setProperty (rootId, p.rootNote, nullptr);
}

bool readPattern (const juce::ValueTree& element, Pattern& pattern)
{
    Pattern p;
    if (element.hasProperty (stepsId))
    {
        const auto text = element.getProperty (stepsId).toString();
        if (text.length() > 32 * 8 || ! PatternText::parse (text.toStdString(), p))
            return false;
    }

    int32_t rate = static_cast<int32_t> (p.rate);
    const bool read = readInt (element, lengthId, 1, Pattern::maxSteps, p.length) && readInt (element, rateId, 0, 3, rate)
                      && readFloat (element, swingId, Pattern::minSwing, Pattern::maxSwing, p.swing)
                      && readFloat (element, gateId, Pattern::minGateLength, Pattern::maxGateLength, p.gateLength)
                      && readInt (element, rootId, Pattern::minRootNote, Pattern::maxRootNote, p.rootNote);
    if (! read)
        return false;
    p.rate = static_cast<StepRate> (rate);
    if (! p.isValid())
        return false;
    pattern = p;
    return true;
}

juce::ValueTree toTree (const SequencerSettings& s)
{
    juce::ValueTree element (elementType);
    const auto& g = s.generator;
    element.setProperty (enabledId, s.enabled ? 1 : 0, nullptr);
    element.setProperty (runningId, s.running ? 1 : 0, nullptr);
    writePattern (element, s.pattern);
    element.setProperty (scaleId, static_cast<int> (g.scale), nullptr);
    element.setProperty (generatorRootId, g.rootNote, nullptr);
    element.setProperty (generatorLengthId, g.length, nullptr);
    element.setProperty (densityId, g.density, nullptr);
    element.setProperty (accentId, g.accentProbability, nullptr);
    element.setProperty (slideId, g.slideProbability, nullptr);
    element.setProperty (octaveId, g.octaveSpread, nullptr);
    element.setProperty (seedId, static_cast<juce::int64> (g.seed), nullptr);
    return element;
}

bool fromTree (const juce::ValueTree& element, SequencerSettings& settings)
{
    if (! element.hasType (elementType))
        return false;

    SequencerSettings s;
    GeneratorSettings& g = s.generator;

    int32_t scale = static_cast<int32_t> (g.scale);
    int64_t seed = g.seed;
    const bool read = readPattern (element, s.pattern) && readSwitch (element, enabledId, s.enabled)
                      && readSwitch (element, runningId, s.running)
                      && readInt (element, scaleId, 0, numScaleKinds - 1, scale)
                      && readInt (element, generatorRootId, Pattern::minRootNote, Pattern::maxRootNote, g.rootNote)
                      && readInt (element, generatorLengthId, 1, Pattern::maxSteps, g.length)
                      && readFloat (element, densityId, 0.0f, 1.0f, g.density)
                      && readFloat (element, accentId, 0.0f, 1.0f, g.accentProbability)
                      && readFloat (element, slideId, 0.0f, 1.0f, g.slideProbability)
                      && readFloat (element, octaveId, 0.0f, 1.0f, g.octaveSpread)
                      && readWhole (element, seedId, 0, 0xffffffffll, seed);
    if (! read)
        return false;

    g.scale = static_cast<ScaleKind> (scale);
    g.seed = static_cast<uint32_t> (seed);
    if (! s.isValid())
        return false;

    settings = s;
    return true;
}
bool treeIsReadable (const juce::ValueTree& stateTree)
{
    int found = 0;
    for (const auto& child : stateTree)
    {
        if (! child.hasType (elementType))
            continue;
        SequencerSettings s;
        if (++found > 1 || ! fromTree (child, s))
            return false;
    }
    return true;
}
} // namespace SequencerState
