#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The typefaces the editor draws with, compiled into the binary: DejaVu Sans regular, bold and bold
// oblique. With them the editor shows the same letters, with the same widths, on every machine,
// whatever fonts it has installed or lacks.
//
// JUCE finds the typeface of every font through the default look and feel, never through the look
// and feel a component draws with. So while an instance lives, the default look and feel is one
// that answers with these faces (the framework's own in everything else), and the typeface cache is
// emptied whenever that changes. Create and destroy instances on the message thread; the editor's
// look and feel holds one through a juce::SharedResourcePointer.
class EmbeddedTypefaces
{
public:
    EmbeddedTypefaces();
    ~EmbeddedTypefaces();

    // The face for a font of the default sans-serif family, by its weight and slant: bold italic is
    // the bold oblique face. Italic without bold, which the design does not use, draws upright.
    // Null for a font that names another family.
    juce::Typeface::Ptr forFont (const juce::Font&) const;

private:
    struct DefaultLookAndFeel;

    juce::Typeface::Ptr regular, bold, boldOblique;
    std::unique_ptr<DefaultLookAndFeel> defaultLookAndFeel;
    juce::WeakReference<juce::LookAndFeel> previousDefault;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};
