#include "presets/SequencerState.h"

#include "io/NumberText.h"
#include "sequencer/PatternText.h"

#include <algorithm>
#include <cmath>

namespace SequencerState
{
const juce::Identifier elementType ("SEQUENCER");
const juce::Identifier runningId ("running");

bool sameSound (SequencerSettings a, SequencerSettings b)
{
    // Both arguments are copies, so the run switch can be levelled here without touching the
    // caller's settings.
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
        // Whole numbers travel as double, which holds integers up to 2^53 exactly, so the largest
        // seed, 4294967295, comes through unchanged. "3.0" passes the floor test, "3.5" does not.
        // When the attribute is missing, the value already in out goes through the same range
        // test.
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
        // Cannot overflow: lo and hi are ints, and v lies between them.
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
        // The range is tested after rounding to float, since that is the value kept: with a limit
        // of 1, the text "1.00000001" rounds to 1.0f and passes.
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

    // Longer step texts are not a pattern of ours.
    constexpr int maxStepsText = Pattern::maxSteps * 8;

    juce::StringArray tokensOf (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " ", {});
        tokens.removeEmptyStrings();
        return tokens;
    }

    // The steps the text holds, each read on its own: a step this build cannot read is a rest.
    // Steps past the 32 a pattern holds are left out. False, and the pattern as it was, for a text
    // of no steps or beyond the limit.
    bool readSteps (const juce::String& text, Pattern& pattern)
    {
        if (text.length() > maxStepsText)
            return false;
        const auto tokens = tokensOf (text);
        if (tokens.isEmpty())
            return false;

        const int count = std::min (tokens.size(), static_cast<int> (Pattern::maxSteps));
        for (int i = 0; i < Pattern::maxSteps; ++i)
        {
            auto& step = pattern.steps[static_cast<size_t> (i)];
            if (i >= count || ! PatternText::parseStep (tokens[i].toStdString(), step))
                step = PatternStep { 0, 0, StepGate::rest, false, false };
        }
        pattern.length = count;
        return true;
    }

    bool isReadableStep (const juce::String& token)
    {
        PatternStep unused;
        return PatternText::parseStep (token.toStdString(), unused);
    }

    // The steps an edit writes over the old text: each step this build could not read, and so
    // took as a rest, keeps its own text while the edit leaves it a rest, and steps beyond those a
    // pattern holds stay after them. The plain text when that would be longer than the reader takes.
    juce::String stepsOver (const juce::String& written, const juce::String& old)
    {
        if (old.length() > maxStepsText)
            return written;
        const auto oldTokens = tokensOf (old);
        auto tokens = tokensOf (written);
        for (int i = 0; i < oldTokens.size(); ++i)
        {
            if (i >= tokens.size())
                tokens.add (oldTokens[i]);
            else if (tokens[i] == "." && ! isReadableStep (oldTokens[i]))
                tokens.set (i, oldTokens[i]);
        }
        const auto merged = tokens.joinIntoString (" ");
        return merged.length() <= maxStepsText ? merged : written;
    }
} // namespace

void writePattern (juce::ValueTree& element, const Pattern& p)
{
    // The null undo manager keeps these writes out of any undo history.
    element.setProperty (stepsId, allSteps (p), nullptr);
    element.setProperty (lengthId, p.length, nullptr);
    element.setProperty (rateId, static_cast<int> (p.rate), nullptr);
    element.setProperty (swingId, p.swing, nullptr);
    element.setProperty (gateId, p.gateLength, nullptr);
    element.setProperty (rootId, p.rootNote, nullptr);
}

bool readPattern (const juce::ValueTree& element, Pattern& pattern)
{
    // Each attribute on its own: one this build cannot read counts as missing.
    Pattern p;
    if (element.hasProperty (stepsId))
        readSteps (element.getProperty (stepsId).toString(), p);

    int32_t rate = static_cast<int32_t> (p.rate);
    readInt (element, lengthId, 1, Pattern::maxSteps, p.length);
    readInt (element, rateId, 0, 3, rate);
    readFloat (element, swingId, Pattern::minSwing, Pattern::maxSwing, p.swing);
    readFloat (element, gateId, Pattern::minGateLength, Pattern::maxGateLength, p.gateLength);
    readInt (element, rootId, Pattern::minRootNote, Pattern::maxRootNote, p.rootNote);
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
    // juce::var has no unsigned 32-bit type, and a seed above 2147483647 would turn negative as an
    // int and fail the lower limit of 0 on reading; 64 bits keep it positive.
    element.setProperty (seedId, static_cast<juce::int64> (g.seed), nullptr);
    return element;
}

bool fromTree (const juce::ValueTree& element, SequencerSettings& settings)
{
    if (! element.hasType (elementType))
        return false;

    // Each attribute on its own: one this build cannot read counts as missing.
    SequencerSettings s;
    GeneratorSettings& g = s.generator;

    int32_t scale = static_cast<int32_t> (g.scale);
    int64_t seed = g.seed;
    if (! readPattern (element, s.pattern))
        return false;
    readSwitch (element, enabledId, s.enabled);
    readSwitch (element, runningId, s.running);
    readInt (element, scaleId, 0, numScaleKinds - 1, scale);
    readInt (element, generatorRootId, Pattern::minRootNote, Pattern::maxRootNote, g.rootNote);
    readInt (element, generatorLengthId, 1, Pattern::maxSteps, g.length);
    readFloat (element, densityId, 0.0f, 1.0f, g.density);
    readFloat (element, accentId, 0.0f, 1.0f, g.accentProbability);
    readFloat (element, slideId, 0.0f, 1.0f, g.slideProbability);
    readFloat (element, octaveId, 0.0f, 1.0f, g.octaveSpread);
    readWhole (element, seedId, 0, 0xffffffffll, seed);

    g.scale = static_cast<ScaleKind> (scale);
    g.seed = static_cast<uint32_t> (seed);
    if (! s.isValid())
        return false;

    settings = s;
    return true;
}

juce::ValueTree toTreeOver (const SequencerSettings& settings, const juce::ValueTree& old)
{
    auto element = toTree (settings);
    SequencerSettings was;
    if (! old.isValid() || ! fromTree (old, was))
        return element;

    // What the old element reads as, written the way this build writes it: an attribute the edit
    // leaves at that keeps the old text, whatever this build made of it.
    const auto before = toTree (was);
    for (int i = 0; i < element.getNumProperties(); ++i)
    {
        const auto id = element.getPropertyName (i);
        if (! old.hasProperty (id))
            continue;
        if (element.getProperty (id) == before.getProperty (id))
            element.setProperty (id, old.getProperty (id), nullptr);
        else if (id == stepsId)
            element.setProperty (id, stepsOver (element.getProperty (id).toString(), old.getProperty (id).toString()), nullptr);
    }
    return element;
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
