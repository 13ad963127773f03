/*
 * Runs the GoogleTest tests with HOME in a fresh folder.
 */
#include "common/TestEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // If this throws, no test runs.
    brelvanix::test::useFreshHome();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
