#include "common/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The fresh home is set before JUCE starts, so JUCE's application-data folder resolves inside it.
int main (int argc, char** argv)
{
    brelvanix::test::useFreshHome();
#if defined (_WIN32) && defined (BRELVANIX_TEST_FRESH_APPDATA)
    brelvanix::test::useFreshApplicationData();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
