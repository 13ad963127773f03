#include "common/HostLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace
{
std::string cLibraryText (double value)
{
    char text[32] {};
    std::snprintf (text, sizeof (text), "%.1f", value);
    return text;
}
} // namespace

// The suite runs twice: in "C", and as a host in a comma-decimal locale starts it. This proves
// which of the two is in force, so that the second run cannot quietly be the first one again.
TEST (HostLocale, IsTheOneTheRunAskedFor)
{
    if (brelvanix::test::askedHostLocale().empty())
    {
        EXPECT_EQ (cLibraryText (1.5), "1.5");
        EXPECT_STREQ (std::localeconv()->decimal_point, ".");
    }
    else
    {
        EXPECT_EQ (cLibraryText (1.5), "1,5");
        EXPECT_STREQ (std::localeconv()->decimal_point, ",");
    }
}
