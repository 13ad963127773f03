#include "io/WindowsFileNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct NameCase
{
    const char* name; // UTF-8
    bool refused;
};

// Named by its text, in printable ASCII: GoogleTest would print the pointer, and the test's name
// would change from run to run.
void PrintTo (const NameCase& c, std::ostream* os)
{
    static constexpr char hex[] = "0123456789abcdef";
    *os << '"';
    for (const auto* p = reinterpret_cast<const unsigned char*> (c.name); *p != 0; ++p)
    {
        if (*p >= 0x20 && *p < 0x7f && *p != '\\')
            *os << (char) *p;
        else
            *os << "\\x" << hex[*p >> 4] << hex[*p & 15];
    }
    *os << '"' << (c.refused ? " refused" : " taken");
}

class WindowsFileNameTest : public ::testing::TestWithParam<NameCase>
{
};
} // namespace

TEST_P (WindowsFileNameTest, RefusesWhatWindowsRefusesOrReadsOtherwise)
{
    const auto name = juce::String::fromUTF8 (GetParam().name);
    EXPECT_EQ (windowsRefusesFileName (name), GetParam().refused) << name;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WindowsFileNameTest,
    ::testing::Values (
        // Ordinary names, those near the reserved ones included.
        NameCase { "My Bass.bxpreset", false }, NameCase { "Acid..bxpreset", false },
        NameCase { "Factory", false }, NameCase { ".hidden", false }, NameCase { "a.b.c", false },
        NameCase { "Säge – Bass ✓.bxpreset", false }, NameCase { "CONSOLE.bxpreset", false },
        NameCase { "COM10.bxpreset", false }, NameCase { "COM0", false }, NameCase { "LPT", false },
        NameCase { "NULL", false }, NameCase { "nul x.bxpreset", false }, NameCase { " CON", false },
        NameCase { "xCON.bxpreset", false }, NameCase { "AUX_1", false }, NameCase { "a\x7f" "b", false },
        NameCase { "#1 [live] {x} 50% & more", false },
        // Characters Windows keeps for itself, and control characters.
        NameCase { "a:b.bxpreset", true }, NameCase { "why?.bxpreset", true }, NameCase { "*.bxpreset", true },
        NameCase { "<x>", true }, NameCase { "a>b", true }, NameCase { "a|b", true },
        NameCase { "say \"hi\"", true }, NameCase { "a/b", true }, NameCase { "a\\b", true },
        NameCase { "tab\there", true }, NameCase { "line\nbreak", true }, NameCase { "\x01", true },
        NameCase { "\x1f" "x", true },
        // Device names, in any letter case, alone or before any extension, with spaces before the dot.
        NameCase { "CON", true }, NameCase { "con.bxpreset", true }, NameCase { "Prn.bxpreset", true },
        NameCase { "AUX", true }, NameCase { "NUL.tar.gz", true }, NameCase { "CON .bxpreset", true },
        NameCase { "COM1", true }, NameCase { "com9.bxpreset", true }, NameCase { "LPT1", true },
        NameCase { "lpt5.bxpreset", true }, NameCase { "COM\xc2\xb9.bxpreset", true }, NameCase { "LPT\xc2\xb3", true },
        // A dot or a space at the end, which Windows drops; no name at all.
        NameCase { "Bass.", true }, NameCase { "Bass ", true }, NameCase { "...", true }, NameCase { " ", true },
        NameCase { "", true }));
