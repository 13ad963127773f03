/*
 * Converts between numbers and text with std::from_chars and std::to_chars. Every reader returns
 * nothing unless the whole text was consumed. The strict floating-point readers also check how the
 * text starts and that the result is finite, while the tolerant one trims first and skips both
 * checks. The writers format into a buffer on the stack and copy the result out, so no state is
 * shared between calls.
 */
#include "io/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace NumberText
{
namespace
{
    // Room for the longest fixed text of a double with the most decimals taken: 309 digits before
    // the point, the sign, the point and 40 decimals.
    constexpr int maxDecimals = 40;
    // That adds up to 351 characters. Raising maxDecimals above 89 would outgrow the buffer, and
    // write would then return an empty string for the longest values.
    constexpr size_t bufferSize = 400;

    // Looks no further than the first character after an optional '-'. Text such as "-.x" passes
    // here and is refused by the parse.
    bool startsLikeADecimal (std::string_view text) noexcept
    {
        if (! text.empty() && text.front() == '-')
            text.remove_prefix (1);
        // from_chars also takes "inf", "infinity" and "nan" (any case): refused here.
        return ! text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
    }

    // from_chars stops at the first character it cannot use and still reports success, so "1.5x"
    // is caught only by comparing end with last. Empty text and overflow ("1e999") come back as
    // errors.
    template <typename Number>
    std::optional<Number> readWholeText (std::string_view text, std::chars_format format) noexcept
    {
        Number number {};
        const auto* last = text.data() + text.size();
        const auto [end, error] = std::from_chars (text.data(), last, number, format);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return number;
    }

    template <typename Number>
    std::optional<Number> readStrictly (std::string_view text, Exponent exponent) noexcept
    {
        if (! startsLikeADecimal (text))
            return std::nullopt;
        // With the fixed format, "1e5" is read as 1 and stops at the 'e', so the whole-text check
        // refuses it.
        const auto number = readWholeText<Number> (
            text, exponent == Exponent::allowed ? std::chars_format::general : std::chars_format::fixed);
        if (! number || ! std::isfinite (*number))
            return std::nullopt;
        return number;
    }

    // Needs no check of the first character, since from_chars takes only '-' and digits for
    // integers. "12.0" stops at the point and is refused; "2147483648" overflows a 32-bit int but
    // fits std::int64_t.
    template <typename Integer>
    std::optional<Integer> readInteger (std::string_view text) noexcept
    {
        Integer number {};
        const auto* last = text.data() + text.size();
        const auto [end, error] = std::from_chars (text.data(), last, number, 10);
        if (error != std::errc() || end != last)
            return std::nullopt;
        return number;
    }

    bool isAsciiSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    // With no form arguments to_chars picks the shortest text that reads back exactly; otherwise
    // they are the format and precision. It writes no terminating zero, so the string is built
    // from the two pointers.
    template <typename Number, typename... Form>
    std::string write (Number value, Form... form)
    {
        char text[bufferSize];
        const auto [end, error] = std::to_chars (text, text + sizeof (text), value, form...);
        // The buffer holds every double in every form used here.
        if (error != std::errc())
            return {};
        return std::string (text, end);
    }
} // namespace

std::optional<double> toDouble (std::string_view text, Exponent exponent) noexcept
{
    return readStrictly<double> (text, exponent);
}

std::optional<float> toFloat (std::string_view text, Exponent exponent) noexcept
{
    return readStrictly<float> (text, exponent);
}

std::optional<std::int64_t> toWhole (std::string_view text) noexcept
{
    return readInteger<std::int64_t> (text);
}

std::optional<int> toInt (std::string_view text) noexcept
{
    return readInteger<int> (text);
}

std::optional<double> toDoubleTolerant (std::string_view text) noexcept
{
    while (! text.empty() && isAsciiSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isAsciiSpace (text.back()))
        text.remove_suffix (1);

    // from_chars takes a '-' but no '+'; one sign only.
    if (! text.empty() && text.front() == '+')
    {
        // With the '+' gone, "+-5" would read as -5, hence the look at the next character.
        text.remove_prefix (1);
        if (! text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }

    // Not checked for being finite, so "inf" gives an infinity, yet "1e999" still gives nothing.
    return readWholeText<double> (text, std::chars_format::general);
}

std::string fixed (double value, int decimals)
{
    return write (value, std::chars_format::fixed, std::clamp (decimals, 0, maxDecimals));
}

std::string shortest (double value)
{
    return write (value);
}

std::string shortest (float value)
{
    return write (value);
}

std::string significant (double value, int digits)
{
    return write (value, std::chars_format::general, std::clamp (digits, 1, maxDecimals));
}

std::string whole (std::int64_t value)
{
    // The longest value, "-9223372036854775808", takes 20 characters, so the conversion cannot run
    // out of room.
    char text[24];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return std::string (text, end);
}
} // namespace NumberText
