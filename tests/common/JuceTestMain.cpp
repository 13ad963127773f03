#include "common/HostLocale.h"
#include "common/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The fresh home is set before JUCE starts, so JUCE's application-data folder resolves inside it;
// a host's locale, when the run asks for one, is taken first of all, as the host takes it before it
// loads a plug-in.
int main (int argc, char** argv)
{
    if (! brelvanix::test::takeHostLocaleIfAsked())
        return 2;
    brelvanix::test::useFreshHome();
#if defined (_WIN32) && defined (BRELVANIX_TEST_FRESH_APPDATA)
    brelvanix::test::useFreshApplicationData();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
