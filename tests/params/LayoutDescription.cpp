/*
 * Writes a processor's parameters as text, one block each, for a test to compare line by line.
 * Fixed facts come first in a block, then values and texts sampled along the travel, then what a
 * few typed texts read as. The parameters are only queried, so their current values stay as they
 * were.
 */
#include "params/LayoutDescription.h"

#include "io/NumberText.h"

namespace brelvanix::test
{
namespace
{
juce::String number (float value) { return juce::String (NumberText::shortest (value)); }

// The three classes are siblings, so the order of the casts does not matter; a
// juce::AudioParameterInt, for one, ends as "other".
juce::String kindOf (juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return "switch";
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr)
        return "float";
    return "other";
}
} // namespace

juce::String describeParameterLayout (juce::AudioProcessor& processor)
{
    juce::String out;
    const auto& parameters = processor.getParameters();
    out << "parameters " << parameters.size() << "\n";
    for (auto* parameter : parameters)
    {
        out << "\n[" << parameter->getParameterIndex() << "]";
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Without a range there are no plain values to convert, so the block ends here and the
        // next parameter follows.
        if (ranged == nullptr)
        {
            out << " not ranged\n";
            continue;
        }

        const auto& range = ranged->getNormalisableRange();
        out << " " << ranged->getParameterID() << "\n"
            << "name " << ranged->getName (1024) << "\n"
            << "kind " << kindOf (*ranged) << "\n"
            << "version " << ranged->getVersionHint() << "\n"
            << "label " << ranged->getLabel() << "\n"
            << "range " << number (range.start) << " " << number (range.end) << " interval "
            << number (range.interval) << " skew " << number (range.skew) << (range.symmetricSkew ? " symmetric" : "")
            << "\n"
            << "steps " << ranged->getNumSteps() << (ranged->isDiscrete() ? " discrete" : "")
            << (ranged->isBoolean() ? " boolean" : "") << (ranged->isAutomatable() ? " automatable" : "")
            << (ranged->isMetaParameter() ? " meta" : "") << " category " << (int) ranged->getCategory() << "\n";

        // Normalised, as the host holds it; the plain value beside it shows a changed range even
        // when this stays equal.
        const auto defaultValue = ranged->getDefaultValue();
        out << "default " << number (defaultValue) << " = " << number (ranged->convertFrom0to1 (defaultValue)) << " \""
            << ranged->getText (defaultValue, 1024) << "\"\n";

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            out << "choices " << choice->choices.joinIntoString (" | ") << "\n";

        for (const float at : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            // getValueForText returns a normalised value, so "reads" compares with "at". The two
            // differ where a value snaps or its text is rounded: with four choices, 0.25 lands on
            // index 0.75, snaps to 1, and that choice's text reads back as about 0.333.
            const auto text = ranged->getText (at, 1024);
            out << "at " << number (at) << " = " << number (ranged->convertFrom0to1 (at)) << " \"" << text
                << "\" reads " << number (ranged->getValueForText (text)) << "\n";
        }
        // Typed texts that are read in a parameter's own way: a bare number (in the unit shown), a
        // number with a unit, a switch word, and no value at all (which leaves the value as it is).
        for (const char* typed : { "1", "2 k", "50 ms", "on", "x" })
            out << "typed \"" << typed << "\" reads " << number (ranged->getValueForText (typed)) << "\n";
    }
    return out;
}
} // namespace brelvanix::test
