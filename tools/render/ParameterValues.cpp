/*
 * Turns the text of an override into a plain parameter value, and describes a parameter as text
 * for the listing. resolveOverride looks the id up, then takes one of three paths by the
 * parameter's kind: choice, switch or numeric range. The text goes through parseStrictNumber
 * before any of them, and formatPlainValue prints the limits both in the error messages and in
 * describeParameter's line. Nothing here changes a parameter: the caller gets a value or a message
 * and applies the value itself.
 */
#include "ParameterValues.h"

#include "Naming.h"
#include "io/NumberText.h"
#include "params/ParameterRows.h"

#include <cmath>

juce::String formatPlainValue (float value)
{
    return juce::String (NumberText::shortest (value));
}

// Leaves `out` untouched on failure, so the result must be looked at before the number is used.
bool parseStrictNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    // The filter runs before the conversion, so words such as "nan", hexadecimal text and a
    // decimal comma never reach it; the digit test drops text like "-" or "e".
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE") || ! t.containsAnyOf ("0123456789"))
        return false;

    // 1e999 passes the character filter, yet no finite double holds it; the check after the
    // conversion refuses it.
    const auto number = NumberText::toDoubleTolerant (t.toStdString());
    if (! number || ! std::isfinite (*number))
        return false;
    out = *number;
    return true;
}

namespace
{
juce::String unitOf (const juce::String& id)
{
    const auto* row = ParameterRows::find (id.toStdString());
    return row != nullptr ? row->unit : "-";
}

juce::String choiceList (const juce::AudioParameterChoice& choice)
{
    return choice.choices.joinIntoString (", ");
}

bool isWholeNumber (double number) { return number == std::floor (number); }
} // namespace

OverrideValue resolveOverride (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                               const juce::String& text)
{
    OverrideValue result;
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
    {
        // The length is tested before the ids are collected: nearestNames finds nothing for a
        // longer name, and the message would echo all of it.
        if (const auto refusal = refusalOfLongName (id, "parameter name"); refusal.isNotEmpty())
        {
            result.error = refusal + " (brelvanix-render --list-parameters shows every parameter)";
            return result;
        }
        juce::StringArray ids;
        for (auto* p : state.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                ids.add (ranged->getParameterID());
        result.error = "unknown parameter \"" + id + "\"; nearest: " + nearestNames (id, ids).joinIntoString (", ")
                       + " (brelvanix-render --list-parameters shows every parameter)";
        return result;
    }

    double number = 0.0;
    const bool isNumber = parseStrictNumber (text, number);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // A name first: some names are numbers themselves (octave "0" is the third choice).
        const int byName = choice->choices.indexOf (text, true);
        if (byName >= 0)
            return { (float) byName, {} };
        // With three choices `last` is 2: "2" and "2.0" are taken as the index, "1.5" and "3" are
        // refused.
        const int last = choice->choices.size() - 1;
        if (isNumber && isWholeNumber (number) && number >= 0.0 && number <= last)
            return { (float) number, {} };
        result.error = id + " = " + text + " is not a choice of " + id + "; choose one of " + choiceList (*choice)
                       + " (or its index, 0 to " + juce::String (last) + ")";
        return result;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || (isNumber && number == 1.0))
            return { 1.0f, {} };
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false") || (isNumber && number == 0.0))
            return { 0.0f, {} };
        result.error = id + " = " + text + " is not a switch position; use on or off (1 or 0)";
        return result;
    }

    const auto& range = parameter->getNormalisableRange();
    const auto outOfRange = id + " = " + text + " is out of range (" + formatPlainValue (range.start) + " to "
                            + formatPlainValue (range.end) + ")";
    if (! isNumber)
    {
        result.error = "\"" + text + "\" is not a value of " + id + "; give a number from "
                       + formatPlainValue (range.start) + " to " + formatPlainValue (range.end);
        return result;
    }
    // The comparison happens in the parameter's own precision: "0.95" is the float 0.95f, the very
    // end of a 0 to 0.95 range, although the double 0.95 lies a little above it.
    const auto asFloat = (float) number;
    // The finite test is needed again after the narrowing: 1e39 is a finite double but too large
    // for a float.
    if (! std::isfinite (asFloat) || asFloat < range.start || asFloat > range.end)
    {
        result.error = outOfRange;
        return result;
    }
    // In a range with steps of 0.1, a typed 0.234 becomes 0.2 without an error.
    result.plain = range.snapToLegalValue (asFloat);
    return result;
}

juce::String describeParameter (juce::RangedAudioParameter& parameter)
{
    juce::String values, defaultText;
    // getDefaultValue gives the 0..1 form; the branches below need the plain one.
    const auto defaultPlain = parameter.convertFrom0to1 (parameter.getDefaultValue());

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        values = choiceList (*choice);
        // The plain default of a choice is its index as a float; rounding protects the lookup from
        // a conversion that lands just beside the whole number.
        defaultText = choice->choices[juce::roundToInt (defaultPlain)];
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        values = "off, on";
        defaultText = defaultPlain >= 0.5f ? "on" : "off";
    }
    else
    {
        const auto& range = parameter.getNormalisableRange();
        values = formatPlainValue (range.start) + " to " + formatPlainValue (range.end);
        // An interval of 0 means a continuous range, which has no steps to show.
        if (range.interval > 0.0f)
            values << " in steps of " << formatPlainValue (range.interval);
        // Six significant digits: the stored default, not the rounding of its round trip through
        // the 0..1 form (0.6 rather than 0.600000024).
        defaultText = juce::String (NumberText::significant (defaultPlain, 6));
    }

    return parameter.getParameterID() + "\t" + parameter.getName (256) + "\t" + values + "\t" + defaultText + "\t"
           + unitOf (parameter.getParameterID());
}
