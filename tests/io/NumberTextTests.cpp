/*
 * Pins down how NumberText turns text into numbers and back, whatever locale the process runs in.
 * Tables of literal cases fix the accepted forms and the range limits; a reader answers with an
 * optional that is empty when it refuses the text. Seeded random values then compare the writers
 * with snprintf under a forced "C" locale, or send the shortest text back through the readers and
 * compare bits.
 */
#include "io/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>
#include <string>

// This suite runs in "C" and again as a comma-decimal host starts it (de_DE.UTF-8): every case
// below must hold in both.

namespace
{
// Stands for "refused" in the tables; nullopt converts to an optional of double, float or integer
// alike.
constexpr auto noNumber = std::nullopt;

// The C library's text in the "C" locale, for this thread only, whatever the process's locale:
// what the value texts and files held before they were written without the C library. (On
// Windows the suite never runs under a host's locale, and a program starts in "C".)
class CLocaleOnThisThread
{
#ifndef _WIN32
public:
    // uselocale returns the locale it replaces, which the destructor needs. The members are
    // initialised in the order they are declared, so c must stay before previous.
    CLocaleOnThisThread() : c (newlocale (LC_ALL_MASK, "C", nullptr)), previous (uselocale (c)) {}
    ~CLocaleOnThisThread()
    {
        // The thread must leave the locale before it is freed, since freeing one still in use is
        // undefined.
        uselocale (previous);
        freelocale (c);
    }

private:
    locale_t c;
    locale_t previous;
#endif
};

std::string printed (const char* format, int precision, double value)
{
    [[maybe_unused]] const CLocaleOnThisThread inC; // empty on Windows
    // The longest text asked for is -1e300 with six decimals: a sign, 301 digits, a point and six
    // more, 309 characters, so nothing is cut off.
    char text[512] {};
    // The format has to take an int precision and then a double, as "%.*f" and "%.*g" do.
    std::snprintf (text, sizeof (text), format, precision, value);
    return text;
}

// Comparing with == would call -0.0 and 0.0 equal; the bytes tell them apart.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
} // namespace

TEST (NumberText, ReadsTheStrictFormAndNothingElse)
{
    // Both form and range decide. "4.9e-324", the smallest subnormal double, is read, while
    // "1e309" lies above the largest double and gives nothing rather than infinity. "007" is plain
    // decimal 7, as leading zeros are allowed.
    const struct { const char* text; std::optional<double> number; } cases[] = {
        { "0", 0.0 },           { "-0", -0.0 },          { "640", 640.0 },        { "-4", -4.0 },
        { "1.5", 1.5 },         { ".5", 0.5 },           { "5.", 5.0 },           { "007", 7.0 },
        { "1e-05", 1e-05 },     { "2E3", 2000.0 },       { "1e+2", 100.0 },       { "-2.5e-3", -0.0025 },
        { "0.550000011920929", 0.550000011920929 },      { "1.7976931348623157e308", 1.7976931348623157e308 },
        { "4.9e-324", 4.9e-324 },
        // the comma locale's form, and everything around or beside a number
        { "1,5", noNumber },    { "1.000,5", noNumber }, { "1 000", noNumber },   { "+1.5", noNumber },
        { " 2", noNumber },     { "2 ", noNumber },      { "\t2", noNumber },     { "2\n", noNumber },
        { "", noNumber },       { "-", noNumber },       { ".", noNumber },       { "-.", noNumber },
        { "e5", noNumber },     { "1e", noNumber },      { "1e+", noNumber },     { "1.2.3", noNumber },
        { "--1", noNumber },    { "+-1", noNumber },     { "0x10", noNumber },    { "100abc", noNumber },
        { "inf", noNumber },    { "-inf", noNumber },    { "infinity", noNumber }, { "INF", noNumber },
        { "nan", noNumber },    { "-nan", noNumber },    { "NaN", noNumber },     { "nan(1)", noNumber },
        { "1e99999999999", noNumber },                   { "1e309", noNumber },   { "-1e309", noNumber },
        { "\xd9\xa1", noNumber }, // an Arabic-Indic digit one
    };

    for (const auto& c : cases)
    {
        const auto number = NumberText::toDouble (c.text);
        // Two optionals are equal when both are empty or both hold equal values, so this one line
        // covers accepted and refused text.
        EXPECT_EQ (number, c.number) << c.text;
        if (number && c.number)
        {
            EXPECT_TRUE (sameBits (*number, *c.number)) << c.text; // -0 stays -0
        }
    }
}

TEST (NumberText, ReadsWithoutAnExponentWhenAskedTo)
{
    // An exponent makes the whole text invalid: "1e2" must not come back as 1 with the rest
    // ignored.
    const struct { const char* text; std::optional<double> number; } cases[] = {
        { "120", 120.0 }, { "120.5", 120.5 },  { "-3.25", -3.25 }, { ".5", 0.5 },
        { "1e2", noNumber }, { "1E2", noNumber }, { "12e", noNumber }, { "inf", noNumber }, { "1,5", noNumber },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::toDouble (c.text, NumberText::Exponent::refused), c.number) << c.text;
}

TEST (NumberText, ReadsFloatsRoundedOnceAndWithinTheirRange)
{
    // Going through a double and then narrowing could round twice and land on a neighbouring
    // float. "3.4028235e38" is the largest float; "1e39" would fit a double but is out of range
    // here.
    const struct { const char* text; std::optional<float> number; } cases[] = {
        { "0.1", 0.1f },   { "0.6", 0.6f },  { "-2.5", -2.5f }, { "3.4028235e38", 3.4028235e38f },
        { "20000", 20000.0f },
        { "1e39", noNumber }, { "-1e39", noNumber }, { "1,5", noNumber }, { "nan", noNumber }, { "+1", noNumber },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::toFloat (c.text), c.number) << c.text;
}

TEST (NumberText, ReadsWholeNumbersStrictly)
{
    // The two columns part at the edge of int: 2147483648 is one above its maximum, so toWhole
    // gives it and toInt refuses. One above the 64-bit maximum, both refuse. "1.0" and "1e2" are
    // whole in value but not in form.
    const struct { const char* text; std::optional<std::int64_t> whole; std::optional<int> integer; } cases[] = {
        { "0", 0, 0 },
        { "-12", -12, -12 },
        { "007", 7, 7 },
        { "2147483647", 2147483647, 2147483647 },
        { "2147483648", 2147483648LL, noNumber },
        { "-2147483649", -2147483649LL, noNumber },
        { "9223372036854775807", std::numeric_limits<std::int64_t>::max(), noNumber },
        { "9223372036854775808", noNumber, noNumber },
        { "+1", noNumber, noNumber },
        { " 1", noNumber, noNumber },
        { "1 ", noNumber, noNumber },
        { "1.0", noNumber, noNumber },
        { "1e2", noNumber, noNumber },
        { "1.000", noNumber, noNumber },
        { "0x1F", noNumber, noNumber },
        { "", noNumber, noNumber },
        { "-", noNumber, noNumber },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (NumberText::toWhole (c.text), c.whole) << c.text;
        EXPECT_EQ (NumberText::toInt (c.text), c.integer) << c.text;
    }
}

TEST (NumberText, ReadsTolerantlyWhatHandEditsAndOtherWritersBring)
{
    // Beyond the strict form this reader takes one leading plus, whitespace around the number, and
    // infinity by name. An overflowing "1e99999999999" still gives nothing, so infinity comes only
    // from text that says so.
    const struct { const char* text; std::optional<double> number; } cases[] = {
        { "0.550000011920929", 0.550000011920929 },      { "640", 640.0 },      { "-4", -4.0 },
        { "+1.5", 1.5 },        { " 2 ", 2.0 },          { "\t2\r\n", 2.0 },    { ".5", 0.5 },
        { "5.", 5.0 },          { "1e-05", 1e-05 },      { "2E3", 2000.0 },
        { "inf", HUGE_VAL },    { "-inf", -HUGE_VAL },   { "+inf", HUGE_VAL },  { "Infinity", HUGE_VAL },
        { "", noNumber },       { "  ", noNumber },      { "abc", noNumber },   { "100abc", noNumber },
        { "0x10", noNumber },   { "1e99999999999", noNumber },                  { "+-1", noNumber },
        { "++1", noNumber },    { "+", noNumber },       { "1 2", noNumber },   { "1,5", noNumber },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::toDoubleTolerant (c.text), c.number) << c.text;

    // NaN never equals itself, so it cannot stand in the table above and is checked with isnan.
    for (const char* nan : { "nan", "NaN", "-nan", " nan " })
    {
        const auto number = NumberText::toDoubleTolerant (nan);
        ASSERT_TRUE (number.has_value()) << nan;
        EXPECT_TRUE (std::isnan (*number)) << nan;
    }
}

TEST (NumberText, WritesFixedDecimalsWithAPoint)
{
    // Rounding works on the exact binary value, and an exact tie goes to the even digit: 0.125
    // becomes "0.12" and 0.375 "0.38", 2.5 becomes "2" and 3.5 "4". A negative value that rounds
    // to zero keeps its sign, as in "-0.0".
    const struct { double value; int decimals; const char* text; } cases[] = {
        { 1.5, 2, "1.50" },     { 1.5, 1, "1.5" },     { 20.0, 2, "20.00" },  { 0.0, 1, "0.0" },
        { -0.001, 1, "-0.0" },  { 0.125, 2, "0.12" },  { 0.375, 2, "0.38" },  { 2.5, 0, "2" },
        { 3.5, 0, "4" },        { 1234567.891, 2, "1234567.89" },              { -7.25, 3, "-7.250" },
        { 120.0, 2, "120.00" }, { 1e21, 0, "1000000000000000000000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::fixed (c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// The value texts a host shows were written with the C library's "%.*f" in the "C" locale: the
// same text for any value and any number of decimals, so that nothing a host shows changes.
TEST (NumberText, WritesFixedAsTheCLibraryDoesInTheCLocale)
{
    // The fixed seed gives the same values on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random (26);
    std::uniform_real_distribution<double> magnitude (-6.0, 8.0);

    for (int i = 0; i < 20000; ++i)
    {
        // The exponent is drawn evenly, not the value, so sizes near 1e-6 come up as often as
        // those near 1e8.
        const double value = (i % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, magnitude (random));
        const int decimals = i % 7;
        ASSERT_EQ (NumberText::fixed (value, decimals), printed ("%.*f", decimals, value)) << value;
    }

    // 0.005 or 9.995 has no exact double, so its rounding depends on whether the stored value lies
    // just above or below the tie. 1e300 checks very long text, and 5e-324 a value that vanishes
    // at six decimals.
    for (const double edge : { 0.0, -0.0, 0.05, 0.005, 0.0005, 9.995, 99.995, 1e300, -1e300, 5e-324 })
        for (int decimals = 0; decimals <= 6; ++decimals)
            EXPECT_EQ (NumberText::fixed (edge, decimals), printed ("%.*f", decimals, edge)) << edge;
}

TEST (NumberText, WritesSignificantDigitsAsTheCLibraryDoesInTheCLocale)
{
    std::mt19937_64 random (6);
    // %g uses exponent form below 1e-4 and once the exponent reaches the digit count; this range
    // crosses both switches.
    std::uniform_real_distribution<double> magnitude (-8.0, 12.0);

    for (int i = 0; i < 20000; ++i)
    {
        const double value = (i % 3 == 0 ? -1.0 : 1.0) * std::pow (10.0, magnitude (random));
        const int digits = 1 + i % 9;
        ASSERT_EQ (NumberText::significant (value, digits), printed ("%.*g", digits, value)) << value;
    }

    EXPECT_EQ (NumberText::significant (0.6f, 6), "0.6");
    EXPECT_EQ (NumberText::significant (20000.0, 6), "20000");
    // Seven digits before the point do not fit into six significant ones, so the text is rounded
    // and takes exponent form.
    EXPECT_EQ (NumberText::significant (1234567.0, 6), "1.23457e+06");
}

TEST (NumberText, TheShortestTextReadsBackAsTheSameNumber)
{
    const struct { double value; const char* text; } cases[] = {
        { 0.1, "0.1" }, { 120.0, "120" }, { -2.5, "-2.5" }, { 1e30, "1e+30" }, { 0.0, "0" }, { -0.0, "-0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NumberText::shortest (c.value), c.text);

    EXPECT_EQ (NumberText::shortest (0.6f), "0.6");
    // Shortest depends on the type: "0.6" singles out one float, but the same value widened to
    // double lies nearer to other doubles and needs 16 digits.
    EXPECT_EQ (NumberText::shortest ((double) 0.6f), "0.6000000238418579");

    std::mt19937_64 random (1);
    for (int i = 0; i < 20000; ++i)
    {
        // Random bit patterns reach the whole range of exponents, subnormals included, which a
        // uniform distribution would hardly touch.
        const auto bits = random();
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof (value));
        // Infinity and NaN are left out because the strict reader refuses their text.
        if (! std::isfinite (value))
            continue;
        const auto back = NumberText::toDouble (NumberText::shortest (value));
        ASSERT_TRUE (back.has_value()) << NumberText::shortest (value);
        ASSERT_TRUE (sameBits (*back, value)) << NumberText::shortest (value);

        // The upper half of the same draw serves as a float. It needs its own finite check: a
        // float has fewer exponent bits, and they can all be set where the double's are not.
        const auto narrow = static_cast<std::uint32_t> (bits >> 32);
        float single = 0.0f;
        std::memcpy (&single, &narrow, sizeof (single));
        if (! std::isfinite (single))
            continue;
        const auto backSingle = NumberText::toFloat (NumberText::shortest (single));
        ASSERT_TRUE (backSingle.has_value()) << NumberText::shortest (single);
        ASSERT_TRUE (sameBits (*backSingle, single)) << NumberText::shortest (single);
    }
}

TEST (NumberText, WritesWholeNumbers)
{
    EXPECT_EQ (NumberText::whole (0), "0");
    EXPECT_EQ (NumberText::whole (-12), "-12");
    EXPECT_EQ (NumberText::whole (1234567), "1234567"); // no thousands separator in any locale
    // The minimum has no positive counterpart in 64 bits, so a writer that negated first would
    // overflow.
    EXPECT_EQ (NumberText::whole (std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// In the host-locale run the C library itself reads and writes the comma form; the module does
// not follow it, either way.
TEST (NumberText, IgnoresTheLocaleThatTheCLibraryFollows)
{
    char cText[32] {};
    std::snprintf (cText, sizeof (cText), "%.2f", 1.5);
    // The expectation follows the locale actually in force, so the same test holds in both runs.
    const bool commaLocale = std::strcmp (std::localeconv()->decimal_point, ",") == 0;
    EXPECT_STREQ (cText, commaLocale ? "1,50" : "1.50");

    EXPECT_EQ (NumberText::fixed (1.5, 2), "1.50");
    EXPECT_EQ (NumberText::significant (1.5, 3), "1.5");
    EXPECT_EQ (NumberText::shortest (1.5), "1.5");
    EXPECT_EQ (NumberText::toDouble ("1.5"), 1.5);
    EXPECT_EQ (NumberText::toDouble ("1,5"), noNumber);
    EXPECT_EQ (NumberText::toDoubleTolerant (" 1.5 "), 1.5);
}
