#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <thread>
#include <vector>

using brelvanix::UserSettings;

namespace
{
// Takes ints so that bytes such as 0xff can sit in a list beside characters and zeros; the cast
// keeps the low eight bits of each.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const auto v : values)
    {
        const auto byte = (char) v;
        block.append (&byte, 1);
    }
    return block;
}

// The block ends before the terminating zero, and strlen stops at the first zero, so content with
// zeros inside has to come from bytes() instead.
juce::MemoryBlock text (const char* t) { return { t, std::strlen (t) }; }

// The older binary layout: 'PROP', a little-endian count, then zero-terminated keys and values.
juce::MemoryBlock binaryLayout (int count, std::initializer_list<const char*> texts)
{
    juce::MemoryOutputStream out;
    out.write ("PROP", 4);
    // The count is written as given and not checked against the texts, so a caller can make the
    // two disagree on purpose. It counts pairs: 2 goes with four texts.
    out.writeInt (count);
    // The extra byte is the terminator: "150" takes four bytes.
    for (const auto* t : texts)
        out.write (t, std::strlen (t) + 1);
    return out.getMemoryBlock();
}

class UserSettingsTest : public ::testing::Test
{
protected:
    // Only reserves a unique name; SetUp makes a folder of it. The object's own clean-up cannot
    // remove a folder with something in it, so TearDown empties it first.
    juce::TemporaryFile folder;
    juce::File file;

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE (folder.getFile().createDirectory());
        // "Presets" is never created; only its parent folder matters for the resulting path.
        file = UserSettings::fileBeside (folder.getFile().getChildFile ("Presets"));
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }

    // The assertion returns from this helper only; the calling test is marked as failed but goes
    // on.
    void write (const juce::MemoryBlock& content) { ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize())); }
    // A file that is absent gives an empty block, the same as an empty file would.
    juce::MemoryBlock contents() const
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }
};
} // namespace

TEST_F (UserSettingsTest, ValuesComeBackAndChangesKeepTheOthers)
{
    const UserSettings settings (file);
    EXPECT_EQ (file.getFileName(), "Brelvanix.settings");
    EXPECT_EQ (file.getParentDirectory(), folder.getFile());
    // No value at all, as distinct from the empty string that is stored further down.
    EXPECT_FALSE (settings.get ("editorZoom").has_value());

    ASSERT_TRUE (settings.set ("editorZoom", "150"));
    ASSERT_TRUE (settings.set ("standaloneTempo", "132.5"));
    // Mixes characters that XML has to escape with UTF-8 sequences of two and four bytes, so both
    // the escaping and the encoding must survive the round trip.
    ASSERT_TRUE (settings.set ("note", juce::CharPointer_UTF8 ("caf\xc3\xa9 & <\"tea\"> \xf0\x9f\x8e\xb9")));
    ASSERT_TRUE (settings.set ("empty", ""));
    ASSERT_TRUE (settings.set ("editorZoom", "200"));

    const UserSettings again (file);
    EXPECT_EQ (again.get ("editorZoom"), juce::String ("200"));
    EXPECT_EQ (again.get ("standaloneTempo"), juce::String ("132.5"));
    EXPECT_EQ (again.get ("note"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 & <\"tea\"> \xf0\x9f\x8e\xb9")));
    // An optional without a value never equals a string, so this proves that the key is present as
    // well as that its value is empty.
    EXPECT_EQ (again.get ("empty"), juce::String());
    EXPECT_FALSE (again.get ("EditorZoom").has_value()); // keys are case-sensitive

    EXPECT_TRUE (again.remove ("standaloneTempo"));
    // Removing a key that was never there counts as success.
    EXPECT_TRUE (again.remove ("neverKept"));
    // The removal went through the other object, so this one must not answer from a copy it read
    // earlier.
    EXPECT_FALSE (settings.get ("standaloneTempo").has_value());
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("200"));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (UserSettingsTest, RefusedKeysAndValuesLeaveTheFileAsItWas)
{
    const UserSettings settings (file);
    ASSERT_TRUE (settings.set ("editorZoom", "150"));
    const auto before = contents();

    // In order: empty, a leading digit, a space, a slash, angle brackets, 65 characters, and
    // letters outside ASCII.
    const juce::String badKeys[] = { "", "1zoom", "has space", "a/b", "<x>", juce::String::repeatedString ("k", 65),
                                     juce::CharPointer_UTF8 ("z\xc3\xb6\xc3\xb6m") };
    for (const auto& key : badKeys)
    {
        EXPECT_FALSE (settings.set (key, "1")) << key;
        EXPECT_FALSE (settings.get (key).has_value()) << key;
    }

    // The controls include 0x7f and 0x85, which lie above the usual range below 0x20. The last
    // value has 1025 characters, one more than the 1024 accepted below.
    const juce::String badValues[] = { "line\nbreak", "tab\there", juce::String::charToString (0x7f),
                                       juce::String::charToString (0x85), juce::String::repeatedString ("v", 1025) };
    // The key already holds a good value, so a refusal that damaged or dropped it would show in
    // the byte comparison.
    for (const auto& value : badValues)
        EXPECT_FALSE (settings.set ("editorZoom", value)) << value.quoted();

    EXPECT_TRUE (settings.set ("long", juce::String::repeatedString ("v", 1024)));
    EXPECT_TRUE (settings.remove ("long"));
    // Compares bytes, not values: adding a key and removing it again must also write the file
    // exactly as before.
    EXPECT_EQ (contents(), before);

    // An empty path means there is nowhere to store anything: changes fail, reads find nothing,
    // and fileBeside passes the empty path on.
    EXPECT_FALSE (UserSettings (juce::File()).set ("editorZoom", "150"));
    EXPECT_FALSE (UserSettings (juce::File()).get ("editorZoom").has_value());
    EXPECT_EQ (UserSettings::fileBeside (juce::File()), juce::File());
}

// Files the instrument wrote before keep their values.
TEST_F (UserSettingsTest, TheOlderBinaryLayoutIsReadAndRewrittenAtTheNextChange)
{
    write (binaryLayout (2, { "editorZoom", "150", "other", "kept" }));
    const UserSettings settings (file);
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));

    ASSERT_TRUE (settings.set ("standaloneTempo", "90"));
    EXPECT_TRUE (contents().toString().startsWith ("<?xml"));
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    EXPECT_EQ (settings.get ("other"), juce::String ("kept"));
    EXPECT_EQ (settings.get ("standaloneTempo"), juce::String ("90"));

    // A pair this build does not take is skipped alone.
    write (binaryLayout (3, { "1st", "x", "editorZoom", "150", "line", "a\nb" }));
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    EXPECT_FALSE (settings.get ("line").has_value());
}

// Each damaged file counts as none, and the next change replaces it with one that reads back.
TEST_F (UserSettingsTest, ADamagedFileIsNoSettingsAndTheNextChangeReplacesIt)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
    };

    juce::MemoryBlock huge;
    huge.setSize ((size_t) UserSettings::maxFileBytes + 1, true);

    const Case cases[] = {
        // Each of these hung, overflowed or lost the value in the framework's own settings reader.
        { "XML with a processing instruction inside", text ("<PROPERTIES><?p?>x</PROPERTIES>") },
        { "an overlong UTF-8 sequence in the binary layout", binaryLayout (1, { "editorZoom", "\xc0\xaf" }) },
        { "a negative entry count", bytes ({ 'P', 'R', 'O', 'P', 0xff, 0xff, 0xff, 0xff, 'a', 0, 'b', 0 }) },
        { "a count of two billion", bytes ({ 'P', 'R', 'O', 'P', 0xff, 0xff, 0xff, 0x7f, 0 }) },
        { "a count that does not match", binaryLayout (2, { "editorZoom", "150" }) },
        { "an unterminated value", bytes ({ 'P', 'R', 'O', 'P', 1, 0, 0, 0, 'a', 0, 'b' }) },
        { "invalid UTF-8 in XML", text ("<BrelvanixSettings><VALUE name=\"editorZoom\" val=\"\xff\"/></BrelvanixSettings>") },
        { "the framework's XML form", text ("<PROPERTIES><VALUE name=\"editorZoom\" val=\"150\"/></PROPERTIES>") },
        { "two documents", text ("<BrelvanixSettings/><BrelvanixSettings/>") },
        { "truncated", text ("<BrelvanixSettings><VALUE name=\"a\" va") },
        { "a file beyond the size limit", huge },
        { "an empty file", {} },
    };

    const auto unread = file.getSiblingFile ("Brelvanix.settings.unread");
    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        unread.deleteFile();
        write (content);
        const UserSettings settings (file);
        EXPECT_FALSE (settings.get ("editorZoom").has_value());
        EXPECT_FALSE (settings.get ("a").has_value());

        ASSERT_TRUE (settings.set ("editorZoom", "200"));
        EXPECT_EQ (UserSettings (file).get ("editorZoom"), juce::String ("200"));

        // What it held is kept beside it, in case a newer build wrote it in a layout of its own.
        if (content.getSize() > 0)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (unread.loadFileAsData (kept));
            EXPECT_EQ (kept, content);
        }
        else
        {
            EXPECT_FALSE (unread.exists());
        }

        // A file that reads is never copied.
        unread.deleteFile();
        ASSERT_TRUE (settings.set ("editorZoom", "250"));
        EXPECT_FALSE (unread.exists());
    }
}

// A newer build may write entries in forms this one does not take: each is skipped alone, every
// other entry reads, and a change of another key writes it back as it was.
TEST_F (UserSettingsTest, AnEntryThisBuildDoesNotTakeIsSkippedAloneAndWrittenBack)
{
    struct Case
    {
        const char* what;
        const char* entry;         // after two entries this build takes
        const char* key;           // the key the entry is under, if any
        std::optional<juce::String> read; // what get gives for that key
    };

    const Case cases[] = {
        { "an extra attribute", R"(<VALUE name="zoomStyle" val="1" unit="x"/>)", "zoomStyle", std::nullopt },
        { "a missing value", R"(<VALUE name="zoomStyle"/>)", "zoomStyle", std::nullopt },
        { "an element of another kind", R"(<LIST name="recent"><ITEM val="a"/><ITEM val="b"/></LIST>)", "recent", std::nullopt },
        { "a key beyond the rules", R"(<VALUE name="1st.choice" val="1"/>)", "1st.choice", std::nullopt },
        { "a control character in a value", R"(<VALUE name="zoomStyle" val="a&#1;b"/>)", "zoomStyle", std::nullopt },
        { "a value beyond the length", nullptr, "zoomStyle", std::nullopt },
        { "a second entry for a key", R"(<VALUE name="quality" val="standard"/>)", "quality", juce::String ("high") },
    };

    const auto longEntry = "<VALUE name=\"zoomStyle\" val=\"" + juce::String::repeatedString ("v", UserSettings::maxValueLength + 1) + "\"/>";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String entry = c.entry != nullptr ? juce::String (c.entry) : longEntry;
        const auto fileText = R"(<BrelvanixSettings format="7"><VALUE name="editorZoom" val="150"/>)"
                              R"(<VALUE name="quality" val="high"/>)" + entry + "</BrelvanixSettings>";
        write (text (fileText.toRawUTF8()));
        const auto odd = juce::parseXML (entry);
        ASSERT_NE (odd, nullptr);

        const UserSettings settings (file);
        EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
        EXPECT_EQ (settings.get ("quality"), juce::String ("high"));
        EXPECT_EQ (settings.get (c.key), c.read);

        // A zoom change rewrites the file: every entry stays, the one not taken as it was and
        // where it was, and so do the root's attributes; the version's entry comes first.
        ASSERT_TRUE (settings.set ("editorZoom", "200"));
        const auto written = juce::parseXML (contents().toString());
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getStringAttribute ("format"), "7");
        ASSERT_EQ (written->getNumChildElements(), 4);
        EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("name"), "formatVersion");
        EXPECT_TRUE (written->getChildElement (3)->isEquivalentTo (odd.get(), false));
        EXPECT_EQ (settings.get ("editorZoom"), juce::String ("200"));
        EXPECT_EQ (settings.get ("quality"), juce::String ("high"));
        EXPECT_EQ (settings.get (c.key), c.read);

        // Removing another key keeps it too.
        ASSERT_TRUE (settings.remove ("editorZoom"));
        EXPECT_TRUE (contents().toString().contains (odd->getTagName()));
        EXPECT_EQ (juce::parseXML (contents().toString())->getNumChildElements(), 3);

        // Setting its own key is the user's word on that key: the entry not taken goes.
        if (UserSettings::isValidKey (c.key) && ! c.read)
        {
            ASSERT_TRUE (settings.set (c.key, "2"));
            EXPECT_EQ (settings.get (c.key), juce::String ("2"));
            EXPECT_EQ (juce::parseXML (contents().toString())->getNumChildElements(), 3);
        }
    }
}

// The entries kept from a newer build count against the limits like any other.
TEST_F (UserSettingsTest, KeptEntriesNeverGrowTheFilePastItsLimits)
{
    juce::String fileText ("<BrelvanixSettings>");
    for (int i = 0; i < UserSettings::maxEntries - 1; ++i)
        fileText << "<FUTURE n=\"" << i << "\"/>";
    fileText << "<VALUE name=\"editorZoom\" val=\"150\"/></BrelvanixSettings>";
    write (text (fileText.toRawUTF8()));

    const UserSettings settings (file);
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    const auto before = contents();
    EXPECT_FALSE (settings.set ("quality", "high")) << "one entry more than the reader takes";
    EXPECT_EQ (contents(), before);
    ASSERT_TRUE (settings.set ("editorZoom", "200"));
    EXPECT_EQ (juce::parseXML (contents().toString())->getNumChildElements(), UserSettings::maxEntries + 1)
        << "every entry, and the version's own on top";
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("200")) << "and it reads back";

    // A file with more entries than that is not one of ours at all.
    fileText = fileText.replace ("<VALUE", "<FUTURE/><VALUE");
    write (text (fileText.toRawUTF8()));
    EXPECT_FALSE (settings.get ("editorZoom").has_value());
}

TEST_F (UserSettingsTest, AFileThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    // A named pipe would block a reader that opened it; a folder is never replaced.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (UserSettings (file).get ("editorZoom").has_value());
    // Clears the path so that a folder can take the same name.
    ASSERT_TRUE (file.deleteFile());

    ASSERT_TRUE (file.createDirectory());
    EXPECT_FALSE (UserSettings (file).get ("editorZoom").has_value());
    EXPECT_FALSE (UserSettings (file).set ("editorZoom", "150"));
    EXPECT_TRUE (file.isDirectory());
}

// The file never grows past what the reader takes: a change that would is refused, and every
// change that is taken reads back.
TEST_F (UserSettingsTest, AFullFileRefusesNewKeysButStillTakesChangesThatFit)
{
    const UserSettings settings (file);
    // With 1024 characters, one such value takes 5120 bytes in the file.
    const auto big = juce::String::repeatedString ("&", UserSettings::maxValueLength); // 5 bytes each when written
    int kept = 0;

    // Tries more keys than the entry limit allows, so the loop cannot end before one of the limits
    // has refused something.
    for (int i = 0; i < UserSettings::maxEntries + 10; ++i)
    {
        const auto key = "key" + juce::String (i);
        const auto before = contents();

        if (settings.set (key, big))
        {
            ++kept;
            EXPECT_EQ (settings.get (key), big);
        }
        else
        {
            EXPECT_EQ (contents(), before) << key;
        }

        EXPECT_LE (file.getSize(), UserSettings::maxFileBytes);
    }

    // The lower bound shows that values really were stored; the upper one shows that the size of
    // the file, not the number of entries, stopped the growth.
    EXPECT_GT (kept, 5);
    EXPECT_LT (kept, UserSettings::maxEntries);
    EXPECT_TRUE (settings.get ("key0").has_value());

    // A short value still fits in place of a long one.
    ASSERT_TRUE (settings.set ("key0", "small"));
    EXPECT_EQ (UserSettings (file).get ("key0"), juce::String ("small"));
    EXPECT_EQ (UserSettings (file).get ("key1"), big);
}

TEST_F (UserSettingsTest, InstancesChangingOneFileAtOnceLoseNoValue)
{
    std::vector<std::thread> threads;

    // Each thread opens its own object, so a lock held inside one object would not be enough.
    // Every change has to keep the other threads' keys; if two overlapped, the later write would
    // drop the earlier one's value. All 40 keys are checked after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([this, t]
                              {
                                  const UserSettings settings (file);
                                  for (int i = 0; i < 10; ++i)
                                      settings.set ("t" + juce::String (t) + "_" + juce::String (i), juce::String (i));
                              });

    for (auto& thread : threads)
        thread.join();

    const UserSettings settings (file);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (settings.get ("t" + juce::String (t) + "_" + juce::String (i)), juce::String (i));
}

// The file names its layout's version in an entry of its own, first, that no caller sees or sets:
// builds before versions take a root with attributes for damage, but keep an entry they do not use.
TEST_F (UserSettingsTest, TheFileNamesItsVersionInAnEntryNoCallerSees)
{
    const UserSettings settings (file);
    ASSERT_TRUE (settings.set ("editorZoom", "150"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "formatVersion");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("val"), "2");

    EXPECT_FALSE (settings.get ("formatVersion").has_value());
    const auto before = contents();
    EXPECT_FALSE (settings.set ("formatVersion", "1"));
    EXPECT_EQ (contents(), before);
    EXPECT_TRUE (settings.remove ("formatVersion"));
    EXPECT_EQ (contents(), before);
}

TEST_F (UserSettingsTest, FilesOfAnyVersionReadAndTheNextChangeNamesThisBuildsVersion)
{
    const char* const versions[] = { nullptr, "1", "2", "3", "99999999999999", "next" };
    for (const auto* version : versions)
    {
        SCOPED_TRACE (version == nullptr ? "none" : version);
        juce::String text ("<BrelvanixSettings>");
        if (version != nullptr)
            text << "<VALUE name=\"formatVersion\" val=\"" << version << "\"/>";
        text << "<VALUE name=\"editorZoom\" val=\"125\"/><VALUE name=\"quality\" val=\"high\"/></BrelvanixSettings>";
        write (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

        const UserSettings settings (file);
        EXPECT_EQ (settings.get ("editorZoom"), juce::String ("125"));
        EXPECT_EQ (settings.get ("quality"), juce::String ("high"));

        ASSERT_TRUE (settings.set ("editorZoom", "175"));
        EXPECT_EQ (settings.get ("quality"), juce::String ("high"));
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("val"), "2");
        EXPECT_EQ (xml->getNumChildElements(), 3);
    }

    // The older binary layout is version 1 too, and its next change writes the version.
    write (binaryLayout (1, { "editorZoom", "150" }));
    const UserSettings settings (file);
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    ASSERT_TRUE (settings.set ("quality", "high"));
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "formatVersion");
}
