/*
 * Converts plain parameter values to the text shown for them, and typed text back to plain values.
 * The showing functions round first and then add sign and unit. Most of the reading functions only
 * supply a list of units with factors to parseWithUnits, which does the scanning; whole numbers,
 * notes, choices and switches have readers of their own. A reader returns an empty optional for
 * text it refuses and leaves clamping to a parameter's range to its caller. No state is kept
 * between calls.
 */
#include "params/ValueText.h"

#include "io/NumberText.h"

#include <cmath>

namespace ValueText
{
namespace
{
    // Nearest integer, ties to even (the default floating-point rounding mode).
    long long roundedEven (double value) { return (long long) std::nearbyint (value); }

    juce::String fixed (double value, int decimals)
    {
        juce::String s (NumberText::fixed (value, decimals));
        // A value that rounds to zero from below would otherwise show as "-0.0".
        if (s.startsWithChar ('-') && s.substring (1).removeCharacters ("0.").isEmpty())
            s = s.substring (1);
        return s;
    }

    juce::String integer (long long value) { return juce::String (value); }
} // namespace

juce::String noteName (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Integer division truncates towards zero, so negative notes are moved down by 11 first to get
    // the floor. Note 60 gives 5 - 2 = 3, "C3"; note -1 gives -12 / 12 - 2 = -3, "B-3".
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 2;
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (octave);
}

juce::String bpm (double value)
{
    // Rounding to tenths comes before the choice of format, so a tempo that rounds to a whole
    // number shows no decimal: 119.96 becomes 1200 tenths and reads "120 BPM".
    const auto tenths = roundedEven (value * 10.0);
    return (tenths % 10 == 0 ? integer (tenths / 10) : fixed ((double) tenths / 10.0, 1)) + " BPM";
}

juce::String semitonesSigned (float value)
{
    const auto r = roundedEven (value);
    // The sign is chosen from the rounded number, so 0.4 shows "0 st" and not "+0 st".
    return (r >= 1 ? "+" : "") + integer (r) + " st";
}

juce::String semitones (float value) { return integer (roundedEven (value)) + " st"; }

juce::String cents (float value)
{
    // The threshold is half of the last shown decimal: 0.04 shows as "0.0 ct" without a plus. The
    // minus of a negative value comes from fixed.
    return (value > 0.05f ? "+" : "") + fixed (value, 1) + " ct";
}

juce::String percent (float value) { return integer (roundedEven (value * 100.0f)) + "%"; }

juce::String percentSigned (float value)
{
    const auto r = roundedEven (value * 100.0f);
    return (r > 0 ? "+" : "") + integer (r) + "%";
}

juce::String frequency (float value)
{
    if (value >= 1000.0f)
    {
        auto s = fixed (value / 1000.0f, 2);
        // The two decimals guarantee a point, which stops this loop before it can eat zeros of the
        // whole part: "10.00" becomes "10.", and the next step makes it "10".
        while (s.endsWithChar ('0'))
            s = s.dropLastCharacters (1);
        if (s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);
        return s + " kHz";
    }
    return integer (roundedEven (value)) + " Hz";
}

juce::String seconds (float value)
{
    if (value >= 1.0f)
        return fixed (value, 2) + " s";
    return integer (roundedEven (value * 1000.0f)) + " ms";
}

juce::String milliseconds (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 2) + " s";
    return integer (roundedEven (value)) + " ms";
}

juce::String decibels (float value)
{
    return (value > 0.05f ? "+" : "") + fixed (value, 1) + " dB";
}

juce::String lfoRate (float value)
{
    // Slow rates get a second decimal, as one would hide much of the difference between them: 0.05
    // shows "0.05 Hz", 2 shows "2.0 Hz".
    return fixed (value, value < 1.0f ? 2 : 1) + " Hz";
}
} // namespace ValueText

namespace ValueText
{
namespace
{
    struct Unit
    {
        const char* suffix; // lower case, without spaces; "" is the bare number
        double factor;      // to the parameter's own unit
    };

    // A signed decimal number (point or comma) followed by one of the units, spaces allowed
    // around both. Anything else, "inf" and "nan" included, is not a value.
    std::optional<float> parseWithUnits (const juce::String& text, std::initializer_list<Unit> units)
    {
        const auto s = text.trim().toLowerCase();
        int i = 0;
        const int n = s.length();
        double sign = 1.0;

        // 0x2212 is the Unicode minus sign, which pasted text may hold instead of a hyphen. Spaces
        // after the sign are skipped, so "- 5" reads as -5.
        if (i < n && (s[i] == '+' || s[i] == '-' || s[i] == (juce::juce_wchar) 0x2212))
        {
            sign = s[i] == '+' ? 1.0 : -1.0;
            ++i;
            while (i < n && juce::CharacterFunctions::isWhitespace (s[i]))
                ++i;
        }

        juce::String digits;
        bool seenPoint = false, seenDigit = false, commaPoint = false;
        int decimals = 0;

        // Stops at the first character that cannot continue the number, a second point included.
        // "1.2.3" leaves ".3" for the suffix, which matches no unit and is refused.
        for (; i < n; ++i)
        {
            const auto c = s[i];
            if (c >= '0' && c <= '9')
            {
                digits += c;
                seenDigit = true;
                decimals += seenPoint ? 1 : 0;
            }
            else if ((c == '.' || c == ',') && ! seenPoint)
            {
                digits += '.';
                seenPoint = true;
                commaPoint = c == ',';
            }
            else
            {
                break;
            }
        }

        // "1,5" is one and a half; "1,000" might be a thousand or one: refused rather than guessed.
        if (! seenDigit || (commaPoint && decimals == 3))
            return std::nullopt;

        const auto suffix = s.substring (i).removeCharacters (" \t");

        for (const auto& unit : units)
        {
            // The whole suffix must match, so "k" cannot catch "khz" and the order of the units
            // does not matter.
            if (suffix == unit.suffix)
            {
                const auto magnitude = NumberText::toDouble (digits.toStdString(), NumberText::Exponent::refused);
                if (! magnitude)
                    return std::nullopt;
                const auto value = sign * *magnitude * unit.factor;
                if (! std::isfinite (value))
                    return std::nullopt;
                return (float) value;
            }
        }

        return std::nullopt;
    }

    // Reduces a choice's name and the typed text to one comparable form. Dropping a leading plus
    // lets "1" find "+1", while the minus is kept, so "-1" stays distinct.
    juce::String choiceKey (const juce::String& text)
    {
        auto key = text.toLowerCase().removeCharacters (" \t").replaceCharacter ((juce::juce_wchar) 0x2212, '-');
        if (key.startsWithChar ('+'))
            key = key.substring (1);
        return key;
    }
} // namespace

std::optional<float> parseSemitones (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "st", 1.0 }, { "semi", 1.0 }, { "semitone", 1.0 }, { "semitones", 1.0 } });
}

std::optional<float> parseCents (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "ct", 1.0 }, { "c", 1.0 }, { "cent", 1.0 }, { "cents", 1.0 } });
}

std::optional<float> parsePercent (const juce::String& text)
{
    // A bare number counts as percent, as the display does: "65" gives 0.65, and so does "65%".
    return parseWithUnits (text, { { "", 0.01 }, { "%", 0.01 } });
}

std::optional<float> parseFrequency (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } });
}

std::optional<float> parseSeconds (const juce::String& text)
{
    // The parameter's unit is the second, yet a bare number is taken as milliseconds: "250" gives
    // 0.25, while "2 s" gives 2.
    return parseWithUnits (text, { { "", 0.001 }, { "ms", 0.001 }, { "s", 1.0 }, { "sec", 1.0 } });
}

std::optional<float> parseMilliseconds (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 }, { "sec", 1000.0 } });
}

std::optional<float> parseDecibels (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "db", 1.0 } });
}

std::optional<float> parseLfoRate (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "hz", 1.0 } });
}

std::optional<float> parseBpm (const juce::String& text)
{
    return parseWithUnits (text, { { "", 1.0 }, { "bpm", 1.0 } });
}

std::optional<long long> parseWhole (const juce::String& text, std::initializer_list<const char*> units)
{
    const auto s = text.trim().toLowerCase();
    int i = 0;
    while (i < s.length() && s[i] >= '0' && s[i] <= '9')
        ++i;
    // At least one digit is required, so signs are refused. Twelve digits at most keep the number
    // well inside a long long.
    if (i == 0 || i > 12)
        return std::nullopt;

    const auto suffix = s.substring (i).removeCharacters (" \t");
    // A bare number passes whatever units the caller names. A fraction does not: "12.5" leaves
    // ".5" as its suffix.
    const auto named = suffix.isEmpty()
                       || std::any_of (units.begin(), units.end(), [&suffix] (const char* unit) { return suffix == unit; });
    if (! named)
        return std::nullopt;
    return NumberText::toWhole (s.substring (0, i).toStdString());
}

std::optional<int> parseNote (const juce::String& text)
{
    // Text read as a number is settled here: "60" is note 60, and "200" is refused without being
    // tried as a note name.
    if (const auto number = parseWhole (text))
        return *number <= 127 ? std::optional<int> ((int) *number) : std::nullopt;

    const auto s = text.trim().toLowerCase().removeCharacters (" \t").replaceCharacter ((juce::juce_wchar) 0x2212, '-');
    static constexpr int natural[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    if (s.isEmpty() || s[0] < 'a' || s[0] > 'g')
        return std::nullopt;

    int pitchClass = natural[s[0] - 'a'];
    int i = 1;
    // A "b" in second place is a flat, so "bb3" is B flat and "b3" plain B. The pitch class may
    // become -1 or 12 and is not wrapped: "cb3" then lands on 59, the B below C3.
    if (i < s.length() && (s[i] == '#' || s[i] == 'b'))
        pitchClass += s[i++] == '#' ? 1 : -1;

    const auto octaveText = s.substring (i);
    const bool negative = octaveText.startsWithChar ('-');
    const auto digits = negative ? octaveText.substring (1) : octaveText;
    // One octave digit is enough, since notes 0 to 127 run from C-2 to G8.
    if (digits.length() != 1 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    const int octave = (negative ? -1 : 1) * NumberText::toInt (digits.toStdString()).value_or (0);
    // Undoes the octave offset of noteName: "C3" gives (3 + 2) × 12 + 0 = 60. "G#8" gives 128 and
    // is refused.
    const int note = (octave + 2) * 12 + pitchClass;
    return note >= 0 && note <= 127 ? std::optional<int> (note) : std::nullopt;
}

std::optional<int> parseChoice (const juce::StringArray& choices, const juce::String& text)
{
    const auto key = choiceKey (text);

    // Blank text and a lone "+" both reduce to an empty key.
    if (key.isEmpty())
        return std::nullopt;

    // Full names are tried over the whole list before any shortened one, so a complete match wins
    // wherever it stands.
    for (int i = 0; i < choices.size(); ++i)
        if (choiceKey (choices[i]) == key)
            return i;

    // "-1" for "-1 oct": the unit of a choice may be left out.
    for (int i = 0; i < choices.size(); ++i)
    {
        const auto name = choiceKey (choices[i]);
        if (name.endsWith ("oct") && name.dropLastCharacters (3) == key)
            return i;
    }

    return std::nullopt;
}

// Only these whole words count. The empty result keeps unknown text apart from a clear "off".
std::optional<bool> parseSwitch (const juce::String& text)
{
    const auto s = text.trim().toLowerCase();

    for (const char* on : { "on", "true", "yes", "1" })
        if (s == on)
            return true;

    for (const char* off : { "off", "false", "no", "0" })
        if (s == off)
            return false;

    return std::nullopt;
}
} // namespace ValueText
