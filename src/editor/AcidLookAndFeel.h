#pragma once

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one visual style: dark olive panels, light text and thin glowing lines. The editor
// installs a single instance on itself, so every control, the preset bar, the tooltips, menus and
// dialogs draw with it. Its text is drawn in the typefaces compiled into the binary. While an
// instance lives it is also the framework's default look, so that the windows no component hands a
// look to (a menu shown on its own, the file chooser, a message box) draw in the instrument's style
// too; the newest live instance is the default.
class AcidLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AcidLookAndFeel();
    ~AcidLookAndFeel() override;

    // The framework's own widgets (lists, file browser, scroll bars, windows) in the instrument's colours.
    static juce::LookAndFeel_V4::ColourScheme colourScheme();

    // Alert windows with their icon drawn whole inside the window, in its left column.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    static juce::Rectangle<float> alertIconArea (const juce::AlertWindow&);

    // Tooltips laid out by tooltipLines, measured and drawn alike.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    // The lines a tooltip shows: broken only at spaces, never between a number and the word after it
    // ("0 dB"), and as even in length as the widest line allows.
    static juce::StringArray tooltipLines (const juce::String& text);
    static juce::Font tooltipFont();
    static constexpr float maxTooltipWidth = 400.0f;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // A file chooser's row: the framework draws size and date in dark grey whatever the row's colours,
    // unreadable on the instrument's dark panels; here every text of a row takes the row's colour.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // The proportion of the slider's travel at which its value arc (or a bar's fill) starts: the
    // value in the slider's fillOriginProperty where it has one, else the zero point for a range
    // that runs from below zero to above it, the start of travel otherwise.
    static float arcOriginProportion (juce::Slider&);
    static inline const juce::Identifier fillOriginProperty { "fillOrigin" };

    // The angles a knob's value arc spans, lower first; empty when no arc is drawn (the value sits
    // on the arc's origin).
    static juce::Range<float> valueArcAngles (juce::Slider&, float sliderPosProportional,
                                              float rotaryStartAngle, float rotaryEndAngle);

private:
    juce::SharedResourcePointer<EmbeddedTypefaces> typefaces;
};
