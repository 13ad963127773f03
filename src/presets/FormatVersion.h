#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstddef>

// Each of the instrument's own file layouts names its version, so that a later build knows what it
// reads. A reader brings what it read up to the layout it knows, one step per version, before it
// looks at any entry: steps[0] takes version 1 to 2, steps[1] takes 2 to 3, and so on, so the
// version a layout is written with is always its number of steps plus one. A step moves or
// rewrites what a later layout keeps in another form, and leaves alone what it does not know: a
// file that a newer build wrote and an older one rewrote says the older version but may hold
// entries of the newer form already. The other way round too: builds from before the versions keep
// a root attribute or a settings entry they do not know as it came, so a file one of them rewrote
// may name a later version than the entries that build wrote into it. A step that changes the form
// of an entry those builds write must tell the forms apart by the entry itself.
//
// A version above the reader's own is read as it is, with nothing migrated: the reader takes the
// entries it understands and skips the others.
namespace FormatVersion
{
// Every file written before the layouts named their version counts as version 1.
inline constexpr int unversioned = 1;

// Beyond every version a build can know: what a version text that is no plain number stands for.
inline constexpr int unknown = 1000000000;

// The version a stored text names: version 1 for an empty text, the number of a plain run of
// decimal digits (1 for 0, saturating at `unknown`), and `unknown` for any other text, which only
// a later build could have meant.
inline int read (const juce::String& text)
{
    if (text.isEmpty())
        return unversioned;
    if (! text.containsOnly ("0123456789"))
        return unknown;

    int result = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto digit = (int) (*p - '0');
        result = result > (unknown - digit) / 10 ? unknown : result * 10 + digit;
    }
    return std::max (result, unversioned);
}

template <typename Form>
using Step = void (*) (Form&);

template <typename Form, std::size_t numSteps>
constexpr int current (const std::array<Step<Form>, numSteps>&) noexcept
{
    return unversioned + (int) numSteps;
}

// Runs the steps from `version` up to the current one; nothing for a current or later version.
template <typename Form, std::size_t numSteps>
void migrate (Form& form, int version, const std::array<Step<Form>, numSteps>& steps)
{
    for (int v = std::max (version, unversioned); v < current (steps); ++v)
        steps[(std::size_t) (v - unversioned)] (form);
}
} // namespace FormatVersion
