#pragma once

#include "sequencer/Pattern.h"

#include <cctype>
#include <string>
#include <string_view>

// A line of steps written the way one hums it: note names relative to the root C (C, C#, D ... B,
// and C' for the octave above), "+" or "-" for the octave switch, then "a" for accent and "s" for
// slide; "." is a rest and "_" a tie ("_s" a tie that slides on). "C Ca . D#+s _ G-" is five steps.
namespace PatternText
{
    inline bool parseStep (std::string_view token, PatternStep& step) noexcept
    {
        step = PatternStep {};
        if (token == ".")
        {
            step.gate = StepGate::rest;
            return true;
        }
        if (token == "_" || token == "_s")
        {
            step.gate = StepGate::tie;
            step.slide = token.size() == 2; // the held note slides into the next one
            return true;
        }
        if (token.empty())
            return false;

        static constexpr int natural[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
        size_t i = 0;
        const char letter = static_cast<char> (std::toupper (static_cast<unsigned char> (token[i])));
        if (letter < 'A' || letter > 'G')
            return false;
        int semitone = natural[letter - 'A'];
        ++i;
        if (i < token.size() && token[i] == '#')
        {
            if (letter == 'E' || letter == 'B')
                return false; // written as F and C'
            ++semitone;
            ++i;
        }
        if (i < token.size() && token[i] == '\'')
        {
            if (semitone != 0)
                return false; // only the root has a written octave above it within a step
            semitone = 12;
            ++i;
        }
        if (semitone > PatternStep::maxSemitone)
            return false;
        step.gate = StepGate::note;
        step.semitone = semitone;

        for (; i < token.size(); ++i)
        {
            switch (token[i])
            {
                case '+': step.octave = 1; break;
                case '-': step.octave = -1; break;
                case 'a': step.accent = true; break;
                case 's': step.slide = true; break;
                default: return false;
            }
        }
        return true;
    }

    // Fills the pattern's steps and length from the text; false (pattern unchanged) for any token
    // it does not know or more than 32 steps.
    inline bool parse (std::string_view text, Pattern& pattern) noexcept
    {
        Pattern result = pattern;
        int32_t count = 0;
        size_t pos = 0;
        while (pos < text.size())
        {
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            if (pos >= text.size())
                break;
            const size_t end = std::min (text.find (' ', pos), text.size());
            if (count >= Pattern::maxSteps || ! parseStep (text.substr (pos, end - pos), result.steps[static_cast<size_t> (count)]))
                return false;
            ++count;
            pos = end;
        }
        if (count == 0)
            return false;
        for (int32_t i = count; i < Pattern::maxSteps; ++i)
            result.steps[static_cast<size_t> (i)] = PatternStep { 0, 0, StepGate::rest, false, false };
        result.length = count;
        pattern = result;
        return true;
    }

    inline std::string format (const Pattern& pattern)
    {
        static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C'" };
        std::string out;
        for (int32_t i = 0; i < pattern.length; ++i)
        {
            const PatternStep& s = pattern.steps[static_cast<size_t> (i)];
            if (i > 0)
                out += ' ';
            if (s.gate == StepGate::rest)
            {
                out += '.';
                continue;
            }
            if (s.gate == StepGate::tie)
            {
                out += s.slide ? "_s" : "_";
                continue;
            }
            out += names[std::clamp (s.semitone, 0, 12)];
            if (s.octave > 0)
                out += '+';
            if (s.octave < 0)
                out += '-';
            if (s.accent)
                out += 'a';
            if (s.slide)
                out += 's';
        }
        return out;
    }
} // namespace PatternText
