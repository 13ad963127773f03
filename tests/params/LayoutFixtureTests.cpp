#include "params/LayoutDescription.h"
#include "params/LayoutHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File fixture() { return juce::File (BRELVANIX_PARAMS_FIXTURES).getChildFile ("parameter-layout.txt"); }
} // namespace

// Hosts keep parameters by identifier and position, automation lanes by normalised value, and
// stored projects and presets by plain value: the whole layout a host sees stays as it was
// written down. The file is only ever rewritten on purpose (BRELVANIX_WRITE_PARAMETER_LAYOUT=1),
// for a parameter added at the end or a choice added at the end of its list.
TEST (ParameterLayout, IsTheLayoutHostsAndProjectsKnow)
{
    brelvanix::test::LayoutHost host;
    const auto actual = brelvanix::test::describeParameterLayout (host);
    if (std::getenv ("BRELVANIX_WRITE_PARAMETER_LAYOUT") != nullptr)
    {
        ASSERT_TRUE (fixture().replaceWithText (actual, false, false, "\n"));
    }

    ASSERT_TRUE (fixture().existsAsFile()) << fixture().getFullPathName();
    juce::StringArray expectedLines, actualLines;
    expectedLines.addLines (fixture().loadFileAsString());
    actualLines.addLines (actual);
    for (int i = 0; i < std::max (expectedLines.size(), actualLines.size()); ++i)
        ASSERT_EQ (actualLines[i], expectedLines[i]) << "line " << (i + 1) << " of " << fixture().getFileName();
}
