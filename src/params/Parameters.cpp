/*
 * Turns the typed rows of the parameter table into JUCE parameters that read typed text
 * themselves. createParameterLayout walks the rows in order, picks a range and a parameter class
 * by kind, and hands the finished parameters over in the layout. Typed text comes in through
 * plainValueForText or through JUCE's getValueForText, and both end in the same plainValueFor
 * override. The first passes an empty result on to its caller, while the second puts the current
 * normalised value in its place.
 */
#include "params/Parameters.h"

#include "params/ParameterRows.h"
#include "params/ValueText.h"

#include <cmath>

namespace ParameterRanges
{
// Both ends must be above zero and differ from each other, since the mapping divides by start and
// by log (end / start). With 20 to 20000, x = 0.5 gives 20 × 1000^0.5, about 632.
juce::NormalisableRange<float> logarithmic (float start, float end)
{
    // JUCE takes the three functions in this order: from 0..1 to the plain value, back to 0..1,
    // and snapping. The first two must stay exact inverses, or a value would shift on its way
    // through the host. Snapping only clamps, as this range has no step.
    return { start, end,
             [] (float s, float e, float x) { return s * std::pow (e / s, x); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); },
             [] (float s, float e, float v) { return v < s ? s : std::min (v, e); } };
}

// The centre must lie strictly between start and end, because JUCE derives the skew from the
// logarithm of its relative position. For 5 to 2000 with centre 150 that position is 145 / 1995,
// about 0.073, which gives a skew of about 0.26.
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
using TextFunction = ParameterRow::TextFunction;
using ParseFunction = ParameterRow::ParseFunction;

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

// Shared by the three classes' getValueForText. It is a template so that convertTo0to1 is called
// on the concrete parameter and uses that parameter's own range.
template <typename Parameter>
float normalisedValueFor (const Parameter& parameter, const ReadsTypedText& reader, const juce::String& text)
{
    if (const auto plain = reader.plainValueFor (text))
        return parameter.convertTo0to1 (*plain);
    // The cast is needed because JUCE's concrete parameter classes declare getValue private, while
    // the base class has it public. The result is already normalised, so it must not go through
    // convertTo0to1.
    return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue();
}

// Serves the linear, logarithmic and centre-skewed kinds alike; they differ only in the range
// passed in. The text and parse functions must both be set, as they are called without a null
// test.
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
        // Out-of-range numbers are clamped, not refused: for a range of -12 to 12 in steps of 1,
        // "20" gives 12. Snapping then applies the step, so "7.4" gives 7.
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

    // The plain value of a choice is its index, so "sine" typed for the list Square, Sine,
    // Triangle gives 1.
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
        // The condition asks whether the text was understood, not whether it means on. "off"
        // yields a filled optional holding false and must become 0, not a refusal.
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
    // The braces build a NormalisableRange without skew; an interval of 0 leaves it continuous.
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

// Built from the table, row by row (params/ParameterTable.h says what may change there: nothing,
// but new rows and new choices at the end). Each row pinned, as hosts see it, by the params suite.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Kind = ParameterRow::Kind;
    Layout l;

    // The order of addition becomes the host's parameter order, so this loop must not sort, skip
    // or group rows.
    for (const auto& p : ParameterRows::all)
    {
        switch (p.kind)
        {
            case Kind::choice:
            {
                juce::StringArray choices;
                // numChoices stops at the first null entry, so the unused tail of the fixed-size
                // array never reaches the StringArray.
                for (int i = 0; i < p.numChoices(); ++i)
                    choices.add (p.choices[(size_t) i]);
                // The row keeps the default index as a float; indices this small are exact in a
                // float, so the cast gives back the same index.
                addChoice (l, p.id, p.name, choices, (int) p.defaultValue);
                break;
            }
            case Kind::toggle:
                addSwitch (l, p.id, p.name, p.defaultValue >= 0.5f);
                break;
            case Kind::linear:
                addLinear (l, p.id, p.name, p.start, p.end, p.interval, p.defaultValue, p.text, p.parse);
                break;
            case Kind::logarithmic:
                addFloat (l, p.id, p.name, ParameterRanges::logarithmic (p.start, p.end), p.defaultValue, p.text, p.parse);
                break;
            case Kind::centreSkewed:
                addFloat (l, p.id, p.name, ParameterRanges::centreSkewed (p.start, p.end, p.centre), p.defaultValue,
                          p.text, p.parse);
                break;
        }
    }

    return l;
}

std::optional<float> plainValueForText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // A cross-cast: RangedAudioParameter and ReadsTypedText are unrelated bases that meet only in
    // the parameter classes above, so a static_cast could not make this step. It fails for a
    // parameter of another class.
    if (const auto* reader = dynamic_cast<const ReadsTypedText*> (&parameter))
        return reader->plainValueFor (text);

    jassertfalse; // every parameter of the instrument reads its own text
    return std::nullopt;
}
