#pragma once

#include "editor/EmbeddedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one visual style: dark olive panels, light text and thin glowing lines. The editor
// installs a single instance on itself, so every control, the preset bar, the tooltips, menus and
// dialogs draw with it. Its text is drawn in the typefaces compiled into the binary.
class AcidLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AcidLookAndFeel();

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
