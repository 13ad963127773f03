/*
 * Lays out and paints the top band, and turns clicks on its buttons into calls of callbacks that
 * the owner sets. One table, buttonRows(), feeds both the constructor, which wires the buttons,
 * and resized(), which places them. State flows the other way through the setters, which change a
 * caption, a light or the lamp without reporting a click. Painting runs in two passes: band and
 * logo beneath the children, the sequencer lamp above them.
 */
#include "editor/panels/HeaderPanel.h"

#include "editor/Palette.h"

#include <cmath>

namespace brelvanix::ui
{

namespace
{
// Same top and height as the buttons. It starts 2 pixels after the Redo button, which ends at 698
// + 44 = 742.
const juce::Rectangle<int> presetBarArea { 744, 34, 420, 26 };

// Shared by the button's caption and the menu's items, so the two read alike.
juce::String qualityText (OscillatorQuality quality)
{
    return quality == OscillatorQuality::high ? "High" : "Standard";
}
} // namespace

HeaderPanel::HeaderPanel (PresetManager& presets) : presetBar (presets)
{
    // Clicks on the title art reach the design below.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (presetBar);

    // The "on" colour shows only while the toggle state is set, which setSequencerPageShown()
    // does.
    sequencerButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);

    // The rows are temporary, but each holds references to members of this panel, so what is set
    // through them stays after the loop.
    for (auto& row : buttonRows())
    {
        row.button.setTooltip (row.tooltip);
        // The capture refers to the panel's own std::function member, not to the row or a copy.
        // The callbacks are still empty here, and one assigned after construction is found when
        // the click comes.
        row.button.onClick = [&action = row.onClick]
        {
            // Calling an empty std::function throws, so a button whose callback was not set does
            // nothing.
            if (action != nullptr)
                action();
        };
        addAndMakeVisible (row.button);
    }
}

// Left of the preset bar, as tall as its buttons.
std::vector<HeaderPanel::ButtonRow> HeaderPanel::buttonRows()
{
    // Places are fixed pixels in the band, left to right with gaps of 2 to 6: MIDI ends at 404 +
    // 52 = 456 and the quality button starts at 462. A wider button needs its neighbours moved
    // too.
    return {
        { aboutButton, "About Brelvanix: version, your preset folder, keyboard shortcuts, licences", { 372, 34, 26, 26 },
          onAbout },
        { controllersButton, "MIDI controllers: which knob of your controller moves which control", { 404, 34, 52, 26 },
          onControllers },
        { zoomButton, "Zoom: the size of this window", { 594, 34, 52, 26 }, onZoom },
        { qualityButton,
          "Oscillator quality. Standard: the classic sound. High: oscillators without audible aliasing and "
          "no DC at the output, the same harmonics below 5 kHz; costs up to 1.4 times the voices' CPU. "
          "A change reaches each voice at its next note",
          { 462, 34, 68, 26 }, onQuality },
        { sequencerButton, "Show the pattern sequencer in place of the middle sections (the lamp is lit while it plays)",
          { 536, 34, 52, 26 },
          onSequencerPage },
        { undoButton, "Undo the last change (Ctrl+Z)", { 652, 34, 44, 26 }, onUndo },
        { redoButton, "Redo what was undone (Ctrl+Shift+Z)", { 698, 34, 44, 26 }, onRedo },
    };
}

void HeaderPanel::setZoomText (const juce::String& text)
{
    zoomButton.setButtonText (text);
}

void HeaderPanel::setQuality (OscillatorQuality quality)
{
    // Called on every tick of the editor: nothing to do while the quality stays.
    if (quality == shownQuality)
        return;
    // Starts as standard, matching the button's initial caption, so a first call with standard can
    // return early and still show the right text.
    shownQuality = quality;
    qualityButton.setButtonText (qualityText (quality));
}

juce::PopupMenu HeaderPanel::createQualityMenu (OscillatorQuality current)
{
    juce::PopupMenu menu;
    // The menu can outlive this panel, as it is shown asynchronously. The SafePointer turns null
    // when the panel is deleted, and a late pick is then dropped.
    juce::Component::SafePointer<HeaderPanel> self (this);
    for (const auto quality : { OscillatorQuality::standard, OscillatorQuality::high })
        menu.addItem (qualityText (quality), true, quality == current, [self, quality]
        {
            // The pick is only reported. The caption and the tick change once the owner passes the
            // new quality back in.
            if (self != nullptr && self->onQualityChosen != nullptr)
                self->onQualityChosen (quality);
        });
    return menu;
}

void HeaderPanel::showQualityMenu (OscillatorQuality current)
{
    // Returns at once, and the pick arrives later through the item's callback.
    createQualityMenu (current).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityButton));
}

void HeaderPanel::setSequencerPageShown (bool shown)
{
    // Without dontSendNotification, JUCE would treat the change as a click and call
    // onSequencerPage again.
    sequencerButton.setToggleState (shown, juce::dontSendNotification);
}

void HeaderPanel::setSequencerRunning (bool running)
{
    if (running == sequencerRunning)
        return;
    sequencerRunning = running;
    // Only the lamp is redrawn. The margin of 4 must stay larger than the halo's 2 in
    // paintOverChildren(), or a rim of the halo would remain when the lamp goes out.
    repaint (getSequencerLampArea().expanded (4.0f).getSmallestIntegerContainer());
}

// At the right end of the SEQ button, clear of its caption.
juce::Rectangle<float> HeaderPanel::getSequencerLampArea() const
{
    // Follows the button's bounds, so resized() must have run first. With the button at { 536, 34,
    // 52, 26 } the lamp is 6 by 6 at (577, 44).
    const auto button = sequencerButton.getBounds().toFloat();
    return { button.getRight() - 11.0f, button.getCentreY() - 3.0f, 6.0f, 6.0f };
}

// The lamp lies on a child button, which would cover anything drawn in paint().
void HeaderPanel::paintOverChildren (juce::Graphics& g)
{
    const auto lamp = getSequencerLampArea();
    if (sequencerRunning)
    {
        g.setColour (Palette::hot.withAlpha (0.3f));
        g.fillEllipse (lamp.expanded (2.0f));
        g.setColour (Palette::hot);
    }
    else
    {
        g.setColour (Palette::popup.withAlpha (0.7f));
    }
    g.fillEllipse (lamp);
}

void HeaderPanel::setUndoAvailable (bool canUndo, bool canRedo)
{
    undoButton.setEnabled (canUndo);
    redoButton.setEnabled (canRedo);
}

void HeaderPanel::resized()
{
    // These places do not depend on the panel's size; only the band's drawing follows the width.
    presetBar.setBounds (presetBarArea);
    for (auto& row : buttonRows())
        row.button.setBounds (row.bounds);
}

void HeaderPanel::paint (juce::Graphics& g)
{
    // The band is opaque over its full height, so it has to come before the logo.
    drawBand (g);
    drawLogo (g);
}

void HeaderPanel::drawBand (juce::Graphics& g)
{
    const auto width = getWidth();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141a0eu), 0.0f, 0.0f, juce::Colour (0xff0a0d08u), 0.0f,
                                             (float) height, false));
    g.fillRect (0, 0, width, height);

    // A decaying ring that falls across every 92-pixel period, like a plucked acid note.
    juce::Path wave;
    for (int x = 0; x <= width; x += 2)
    {
        // p is the position within the period, from 0 up to just below 1. The step of 2 divides
        // 92, so each period starts at exactly p = 0.
        const auto p = std::fmod ((float) x, 92.0f) / 92.0f;
        // A ramp from +0.55 to -0.55 plus a sine that dies away, about 6.4 cycles per period. y
        // grows downwards: it starts at 50 - 14 * 0.55 = 42.3, ends near 57 and then jumps back
        // up.
        const auto y = 50.0f - 14.0f * (0.55f * (1.0f - 2.0f * p) + 0.9f * std::sin (40.0f * p) * std::exp (-5.0f * p));

        if (x == 0)
            wave.startNewSubPath ((float) x, y);
        else
            wave.lineTo ((float) x, y);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (0.35f);
        strokeGlow (g, wave, Palette::accent.withAlpha (0.7f), 1.2f);
    }

    g.setColour (Palette::accent.withAlpha (0.6f));
    g.fillRect (0, 90, width, 1);
}

void HeaderPanel::drawLogo (juce::Graphics& g)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (46.0f, juce::Font::bold | juce::Font::italic), "BRELVANIX", 22.0f, 8.0f, 380.0f,
                          52.0f, juce::Justification::centredLeft, 1, 0.0f);

    juce::Path title;
    glyphs.createPath (title);

    g.setColour (Palette::accent.withAlpha (0.08f));
    // Strokes 10, 7.5, 5 and 2.5 wide overlap, so the faint colour builds up towards the outline
    // and looks like a glow.
    for (int n = 4; n >= 1; --n)
        g.strokePath (title, juce::PathStrokeType ((float) n * 2.5f));

    // A copy shifted 2.5 pixels down. It must precede the main fill, which leaves only its lower
    // edge showing.
    g.setColour (Palette::hot.withAlpha (0.75f));
    g.fillPath (title, juce::AffineTransform::translation (0.0f, 2.5f));

    // The gradient runs over the letters' real extent, not the taller text box, so both end
    // colours are reached.
    const auto bounds = title.getBounds();
    g.setGradientFill (juce::ColourGradient (Palette::osc, 0.0f, bounds.getY(), Palette::accent, 0.0f, bounds.getBottom(),
                                             false));
    g.fillPath (title);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (title, juce::PathStrokeType (0.8f));

    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.setColour (Palette::accent);
    g.drawText ("A C I D   B A S S   &   L E A D", juce::Rectangle<float> (26.0f, 62.0f, 260.0f, 16.0f),
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (10.5f, juce::Font::plain));
    g.setColour (Palette::textDim);
    g.drawText ("Ostrevane Works  v0.2.0", juce::Rectangle<float> (270.0f, 62.0f, 200.0f, 16.0f),
                juce::Justification::centredLeft, true);
}

} // namespace brelvanix::ui
