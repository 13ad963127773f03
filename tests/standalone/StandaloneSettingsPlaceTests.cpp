/*
 * Checks where the Standalone app's settings file belongs and how one left in an earlier place is
 * moved there. The fixture gives each test an empty folder of its own. The move test builds both
 * places under it from a table of cases, calls moveEarlierSettingsFile twice, and compares
 * listings of the whole tree taken around the calls, so a stray change anywhere under the root
 * shows up.
 */
#include "standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

namespace
{
struct StandaloneSettingsPlace : ::testing::Test
{
    // Only supplies a unique path; nothing exists there until SetUp makes it a folder. TearDown
    // must empty it first, because the holder's own destructor deletes without recursing.
    juce::TemporaryFile folderHolder;
    juce::File root;

    void SetUp() override
    {
        root = folderHolder.getFile();
        ASSERT_TRUE (root.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    // Every file and folder under root with the text of each file, for "nothing else changed".
    juce::StringArray contents() const
    {
        juce::StringArray lines;
        // Links are not followed, and a link is recognised before a folder or file, since the
        // other two questions would be answered by its target.
        for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                  juce::File::FollowSymlinks::no))
            lines.add (f.getRelativePathFrom (root) + (f.isSymbolicLink() ? " -> link"
                                                       : f.isDirectory()  ? "/"
                                                                          : " = " + f.loadFileAsString()));
        // The order in which a folder is read is not guaranteed; sorting lets two listings be
        // compared line by line.
        lines.sort (false);
        return lines;
    }
};
} // namespace

TEST_F (StandaloneSettingsPlace, StaysInTheConfigFolderOnLinux)
{
    // The tests run with HOME in a fresh folder of their own.
    const auto options = standalone_settings::storageOptions ("Brelvanix");
    // Asking for the default file checks folder, name and suffix together: the settings sit
    // directly in .config, with no folder of the app's own.
    EXPECT_EQ (options.getDefaultFile(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Brelvanix.settings"));
    EXPECT_EQ (standalone_settings::earlierSettingsFile ("Brelvanix"), juce::File()) << "nothing to move on Linux";
}

TEST_F (StandaloneSettingsPlace, MovesAnEarlierFileOnceAndNeverOverANewerOne)
{
    enum class Earlier { file, folder, none };
    // With none the current folder exists but is empty; with noFolder the folder itself is absent
    // and the move has to make it.
    enum class Current { none, file, danglingLink, noFolder };
    const struct Case
    {
        const char* what;
        Earlier earlier;
        // Puts a second file beside the earlier one, and so also says whether the earlier folder
        // must outlive the move.
        bool earlierFolderHoldsMore;
        Current current;
        bool moved;
    } cases[] = {
        { "only the earlier file: moved, its emptied folder goes", Earlier::file, false, Current::none, true },
        { "the earlier folder holds more: it stays", Earlier::file, true, Current::none, true },
        { "the current folder is made", Earlier::file, false, Current::noFolder, true },
        { "a current file is never replaced", Earlier::file, false, Current::file, false },
        { "nor is a link where the current file goes", Earlier::file, false, Current::danglingLink, false },
        { "a folder in the earlier place is no file", Earlier::folder, false, Current::none, false },
        { "nothing earlier: nothing done", Earlier::none, false, Current::none, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All cases share one root, so whatever the last one left, such as a link in the current
        // place, has to go first.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());
        const auto earlierFolder = root.getChildFile ("AppData/Brelvanix");
        const auto earlier = earlierFolder.getChildFile ("Brelvanix.settings");
        const auto currentFolder = root.getChildFile ("AppData/Ostrevane Works/Brelvanix");
        const auto current = currentFolder.getChildFile ("Brelvanix.settings");
        // Made even when there is no earlier file, so that case also shows that an empty earlier
        // folder is left standing.
        ASSERT_TRUE (earlierFolder.createDirectory());
        if (c.current != Current::noFolder)
        {
            ASSERT_TRUE (currentFolder.createDirectory());
        }

        if (c.earlier == Earlier::file)
        {
            ASSERT_TRUE (earlier.replaceWithText ("<PROPERTIES>earlier</PROPERTIES>"));
        }
        if (c.earlier == Earlier::folder)
        {
                ASSERT_TRUE (earlier.createDirectory() && earlier.getChildFile ("inside").replaceWithText ("kept"));
        }
        if (c.earlierFolderHoldsMore)
        {
            ASSERT_TRUE (earlierFolder.getChildFile ("Brelvanix.settings.damaged").replaceWithText ("older"));
        }
        if (c.current == Current::file)
        {
                ASSERT_TRUE (current.replaceWithText ("<PROPERTIES>newer</PROPERTIES>"));
        }
        if (c.current == Current::danglingLink)
        {
            // The link is made at the current path and points to "nowhere", which is never
            // created. File::exists follows links and reports false here, although the name is
            // taken.
            ASSERT_TRUE (root.getChildFile ("nowhere").createSymbolicLink (current, false));
        }

        const auto before = contents();
        const bool moved = standalone_settings::moveEarlierSettingsFile (earlier, current);
        EXPECT_EQ (moved, c.moved);

        if (c.moved)
        {
            EXPECT_EQ (current.loadFileAsString(), "<PROPERTIES>earlier</PROPERTIES>");
            EXPECT_FALSE (earlier.exists());
            EXPECT_EQ (earlierFolder.isDirectory(), c.earlierFolderHoldsMore);
            if (c.earlierFolderHoldsMore)
            {
                EXPECT_EQ (earlierFolder.getChildFile ("Brelvanix.settings.damaged").loadFileAsString(), "older");
            }
        }
        else
        {
            EXPECT_EQ (contents(), before) << "a refusal changes nothing";
        }

        // Once: a second start finds nothing more to move and changes nothing.
        const auto after = contents();
        // After a move the earlier file is gone; after a refusal the tree is as it was, so the
        // same reason to refuse still holds.
        EXPECT_FALSE (standalone_settings::moveEarlierSettingsFile (earlier, current));
        EXPECT_EQ (contents(), after);
    }
}
