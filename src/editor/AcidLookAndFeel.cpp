/*
 * Draws the editor's widgets in one palette and keeps track of which live instance is the
 * framework's default look. The constructor sets the colours by identifier, and most drawing
 * methods read them back through findColour, so a widget's own colour can win over the shared one.
 * Tooltips are measured and drawn from one layout, and knobs and bars share one rule for where
 * their fill starts. Cases with no style of their own, such as alerts without an icon or sliders
 * that are not bars, go to the base class.
 */
#include "editor/AcidLookAndFeel.h"

#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
// The instances alive now, oldest first; only the message thread makes and ends them.
juce::Array<AcidLookAndFeel*>& liveInstances()
{
    // Made on the first call, so the list exists before the first instance adds itself.
    static juce::Array<AcidLookAndFeel*> instances;
    return instances;
}
} // namespace

juce::LookAndFeel_V4::ColourScheme AcidLookAndFeel::colourScheme()
{
    // The scheme takes its colours by position, so swapping two lines swaps their roles without a
    // compile error.
    return { Palette::popup,                 // window background
             Palette::panel,                 // widget background
             Palette::popup,                 // menu background
             Palette::outline,               // outline
             Palette::text,                  // default text
             Palette::panel.brighter (0.12f), // default fill
             juce::Colours::white,           // highlighted text
             Palette::accent.darker (0.9f),  // highlighted fill
             Palette::text };                // menu text
}

AcidLookAndFeel::AcidLookAndFeel()
{
    // First, since it sets every colour of the framework's widgets; the colours below override it.
    setColourScheme (colourScheme());

    // These are defaults for widgets that set no colour of their own: the About panel's text
    // editor, for one, sets a darker background on itself.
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
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, Palette::accent.withAlpha (0.3f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, Palette::text);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white);

    // Added at the end, which is what makes getLast() in the destructor the newest survivor.
    liveInstances().add (this);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

AcidLookAndFeel::~AcidLookAndFeel()
{
    // Taken out before a successor is chosen, so that getLast() cannot return the instance being
    // destroyed.
    liveInstances().removeFirstMatchingValue (this);

    // Only the current default hands over. With A made before B, ending A leaves B in place, while
    // ending B first brings A back; when none is left, nullptr restores the framework's own look.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (liveInstances().isEmpty() ? nullptr : liveInstances().getLast());
}

//==============================================================================
juce::Rectangle<float> AcidLookAndFeel::alertIconArea (const juce::AlertWindow& alert)
{
    // The window keeps an 80-pixel column left of its message for the icon; the icon sits in it
    // whole, level with the top of the message.
    constexpr float column = 80.0f, size = 50.0f;
    // The icon is 50 pixels, less in a window under 90 pixels high and never negative: a height of
    // 70 leaves 30. At full size it starts at x = (80 - 50) / 2 = 15.
    const auto room = juce::jmax (0.0f, juce::jmin (size, (float) alert.getHeight() - 40.0f));
    return { (column - room) / 2.0f, 26.0f, room, room };
}

void AcidLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    if (alert.getAlertType() == juce::MessageBoxIconType::NoIcon)
    {
        juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, textLayout);
        return;
    }

    // As the framework draws the window, except that its icon is drawn inside rather than hanging
    // off the top-left corner.
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // Keeps all that follows off the outermost pixel, where the outline has just been drawn.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto icon = alertIconArea (alert);
    const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
    const auto colour = warning ? Palette::hot : Palette::voice;
    juce::Path shape;

    if (warning)
        shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
    else
        shape.addEllipse (icon);

    g.setColour (colour.withAlpha (0.25f));
    g.fillPath (shape.createPathWithRoundedCorners (4.0f));
    g.setColour (colour);
    g.strokePath (shape.createPathWithRoundedCorners (4.0f), juce::PathStrokeType (1.5f));

    // NoIcon has already returned above, so what remains after warning and info is the question.
    const auto mark = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
    g.setFont (juce::Font (icon.getHeight() * 0.55f, juce::Font::bold));
    // A triangle is narrow at the top, so the mark is centred in its lower three quarters: a
    // 50-pixel icon moves it down by 6.25 pixels.
    g.drawText (mark, icon.withTrimmedTop (warning ? icon.getHeight() * 0.25f : 0.0f), juce::Justification::centred, false);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The 80 is the column width in alertIconArea; change both together or the message runs into
    // the icon. The height leaves room for the row of buttons.
    const juce::Rectangle<int> text (bounds.getX() + 80, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, text.toFloat());
}

//==============================================================================
juce::Font AcidLookAndFeel::tooltipFont()
{
    return juce::Font (13.0f, juce::Font::bold);
}

juce::StringArray AcidLookAndFeel::tooltipLines (const juce::String& text)
{
    // Lines are fitted with the font that layoutTooltip draws in; a different one here would make
    // the widths wrong.
    const auto font = tooltipFont();

    // Words, with a number joined to the word after it: "0 dB" never breaks.
    juce::StringArray words;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        // Two spaces in a row give an empty token, which would otherwise count as a word.
        if (word.isEmpty())
            continue;

        // The conditional yields a copy, whose life the reference extends, so replacing the list's
        // last entry below does not touch it.
        const auto& last = words.isEmpty() ? juce::String() : words[words.size() - 1];
        // A number needs a digit, so a lone "-" is not joined to what follows. A joined pair
        // contains a space and no longer passes the test: "10 20 Hz" becomes "10 20" and "Hz".
        if (last.isNotEmpty() && last.containsOnly ("0123456789.,+-%/") && last.containsAnyOf ("0123456789"))
            words.set (words.size() - 1, last + " " + word);
        else
            words.add (word);
    }

    // Fills each line with as many words as fit. A word wider than the limit still gets a line to
    // itself, so no text is lost and that line is simply too long.
    const auto wrap = [&words, &font] (float width)
    {
        juce::StringArray lines;
        for (const auto& word : words)
        {
            const auto candidate = lines.isEmpty() ? word : lines[lines.size() - 1] + " " + word;
            if (! lines.isEmpty() && font.getStringWidthFloat (candidate) <= width)
                lines.set (lines.size() - 1, candidate);
            else
                lines.add (word);
        }
        return lines;
    };

    // The fewest lines the widest tooltip needs, then the narrowest width that still needs no more:
    // the lines come out about even, with no lone word left at the end.
    const auto lines = wrap (maxTooltipWidth);
    // Throughout the search, wide is a width known to need no more lines than the maximum does.
    // Halving 400 until the gap is at most 1 takes nine rounds.
    float narrow = 0.0f, wide = maxTooltipWidth;
    while (wide - narrow > 1.0f)
    {
        // The conditional below picks which bound is assigned: middle becomes wide if the line
        // count still holds, otherwise narrow.
        const auto middle = (narrow + wide) / 2.0f;
        (wrap (middle).size() <= lines.size() ? wide : narrow) = middle;
    }
    // Wraps at wide, not at the last middle, which may have needed a line too many.
    return wrap (wide);
}

namespace
{
// Used for both measuring and drawing, so the box always fits the text it was sized for.
juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // The lines are already broken, so wrapping is off and the layout width below is far beyond
    // any tooltip; only the "\n" characters split the text.
    s.setWordWrap (juce::AttributedString::none);
    s.append (AcidLookAndFeel::tooltipLines (text).joinIntoString ("\n"), AcidLookAndFeel::tooltipFont(), colour);

    juce::TextLayout layout;
    layout.createLayout (s, 1.0e6f);
    return layout;
}
} // namespace

juce::Rectangle<int> AcidLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // The colour does not matter here, as this layout is only measured.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    // Rounded up so that no fraction of a glyph is cut off. The additions leave 7 pixels at each
    // side and 3 above and below, since the text is drawn centred.
    const auto w = (int) std::ceil (layout.getWidth() + 14.0f);
    const auto h = (int) std::ceil (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the area, away from the nearer edges. In an area from 0
    // to 1000, a 200-pixel tip starts at 588 for a pointer at 800 and at 124 for one at 100. What
    // would still stick out is pushed back inside.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void AcidLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);
    constexpr float cornerSize = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Half a pixel in, so that the one-pixel line lies wholly inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);

    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

void AcidLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The inset puts one-pixel outlines on whole pixels, and the maximum keeps the size from going
    // negative for a button with no width or height.
    const juce::Rectangle<float> area (0.5f, 0.5f,
                                       std::max ((float) button.getWidth() - 1.0f, 0.0f),
                                       std::max ((float) button.getHeight() - 1.0f, 0.0f));
    // Asked of the button, so one with its own on colour lights up in that colour. The background
    // colour passed in is ignored.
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

// The same size whatever the button's height, which is ignored.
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
    // Placed from the right edge, not from the button rectangle passed in: 8 pixels wide, pointing
    // down, from width - 16 to width - 8.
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
    // Ends at width - 18, two pixels short of the chevron drawn by drawComboBox; move one and the
    // other must follow.
    label.setBounds (4, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// Returns the label's own font, so a size set with setFont, like the About panel's title, is kept.
juce::Font AcidLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

// Values go through the slider's own mapping, so a skewed range gives the right place. The
// property holds a value in the slider's units, not a proportion.
float AcidLookAndFeel::arcOriginProportion (juce::Slider& slider)
{
    // A control may name the value its fill grows from (its default, say).
    if (const auto* origin = slider.getProperties().getVarPointer (fillOriginProperty))
        return (float) slider.valueToProportionOfLength ((double) *origin);

    // Zero must lie strictly inside the range: an even -24 to 24 gives 0.5, while -60 to 0 counts
    // as one-sided and fills from the start.
    const auto bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    return bipolar ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
}

// From 4 to 9 radians with the origin halfway, at 6.5, a position of 0.75 gives 6.5 to 7.75 and
// one of 0.25 gives 5.25 to 6.5.
juce::Range<float> AcidLookAndFeel::valueArcAngles (juce::Slider& slider, float pos,
                                                    float startAngle, float endAngle)
{
    const auto a = startAngle + pos * (endAngle - startAngle);
    const auto o = startAngle + arcOriginProportion (slider) * (endAngle - startAngle);

    // The tolerance absorbs rounding, so a value resting on its origin gives an empty range and
    // drawRotarySlider skips the arc.
    if (std::abs (a - o) <= 0.01f)
        return {};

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

    // For a bar, sliderPos is a pixel position and not a proportion, so the origin is turned into
    // pixels before the two are compared.
    const auto ox = (float) x + arcOriginProportion (slider) * (float) width;
    const auto lo = std::min (sliderPos, ox);
    const auto hi = std::max (sliderPos, ox);

    // A bipolar bar grows out of its zero point and keeps a visible sliver there.
    const auto bipolar = ox > (float) x;
    // Widened by one pixel on each side, so a value at the origin leaves a 2-pixel sliver centred
    // on it. A one-sided bar starts at the edge and is at least 2 pixels wide.
    const auto left = bipolar ? lo - 1.0f : lo;
    const auto barWidth = bipolar ? std::max (hi - lo + 2.0f, 2.0f) : std::max (hi - lo, 2.0f);

    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (0.8f));
    // The sliver at the zero point of a bar at its default is a marker, not a fill: drawn full
    // height it would cross the value's figures ("1|20 BPM"), so it keeps to the bar's edges.
    if (bipolar && barWidth <= 3.0f)
    {
        // Reached when the value is within a pixel of the origin. The ticks are 3 pixels high, or
        // a fifth of a low bar: 2 for a height of 10.
        const auto tick = std::min (3.0f, (float) height / 5.0f);
        g.fillRect (left, (float) y, barWidth, tick);
        g.fillRect (left, (float) (y + height) - tick, barWidth, tick);
        return;
    }
    g.fillRoundedRectangle (left, (float) y, barWidth, (float) height, 3.0f);
}

void AcidLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float pos, float startAngle, float endAngle, juce::Slider& slider)
{
    // Leaves 6 pixels on every side for the glow around the arc. A 60 by 60 knob gets r = 24 and
    // its centre at 30, 30.
    const auto rw = (float) std::max (width - 12, 0);
    const auto rh = (float) std::max (height - 12, 0);
    const auto cx = (float) x + 6.0f + rw / 2.0f;
    const auto cy = (float) y + 6.0f + rh / 2.0f;
    const auto r = std::min (rw, rh) / 2.0f;
    const auto a = startAngle + pos * (endAngle - startAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    juce::Path track;
    track.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, startAngle, endAngle, true);
    g.setColour (Palette::outline.withAlpha (0.9f));
    g.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Empty at the origin, where only the grey track shows.
    const auto arcAngles = valueArcAngles (slider, pos, startAngle, endAngle);

    if (! arcAngles.isEmpty())
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, arcAngles.getStart(), arcAngles.getEnd(), true);
        strokeGlow (g, arc, fill, 3.0f);
    }

    // The body's radius is 0.69 r, so the pointer, which ends at 0.64 r, stays on it. With r = 24
    // the body reaches 16.56, the pointer 15.36 and the track 21.
    const auto d = 1.38f * r;
    const juce::Rectangle<float> body (cx - d / 2.0f, cy - d / 2.0f, d, d);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff35422au), cx - d / 2.0f, cy - d / 2.0f,
                                             juce::Colour (0xff0b0f08u), cx + d / 2.0f, cy + d / 2.0f, false));
    g.fillEllipse (body);

    g.setColour (fill.withAlpha (0.35f));
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // Angles run clockwise from the top, hence sine for x and minus cosine for y: an angle of 0
    // points straight up.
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
    // A null face means the embedded set has none for this font, and the framework then looks for
    // one.
    if (auto face = typefaces->forFont (font))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void AcidLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                          bool isDirectory, bool isItemSelected, int,
                                          juce::DirectoryContentsDisplayComponent& list)
{
    // The list's interface is not itself a Component, so the cast is needed to reach colours set
    // on the list; failing that, this look's own colours serve.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto colourOf = [this, listComponent] (int id)
    { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    // Also where the file name starts, so the names line up whether or not a row has an icon.
    constexpr int iconWidth = 32;
    // The file's own icon comes first, then the framework's folder or document picture, and
    // nothing if that is null. Small images are centred, not enlarged.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, iconWidth - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, juce::Rectangle<float> (2.0f, 2.0f, iconWidth - 4.0f, (float) height - 4.0f),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    const auto text = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                               : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (text);
    g.setFont ((float) height * 0.7f);

    // Folders and rows of up to 450 pixels give the name the whole width and show neither size nor
    // date.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, iconWidth, 0, width - iconWidth, height, juce::Justification::centredLeft, 1);
        return;
    }

    // At a width of 600 the name runs from 32 to 420, the size from 420 to 472 and the date from
    // 480 to 592.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, iconWidth, 0, sizeX - iconWidth, height, juce::Justification::centredLeft, 1);

    // Size and date a step quieter than the name, readable on the row's own background either way.
    g.setFont ((float) height * 0.55f);
    // On a selected row the dim colour gives way to the highlighted text colour, which is chosen
    // to stand out on the highlight.
    g.setColour (isItemSelected ? text : Palette::textDim);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}
