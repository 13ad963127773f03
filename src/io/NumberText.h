#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the instrument's files, states, settings and shown texts carry them: a '.' for the
// decimal point, whatever locale the host process has put in force. Qt and GTK hosts take the
// user's locale at start-up, and with it the C library's strtod, printf and the streams read and
// write "1,5" in much of Europe; a state written or read that way is another state. These
// functions never look at the locale (they stand on std::from_chars and std::to_chars).
namespace NumberText
{
// Reading, strictly: the whole text is the number and nothing else.
// - an optional '-'; never a '+' (no writer of ours puts one there);
// - decimal digits with at most one '.', and at least one digit (".5" and "5." are numbers);
// - with Exponent::allowed, an optional 'e' or 'E' and a whole exponent with an optional sign;
// - no whitespace around it, no thousands separators, no hexadecimal, no "inf" or "nan";
// - a number beyond the range of the type is no number (nothing, rather than an infinity).
// Every result is therefore finite.
enum class Exponent
{
    allowed,
    refused
};

std::optional<double> toDouble (std::string_view text, Exponent exponent = Exponent::allowed) noexcept;
std::optional<float> toFloat (std::string_view text, Exponent exponent = Exponent::allowed) noexcept;

// An optional '-' and decimal digits (leading zeros allowed), in the range of the type.
std::optional<std::int64_t> toWhole (std::string_view text) noexcept;
std::optional<int> toInt (std::string_view text) noexcept;

// What a hand edit or another program's writer may also put where a number belongs: the strict
// form, or with ASCII whitespace around it, a leading '+', or "inf", "infinity" and "nan" in any
// case (with an optional sign). The caller decides what infinities and NaN mean.
std::optional<double> toDoubleTolerant (std::string_view text) noexcept;

// Writing.
// Fixed notation with exactly this many decimals (0 to 40), rounded to nearest from the exact
// binary value, as printf's "%.*f" writes it in the "C" locale: fixed (1.5, 2) is "1.50",
// fixed (-0.001, 1) is "-0.0".
std::string fixed (double value, int decimals);
// The shortest text that reads back (toDouble, toFloat) as exactly the same number: "0.1", "120",
// "1e+30". A float is written as a float: shortest (0.6f) is "0.6", not its double's digits.
std::string shortest (double value);
std::string shortest (float value);
// This many significant digits (1 to 40), as printf's "%.*g" writes it in the "C" locale.
std::string significant (double value, int digits);
// A whole number: "-12".
std::string whole (std::int64_t value);
} // namespace NumberText
