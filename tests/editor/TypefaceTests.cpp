#include "editor/AcidLookAndFeel.h"
#include "editor/EmbeddedTypefaces.h"
#include "editor/PluginEntry.h"
#include "plugin/BrelvanixProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Set in the environment of a child run of this program: the test below then paints the editor into
// that PNG file instead of being skipped.
constexpr const char* paintTarget = "BRELVANIX_TEST_PAINT_EDITOR_TO";

void setEnvironment (const char* name, const juce::String& value)
{
#if JUCE_WINDOWS
    _putenv_s (name, value.toRawUTF8());
#else
    if (value.isEmpty())
        unsetenv (name);
    else
        setenv (name, value.toRawUTF8(), 1);
#endif
}

// The editor of a fresh processor as it first appears, before any audio or timer tick.
juce::Image paintFreshEditor()
{
    BrelvanixProcessor processor (PluginEntry::openEditor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    return editor->createComponentSnapshot (editor->getLocalBounds(), false);
}

// The picture as it comes back from a PNG file, for comparing with one that was read from a file.
juce::Image throughPng (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
}

// How far the ink of one glyph leans: the mean x of its inked pixels in the top quarter of the ink
// minus that in the bottom quarter, in pixels.
float leanOf (const juce::Font& font, const juce::String& glyph)
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (glyph, image.getBounds(), juce::Justification::centred, false);
    }

    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    const auto meanX = [&image] (int fromY, int toY)
    {
        double sum = 0.0;
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    sum += x;
                    ++count;
                }
        return count > 0 ? (float) (sum / count) : 0.0f;
    };

    if (bottom < top)
        return 0.0f;

    const auto quarter = (bottom - top + 1) / 4;
    return meanX (top, top + quarter) - meanX (bottom + 1 - quarter, bottom + 1);
}
} // namespace

TEST (EmbeddedTypefaces, EveryFontOfTheDesignDrawsWithAnEmbeddedFace)
{
    AcidLookAndFeel lnf;
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;

    // JUCE asks the default look and feel for every typeface, whichever look and feel draws.
    for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold, juce::Font::bold | juce::Font::italic })
    {
        for (const auto height : { 10.0f, 10.5f, 11.5f, 12.5f, 13.0f, 46.0f })
        {
            const juce::Font font (height, style);
            const auto expected = typefaces->forFont (font);
            ASSERT_NE (expected, nullptr);
            EXPECT_EQ (font.getTypefacePtr(), expected) << "style " << style << ", height " << height;
            EXPECT_EQ (lnf.getTypefaceForFont (font), expected);
        }
    }

    const juce::Font plain (13.0f, juce::Font::plain);
    const juce::Font bold (13.0f, juce::Font::bold);
    const juce::Font boldItalic (13.0f, juce::Font::bold | juce::Font::italic);
    EXPECT_NE (plain.getTypefacePtr(), bold.getTypefacePtr());
    EXPECT_NE (bold.getTypefacePtr(), boldItalic.getTypefacePtr());
    // Italic alone is not part of the design: it draws upright.
    EXPECT_EQ (juce::Font (13.0f, juce::Font::italic).getTypefacePtr(), plain.getTypefacePtr());

    // A font that names a family of its own is left to the system.
    EXPECT_EQ (typefaces->forFont (juce::Font ("DejaVu Serif", 13.0f, juce::Font::plain)), nullptr);

    // Bold letters are wider, and the title face leans while the bold one stands upright.
    EXPECT_GT (bold.getStringWidthFloat ("OSCILLATOR"), plain.getStringWidthFloat ("OSCILLATOR") * 1.05f);
    EXPECT_GT (leanOf (juce::Font (100.0f, juce::Font::bold | juce::Font::italic), "I"), 8.0f);
    EXPECT_LT (std::abs (leanOf (juce::Font (100.0f, juce::Font::bold), "I")), 1.0f);
}

TEST (EmbeddedTypefaces, TheFacesStayWhileAnyEditorLooksAndGoWithTheLast)
{
    auto& frameworkDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::Font title (13.0f, juce::Font::bold | juce::Font::italic);

    auto first = std::make_unique<AcidLookAndFeel>();
    const auto embedded = first->getTypefaceForFont (title);
    EXPECT_EQ (juce::Font (title).getTypefacePtr(), embedded);

    {
        AcidLookAndFeel second;
        first.reset();
        EXPECT_EQ (juce::Font (title).getTypefacePtr(), embedded) << "the second editor still shows them";
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
    }

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
}

// Runs only as a child of the test below, which names the picture to write.
TEST (EmbeddedTypefaces, PaintsTheEditorForAChildRun)
{
    const auto target = juce::SystemStats::getEnvironmentVariable (paintTarget, {});
    if (target.isEmpty())
        GTEST_SKIP() << "runs as a child of DrawsTheSameWhateverFontsTheMachineHas";

    const auto image = paintFreshEditor();
    juce::File file (target);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// The fonts installed on a machine are what JUCE finds through its font path: here none at all, or
// only a face of another family, which JUCE would then take as its default sans-serif. The editor
// looks the same, pixel for pixel, as with this machine's own fonts.
TEST (EmbeddedTypefaces, DrawsTheSameWhateverFontsTheMachineHas)
{
    const auto here = throughPng (paintFreshEditor());
    ASSERT_TRUE (here.isValid());
    const auto folder = juce::File::createTempFile ("fonts");
    ASSERT_TRUE (folder.createDirectory());

    struct FontPath
    {
        const char* description;
        juce::String path;
    };
    std::vector<FontPath> fontPaths { { "the same fonts", juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {}) } };

#if JUCE_LINUX
    const auto none = folder.getChildFile ("none");
    const auto other = folder.getChildFile ("other");
    ASSERT_TRUE (none.createDirectory() && other.createDirectory());
    const juce::File serif ("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_TRUE (serif.existsAsFile()) << "fonts-dejavu-core is installed";
    ASSERT_TRUE (serif.copyFileTo (other.getChildFile (serif.getFileName())));
    fontPaths.push_back ({ "no fonts at all", none.getFullPathName() });
    fontPaths.push_back ({ "only a serif face", other.getFullPathName() });
#endif

    const auto previousFontPath = juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {});

    for (const auto& fontPath : fontPaths)
    {
        const auto picture = folder.getChildFile ("editor.png");
        picture.deleteFile();
        setEnvironment ("JUCE_FONT_PATH", fontPath.path);
        setEnvironment (paintTarget, picture.getFullPathName());

        juce::ChildProcess child;
        const auto started = child.start (juce::StringArray {
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=EmbeddedTypefaces.PaintsTheEditorForAChildRun" });
        const auto output = started ? child.readAllProcessOutput() : juce::String();
        const auto finished = started && child.waitForProcessToFinish (120000);

        setEnvironment (paintTarget, {});
        setEnvironment ("JUCE_FONT_PATH", previousFontPath);

        ASSERT_TRUE (finished) << fontPath.description;
        ASSERT_EQ (child.getExitCode(), 0u) << fontPath.description << "\n" << output;

        const auto there = juce::ImageFileFormat::loadFrom (picture);
        ASSERT_TRUE (there.isValid()) << fontPath.description;
        ASSERT_EQ (there.getBounds(), here.getBounds()) << fontPath.description;

        int differing = 0;
        for (int y = 0; y < here.getHeight(); ++y)
            for (int x = 0; x < here.getWidth(); ++x)
                differing += here.getPixelAt (x, y) != there.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "pixels that differ with " << fontPath.description;
    }

    folder.deleteRecursively();
}
