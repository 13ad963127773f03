#include "params/LayoutDescription.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

// What every wrapper hands its host (the VST 3 and LV2 clients and the CLAP wrapper all list the
// processor's parameters) is the layout the params suite pins, parameter for parameter.
TEST (OfferedParameters, AreThePinnedLayout)
{
    const auto fixture = juce::File (BRELVANIX_PARAMS_FIXTURES).getChildFile ("parameter-layout.txt");
    ASSERT_TRUE (fixture.existsAsFile()) << fixture.getFullPathName();

    BrelvanixProcessor processor;
    juce::StringArray expectedLines, actualLines;
    expectedLines.addLines (fixture.loadFileAsString());
    actualLines.addLines (brelvanix::test::describeParameterLayout (processor));
    for (int i = 0; i < std::max (expectedLines.size(), actualLines.size()); ++i)
        ASSERT_EQ (actualLines[i], expectedLines[i]) << "line " << (i + 1) << " of " << fixture.getFileName();
}
