/*
 * Checks which settings files vetSettingsFile keeps and which it sets aside. Two tests let JUCE's
 * PropertiesFile write the file, with random values and with paths full of characters XML escapes,
 * and expect it to be kept and read back unchanged. The third writes the XML by hand, to reach
 * values that JUCE's writer would not leave as text. The tests work on one file in the fixture's
 * folder and clear it before each round.
 */
#include "standalone/StandaloneSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
using standalone_settings::Vetting;

struct StandaloneSettingsFile : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File file;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("Brelvanix.settings");
    }
    void TearDown() override { folder.deleteRecursively(); }

    // As the Standalone app keeps its settings (src/standalone/StandaloneApp.cpp).
    static juce::PropertiesFile::Options options()
    {
        // No folder is named because the tests hand PropertiesFile the file itself; the storage
        // format is what shapes the text on disk.
        juce::PropertiesFile::Options o;
        o.applicationName = "Brelvanix";
        o.filenameSuffix = ".settings";
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        return o;
    }
};

// Text a user's machine may hold in a file name or a device name: the characters XML escapes,
// white space of every kind, letters outside ASCII.
juce::String randomText (juce::Random& random, int longest)
{
    // The three code points outside ASCII take two, three and four bytes in UTF-8, so each longer
    // encoding gets exercised.
    static const juce::juce_wchar pieces[] = { 'a', 'Z', '7', ' ', '<', '>', '&', '"', '\'', '\t', ';', '=', '/', '.',
                                               '-', '#', 0xe9, 0x263a, 0x1f3b9, '?', '!', '[', ']' };
    juce::String text;
    // Gives 1 to longest characters, never an empty text; longest must be at least 1, as nextInt
    // needs a positive range.
    const int length = 1 + random.nextInt (longest);
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString (pieces[random.nextInt ((int) std::size (pieces))]);
    return text;
}

juce::String randomPath (juce::Random& random)
{
    juce::String path ("/home/");
    // Counts down to 0 inclusive, so a draw of 0 to 3 gives one to four folder parts. A part may
    // itself contain a slash and so add levels.
    for (int level = random.nextInt (4); level >= 0; --level)
        path << randomText (random, 12) << "/";
    return path + randomText (random, 20) + ".bxstate";
}

juce::MemoryBlock randomBlock (juce::Random& random)
{
    // 1 to 600 bytes: an empty state is never written.
    juce::MemoryBlock block ((size_t) (1 + random.nextInt (600)));
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

// What JUCE's Standalone window writes: the audio setup as AudioDeviceManager makes it, the mute
// switch, the instrument's state in base64, the last state file's path, the window's place.
void writeLikeTheStandalone (juce::PropertiesFile& settings, juce::Random& random)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", random.nextBool() ? "ALSA" : "JACK");
    setup.setAttribute ("audioOutputDeviceName", randomText (random, 30));
    setup.setAttribute ("audioInputDeviceName", randomText (random, 30));
    setup.setAttribute ("audioDeviceRate", (double) (22050 + random.nextInt (170000)));
    setup.setAttribute ("audioDeviceBufferSize", 16 + random.nextInt (4096));
    setup.setAttribute ("audioDeviceOutChans", juce::String (random.nextInt (4)));
    for (int i = random.nextInt (3); i > 0; --i)
    {
        auto* input = setup.createNewChildElement ("MIDIINPUT");
        input->setAttribute ("name", randomText (random, 24));
        input->setAttribute ("identifier", randomText (random, 16));
    }
    // The element is stored as its XML text. On saving, PropertiesFile parses each value and nests
    // those that are XML as child elements, so this entry takes a different form in the file from
    // the plain values below.
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", random.nextBool());
    settings.setValue ("filterState", randomBlock (random).toBase64Encoding());
    settings.setValue ("lastStateFile", randomPath (random));
    // Ranges from -200 to 2799, so negative numbers are written too.
    settings.setValue ("windowX", random.nextInt (3000) - 200);
    settings.setValue ("windowY", random.nextInt (2000));
}
} // namespace

TEST_F (StandaloneSettingsFile, KeepsEveryFileJuceWrites)
{
    // The fixed seed gives the same 300 files on every run, so a failure can be repeated.
    juce::Random random (26);
    int kept = 0;
    constexpr int files = 300;
    for (int n = 0; n < files; ++n)
    {
        // PropertiesFile loads whatever the file holds when constructed; without this it would
        // start from the last round's values.
        file.deleteFile();
        {
            // The scope ends this object before the file is read and vetted, so no later save from
            // it can touch the file. The explicit save lets a failed write stop the test.
            juce::PropertiesFile settings (file, options());
            writeLikeTheStandalone (settings, random);
            ASSERT_TRUE (settings.save());
        }
        const auto written = file.loadFileAsString();
        // Read before vetting, as the baseline for the values read afterwards. Nothing is changed
        // in this temporary object, so it does not write the file.
        const auto values = juce::PropertiesFile (file, options()).getAllProperties();

        const auto vetting = standalone_settings::vetSettingsFile (file);
        EXPECT_EQ (vetting, Vetting::kept) << written;
        // A file that was not kept cannot give a meaningful second round; the failure is already
        // recorded and the remaining files are still tried.
        if (vetting != Vetting::kept)
            continue;
        ++kept;
        EXPECT_EQ (file.loadFileAsString(), written) << "a kept file is left as it was";

        // And JUCE reads, saves and reads it again to the same values, which are kept again.
        juce::PropertiesFile reread (file, options());
        EXPECT_EQ (reread.getAllProperties(), values);
        reread.setNeedsToBeSaved (true);
        ASSERT_TRUE (reread.save());
        EXPECT_EQ (standalone_settings::vetSettingsFile (file), Vetting::kept) << file.loadFileAsString();
    }
    EXPECT_EQ (kept, files);
}

TEST_F (StandaloneSettingsFile, KeepsPathsHoldingWhatXmlEscapes)
{
    // Several paths contain whole tags, but each begins, after any white space, with something
    // other than "<", which keeps it text.
    for (const auto* path : { "/home/me/a<b.bxstate", "/home/me/Tom & Jerry/\"quoted\" 'single'.bxstate",
                              "/home/me/tab\there/<<>>&&.bxstate", "/home/me/<a><?p?>x</a>.bxstate",
                              " /leading space/<x>.bxstate", "relative<DEVICESETUP/>.bxstate" })
    {
        file.deleteFile();
        {
            juce::PropertiesFile settings (file, options());
            settings.setValue ("lastStateFile", juce::String::fromUTF8 (path));
            ASSERT_TRUE (settings.save());
        }
        EXPECT_EQ (standalone_settings::vetSettingsFile (file), Vetting::kept) << path;
        // A new object reads from disk, so this proves the path survived escaping and unescaping,
        // not merely that it was stored in memory.
        EXPECT_EQ (juce::PropertiesFile (file, options()).getValue ("lastStateFile"), juce::String::fromUTF8 (path));
    }
}

TEST_F (StandaloneSettingsFile, SetsAsideTextThatJucesParserWouldReadAsXml)
{
    // Text values JUCE's writer never leaves as text (it would have parsed them, and its parser
    // does not always finish): whatever their white space or escapes, they are set aside whole.
    const auto wrap = [] (const char* value)
    {
        // The value goes in already escaped, so the document stays well formed and only the
        // decoded attribute looks like XML: "&lt;a/&gt;" is read back as "<a/>".
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"lastStateFile\" val=\"")
               + juce::String::fromUTF8 (value) + "\"/>\n</PROPERTIES>\n";
    };
    // The first character after white space separates the cases: "   <a/>" is set aside, while
    // "x<a/>" is kept although it holds the same tag. White space written as character references
    // or as a no-break space counts as well.
    const struct { juce::String text; Vetting expected; } cases[] = {
        { wrap ("/home/me/a&lt;b.bxstate"), Vetting::kept },
        { wrap ("&lt;a&gt;&lt;?p?&gt;x&lt;/a&gt;"), Vetting::setAside },
        { wrap ("   &lt;a/&gt;"), Vetting::setAside },
        { wrap ("&#9;&#10;&lt;a/&gt;"), Vetting::setAside },
        { wrap ("\xc2\xa0&lt;a/&gt;"), Vetting::setAside },
        { wrap ("&lt;!-- a comment --&gt;"), Vetting::setAside },
        { wrap ("x&lt;a/&gt;"), Vetting::kept },
    };
    for (const auto& c : cases)
    {
        file.deleteFile();
        // Removes the copy an earlier case set aside, so the text compared below can only come
        // from this one.
        standalone_settings::damagedCopyOf (file).deleteFile();
        // Plain UTF-8 without a byte order mark, and "\n" in place of JUCE's default "\r\n", so
        // the file's text can be compared exactly with the case's.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, "\n"));
        EXPECT_EQ (standalone_settings::vetSettingsFile (file), c.expected) << c.text;
        if (c.expected == Vetting::setAside)
        {
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (standalone_settings::damagedCopyOf (file).loadFileAsString(), c.text);
        }
        else
        {
            EXPECT_EQ (file.loadFileAsString(), c.text);
        }
    }
}
