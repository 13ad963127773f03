/*
 * Turns the font data built into the binary into three typefaces and makes JUCE use them for its
 * default sans-serif family. The constructor loads the faces, then installs a default look and
 * feel that asks forFont first and falls back to JUCE's own lookup when it gets null. The
 * destructor puts the earlier default back.
 */
#include "editor/EmbeddedTypefaces.h"

#include "BrelvanixFontData.h"

namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

struct EmbeddedTypefaces::DefaultLookAndFeel : juce::LookAndFeel_V4
{
    explicit DefaultLookAndFeel (const EmbeddedTypefaces& t) : typefaces (t) {}

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (auto face = typefaces.forFont (font))
            return face;

        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

    // Refers back to the object that owns this look and feel, so it stays valid for as long as
    // this one lives.
    const EmbeddedTypefaces& typefaces;
};

EmbeddedTypefaces::EmbeddedTypefaces()
    : regular (load (BrelvanixFontData::DejaVuSans_ttf, BrelvanixFontData::DejaVuSans_ttfSize)),
      bold (load (BrelvanixFontData::DejaVuSansBold_ttf, BrelvanixFontData::DejaVuSansBold_ttfSize)),
      boldOblique (load (BrelvanixFontData::DejaVuSansBoldOblique_ttf, BrelvanixFontData::DejaVuSansBoldOblique_ttfSize)),
      defaultLookAndFeel (std::make_unique<DefaultLookAndFeel> (*this)),
      previousDefault (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel.get());
    // Faces found before now were the system's.
    juce::Typeface::clearTypefaceCache();
}

EmbeddedTypefaces::~EmbeddedTypefaces()
{
    // A default that someone else installed meanwhile is left in place. If the earlier one is
    // gone, the weak reference gives null and JUCE returns to its built-in look and feel.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == defaultLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault.get());

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr EmbeddedTypefaces::forFont (const juce::Font& font) const
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return nullptr;

    if (! font.isBold())
        return regular;

    return font.isItalic() ? boldOblique : bold;
}
