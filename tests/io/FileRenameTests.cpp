/*
 * Runs renameFileSafely on real files. Each test gets a new folder under the temporary directory,
 * puts a source file in it, renames, then checks the folder's listing as well as the file's bytes.
 * The folder goes with its contents when the test ends.
 */
#include "io/SafeFileWriting.h"

#include <gtest/gtest.h>

namespace
{
struct FileRename : ::testing::Test
{
    void SetUp() override
    {
        // The name is one not yet taken, so files left by an earlier run cannot turn up in the
        // listing.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brelvanix-rename", "");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        // Directory order is up to the file system; sorting makes the comparison with a fixed
        // array stable.
        names.sort (false);
        return names;
    }

    juce::File folder;
};
} // namespace

// Renaming the user's files: to another name, and to another spelling of the same name, which a
// file system that ignores case (Windows, and Wine over it) would otherwise leave as it was.
TEST_F (FileRename, MovesToAnotherNameOrSpellingAndKeepsTheBytes)
{
    const struct { const char* from; const char* to; } cases[] = {
        { "Slides.bxpattern", "Other.bxpattern" },
        { "Slides.bxpattern", "SLIDES.bxpattern" },
        { "Knock Acid.bxpreset", "knock acid.bxpreset" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.to);
        const auto source = folder.getChildFile (c.from);
        ASSERT_TRUE (source.replaceWithText ("the pattern's bytes"));
        const auto target = folder.getChildFile (c.to);
        ASSERT_TRUE (renameFileSafely (source, target));
        // Where case is ignored, target.exists() would pass with the old spelling still on disk,
        // so the stored name is compared.
        EXPECT_EQ (namesInFolder(), juce::StringArray (c.to)) << "only the new name is there, nothing in between";
        EXPECT_EQ (target.loadFileAsString(), "the pattern's bytes");
        // The next case writes to the same folder, and a leftover file would show in its listing.
        ASSERT_TRUE (target.deleteFile());
    }
}

TEST_F (FileRename, AMoveThatCannotBeMadeLeavesTheFileWhereItWas)
{
    const auto source = folder.getChildFile ("Mine.bxpattern");
    ASSERT_TRUE (source.replaceWithText ("kept"));
    EXPECT_FALSE (renameFileSafely (source, folder.getChildFile ("no such folder").getChildFile ("Mine.bxpattern")));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Mine.bxpattern"));
    EXPECT_EQ (source.loadFileAsString(), "kept");
    // The two names differ only in case and neither exists: the call must fail and create nothing.
    EXPECT_FALSE (renameFileSafely (folder.getChildFile ("Missing.bxpattern"), folder.getChildFile ("MISSING.bxpattern")));
    EXPECT_EQ (namesInFolder(), juce::StringArray ("Mine.bxpattern"));
}
