#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace brelvanix::test
{
// A folder of the test's own in the temporary folder (never the user's), made before each test and
// removed with everything in it afterwards. Base is the fixture's GoogleTest base
// (::testing::Test, or ::testing::TestWithParam<Case> for a table of cases).
template <typename Base = ::testing::Test>
struct WithScratchFolder : Base
{
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace brelvanix::test
