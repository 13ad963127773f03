/*
 * Takes the locale and a fresh home before any test runs.
 */
#include "common/HostLocale.h"
#include "common/TestEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Failed tests exit with 1; 2 means the locale was unavailable.
    if (! brelvanix::test::takeHostLocaleIfAsked())
        return 2;
    brelvanix::test::useFreshHome();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
