/*
 * Sets the default colours for the editor's JUCE widgets and paints its buttons, combo boxes, bars
 * and dials. The constructor fills the colour table once; the drawing methods then run on each
 * repaint, taking some colours from the component and the rest straight from the palette. Bars and
 * dials share one rule for where their coloured fill begins, so a value reads the same in both
 * shapes. Slider styles without a drawing of their own here, and fonts without a typeface of their
 * own, fall back to LookAndFeel_V4.
 */
#include "editor/AcidLookAndFeel.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

AcidLookAndFeel::AcidLookAndFeel()
{
    // These are defaults: a component that sets the same colour id itself wins wherever findColour
    // is used. The drawing code below reads the panel fill, the combo box arrow and the off-state
    // button outline directly from Palette, so changing those ids on one component does not alter
    // them.
    setColour (juce::ComboBox::backgroundColourId, Palette::panel);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::arrowColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::popup);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent.darker (0.9f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, Palette::panel);
    setColour (juce::TextButton::buttonOnColourId, Palette::hot.darker (0.1f));
    setColour (juce::TextButton::textColourOffId, Palette::textDim);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::backgroundColourId, Palette::panel);
    setColour (juce::Label::textColourId, Palette::textDim);
    setColour (juce::AlertWindow::backgroundColourId, Palette::popup);
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::AlertWindow::outlineColourId, Palette::hot);
    setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::outlineColourId, Palette::outline);
    setColour (juce::CaretComponent::caretColourId, Palette::accent);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::popup);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::tilt);
    setColour (juce::BubbleComponent::backgroundColourId, Palette::popup);
    setColour (juce::BubbleComponent::outlineColourId, Palette::tilt);
}

void AcidLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half-pixel inset puts a 1-pixel outline exactly on the pixel grid: for a width of 60 the
    // edge runs from 0.5 to 59.5 and its stroke covers 0 to 60. The max calls keep the size from
    // going negative while a button has no size yet.
    const juce::Rectangle<float> area (0.5f, 0.5f,
                                       std::max ((float) button.getWidth() - 1.0f, 0.0f),
                                       std::max ((float) button.getHeight() - 1.0f, 0.0f));
    // Looked up on the button rather than taken from Palette, so a single button can be given its
    // own light.
    const auto on = button.findColour (juce::TextButton::buttonOnColourId);

    if (! button.getToggleState())
    {
        // Pressing an off button looks like hovering it: the light is kept for the on state.
        g.setColour (shouldDrawButtonAsHighlighted ? Palette::panel.brighter (0.12f) : Palette::panel);
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
        return;
    }

    g.setColour (on.withAlpha (shouldDrawButtonAsDown ? 0.75f : 0.55f));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on.brighter (0.3f));
    g.drawRoundedRectangle (area, 3.0f, 1.4f);
    g.setColour (on.withAlpha (0.18f));
    g.drawRoundedRectangle (area.expanded (1.5f), 4.0f, 2.0f);
}

juce::Font AcidLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (11.5f, juce::Font::bold);
}

juce::Font AcidLookAndFeel::getPopupMenuFont()
{
    return juce::Font (13.0f, juce::Font::plain);
}

void AcidLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.5f, 0.5f,
                                       std::max ((float) width - 1.0f, 0.0f),
                                       std::max ((float) height - 1.0f, 0.0f));
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path chevron;
    // A downward triangle between 16 and 8 pixels from the right edge, centred on the height: a
    // 100 by 24 box gets corners (84, 10), (92, 10) and (88, 15).
    chevron.addTriangle (w - 16.0f, h / 2.0f - 2.0f, w - 8.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f + 3.0f);
    g.setColour (Palette::accent);
    g.fillPath (chevron);
}

juce::Font AcidLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (12.5f, juce::Font::plain);
}

void AcidLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts at 4 and ends 18 pixels before the right edge, which leaves 2 pixels before the arrow
    // drawn in drawComboBox. Change the two together.
    label.setBounds (4, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font AcidLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

// Returns a proportion of the slider's length, not a value. A named origin is given in the
// slider's own units and takes precedence; it is converted through the slider, so any skew is
// respected. Both are needed by drawLinearSlider and valueArcAngles.
float AcidLookAndFeel::arcOriginProportion (juce::Slider& slider)
{
    // A control may name the value its fill grows from (its default, say).
    if (const auto* origin = slider.getProperties().getVarPointer (fillOriginProperty))
        return (float) slider.valueToProportionOfLength ((double) *origin);

    // Both comparisons are strict: -12 to 12 without skew starts at 0.5, while 0 to 10 and -10 to
    // 0 both fill from the minimum.
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    return bipolar ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
}

juce::Range<float> AcidLookAndFeel::valueArcAngles (juce::Slider& slider, float pos,
                                                    float startAngle, float endAngle)
{
    const auto a = startAngle + pos * (endAngle - startAngle);
    const auto o = startAngle + arcOriginProportion (slider) * (endAngle - startAngle);

    // Within a hundredth of a radian of the origin there is nothing worth filling; the empty range
    // makes drawRotarySlider leave out the arc.
    if (std::abs (a - o) <= 0.01f)
        return {};

    // Ordered because a value below the origin gives a smaller angle, and juce::Range does not
    // accept an end before its start. With angles 0 to 4 and the origin at 0.5, pos 0.25 gives 1
    // to 2 and pos 0.75 gives 2 to 3.
    return { std::min (a, o), std::max (a, o) };
}

void AcidLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float minSliderPos, float maxSliderPos,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearBar)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    g.setColour (Palette::panel);
    g.fillRoundedRectangle ((float) x, (float) y, (float) width, (float) height, 3.0f);

    // sliderPos arrives as a pixel position, so the origin is turned into one as well before the
    // two are compared.
    const auto ox = (float) x + arcOriginProportion (slider) * (float) width;
    const auto lo = std::min (sliderPos, ox);
    const auto hi = std::max (sliderPos, ox);

    // A bipolar bar grows out of its zero point and keeps a visible sliver there.
    const auto bipolar = ox > (float) x;
    // The extra pixel on each side applies to any origin right of the left edge, including a named
    // one. With x 0, width 200 and the origin at 100, position 150 draws from 99 with width 52,
    // and position 100 still draws 2 pixels from 99.
    const auto left = bipolar ? lo - 1.0f : lo;
    const auto barWidth = bipolar ? std::max (hi - lo + 2.0f, 2.0f) : std::max (hi - lo, 2.0f);

    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (0.8f));
    g.fillRoundedRectangle (left, (float) y, barWidth, (float) height, 3.0f);
}

void AcidLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float pos, float startAngle, float endAngle, juce::Slider& slider)
{
    // Leaves a 6-pixel margin on every side and takes the radius from the shorter side: 60 by 48
    // gives a centre of (30, 24) and r = 18.
    const auto rw = (float) std::max (width - 12, 0);
    const auto rh = (float) std::max (height - 12, 0);
    const auto cx = (float) x + 6.0f + rw / 2.0f;
    const auto cy = (float) y + 6.0f + rh / 2.0f;
    const auto r = std::min (rw, rh) / 2.0f;
    // The same mapping as in valueArcAngles, so the pointer lines up with the value end of the
    // arc.
    const auto a = startAngle + pos * (endAngle - startAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    juce::Path track;
    track.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, startAngle, endAngle, true);
    g.setColour (Palette::outline.withAlpha (0.9f));
    g.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto arcAngles = valueArcAngles (slider, pos, startAngle, endAngle);

    if (! arcAngles.isEmpty())
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, arcAngles.getStart(), arcAngles.getEnd(), true);
        strokeGlow (g, arc, fill, 3.0f);
    }

    // The body's radius is 0.69 r, just beyond the pointer's tip at 0.64 r; with r = 18 that is
    // 12.4 against 11.5, inside the track at 15.
    const auto d = 1.38f * r;
    const juce::Rectangle<float> body (cx - d / 2.0f, cy - d / 2.0f, d, d);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff35422au), cx - d / 2.0f, cy - d / 2.0f,
                                             juce::Colour (0xff0b0f08u), cx + d / 2.0f, cy + d / 2.0f, false));
    g.fillEllipse (body);

    g.setColour (fill.withAlpha (0.35f));
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // JUCE measures these angles clockwise from twelve o'clock, hence sine for x and minus cosine
    // for y: angle 0 points up and a quarter turn points right.
    pointer.startNewSubPath (cx + 0.22f * r * std::sin (a), cy - 0.22f * r * std::cos (a));
    pointer.lineTo (cx + 0.64f * r * std::sin (a), cy - 0.64f * r * std::cos (a));
    strokeGlow (g, pointer, juce::Colours::white, 2.0f);
}

juce::Font AcidLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (12.0f, juce::Font::plain);
}

juce::Typeface::Ptr AcidLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A null face means there is no match here, and the base class then chooses one, so text still
    // gets a typeface.
    if (auto face = typefaces->forFont (font))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
