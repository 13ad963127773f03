/*
 * Holds the built-in patterns as constant text and turns one into a Pattern when asked for by
 * name. The steps are parsed anew on each call and not at compile time, so a mistyped row still
 * builds and shows up only as a false from makeFactoryPattern.
 */
#pragma once

#include "sequencer/Pattern.h"
#include "sequencer/PatternText.h"

#include <array>
#include <string_view>

// One row of the bank. The defaults match those of Pattern, and the values must stay within the
// ranges Pattern::isValid checks, since makeFactoryPattern does not call it. There is no length
// field: only the step text can tell how many steps a row has.
struct FactoryPattern
{
    // The lookup key, matched exactly including letter case; of two rows with the same name only
    // the first could be reached.
    std::string_view name;
    std::string_view steps; // in the notation of PatternText
    StepRate rate = StepRate::sixteenth;
    // Fraction of a step pair at which its second step starts: 0.62 in sixteenths puts it at 2 *
    // 0.62 * 0.25 = 0.31 beats instead of 0.25.
    float swing = 0.5f;
    float gateLength = 0.5f;
    int32_t rootNote = Pattern::defaultRootNote;
};

// The patterns that come with the instrument: one bar of sixteenths unless said otherwise, each a
// line a player would recognise as acid, from plain octave pumps to long sliding leads.
inline constexpr std::array<FactoryPattern, 18> factoryPatterns { {
    { "Octave Pump", "C- C Ca C- C- C Cs C- C- C Ca C- C- Cs C Ca", StepRate::sixteenth, 0.5f, 0.45f, 48 },
    { "First Squelch", "C Ca . C D#s F C . Ca C G-s C . D#a Cs .", StepRate::sixteenth, 0.5f, 0.5f, 48 },
    { "Minor Walk", "C . D# F Ga . F D#s C . G- A#- Ca . D#s F", StepRate::sixteenth, 0.5f, 0.5f, 45 },
    { "Phrygian Knock", "C C#a C . C C# Ca G- C . C#s C Ca . G-s C#", StepRate::sixteenth, 0.5f, 0.4f, 43 },
    { "Slide City", "Cs D#s Ga F#s F D#a Cs G-s A#-s C Ca . D#s F Gs C'a", StepRate::sixteenth, 0.5f, 0.6f, 48 },
    { "Tied Rubber", "C _ _ D#a . C _ G- C _ Ca . F _ D#s C", StepRate::sixteenth, 0.5f, 0.55f, 41 },
    { "Swing Bounce", "C Ca . C G- C Ca D# C . Ca F D#s C G- Ca", StepRate::sixteenth, 0.62f, 0.45f, 48 },
    { "Dorian Drift", "C D F Aa . G F Ds C . A- C Da F Gs A", StepRate::sixteenth, 0.5f, 0.5f, 46 },
    { "Acid Rain", "C+ C Ca+ C C+s G C D#+ C C+a F C D#s C+ Ca C", StepRate::sixteenth, 0.5f, 0.35f, 43 },
    { "Night Drive", "C . . Ca . G- . C D#s F . Ca . G-s A#- C", StepRate::sixteenth, 0.5f, 0.7f, 40 },
    { "Pentatonic Run", "C D# F G A#a C' A# G Fs D# C G- A#-a C D#s F", StepRate::sixteenth, 0.5f, 0.5f, 48 },
    { "Harmonic Twist", "C D D#a G G#s B- C . D#a D C B-s G#- G- . Ca", StepRate::sixteenth, 0.5f, 0.5f, 45 },
    { "Rubber Eighths", "C Ca G-s C D#a F G-s C", StepRate::eighth, 0.5f, 0.6f, 43 },
    { "Triplet Gallop", "C C Ca C G- G- C C Ca D#s F D#", StepRate::sixteenthTriplet, 0.5f, 0.5f, 48 },
    { "Thirty-Two Chatter", "C Ca C . C C Ca . C C D#a . C C G-s Ca C Ca C . C C Ca . C C F#a . C Cs G- .", StepRate::thirtySecond, 0.5f, 0.5f, 48 },
    { "Seven Step Loop", "C Ca D#s F . Ga D#", StepRate::sixteenth, 0.5f, 0.5f, 48 },
    { "Warehouse Stab", "Ca . . C . . Ca . . C . Ca . . G-s Ca", StepRate::sixteenth, 0.56f, 0.3f, 36 },
    { "Long Line", "C _ D#s F _ Ga _s A# G _ F D#s C _ G- A#- C _ D#a F _s G _ Fs D# C _ G- . C Ca D#s", StepRate::sixteenth, 0.5f, 0.6f, 46 },
} };

// The factory pattern as a ready pattern; false when the name is not in the bank.
inline bool makeFactoryPattern (std::string_view name, Pattern& out) noexcept
{
    for (const auto& f : factoryPatterns)
    {
        if (f.name != name)
            continue;
        // Built in a local so that `out` stays untouched on failure, whether the name is unknown
        // or its steps do not parse.
        Pattern p;
        p.rate = f.rate;
        p.swing = f.swing;
        p.gateLength = f.gateLength;
        p.rootNote = f.rootNote;
        if (! PatternText::parse (f.steps, p))
            return false;
        out = p;
        return true;
    }
    return false;
}
