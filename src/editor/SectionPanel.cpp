/*
 * Turns a section's table of rows into live controls and draws the titled box around them. The
 * constructor copies the rows, fills in missing colours and builds a component per row; resized()
 * then places them from the rows' bounds. Components are bound to parameters through the host's
 * state, and a right-click goes through showParameterMenu(), which joins the host's menu with the
 * section's own items. Later calls find a control again by its parameter ID, to dim it or to
 * change a knob's text. The IDs, captions and notes are kept as plain pointers, so their text must
 * outlive the panel.
 */
#include "editor/SectionPanel.h"

#include "editor/ControllerLearning.h"
#include "editor/FigureText.h"

#include "editor/Palette.h"
#include "params/Parameters.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace brelvanix::ui
{

namespace
{
// Every knob of every section stands on the same row: caption above, value box below.
constexpr int knobTop = 50, knobWidth = 72, knobHeight = 82, knobCaptionHeight = 14;
constexpr int comboCaptionHeight = 16, comboHeight = 24;
// The caption rises 16 pixels but is 14 high, which leaves a gap of 2 above the segments.
constexpr int selectorCaptionHeight = 14, selectorCaptionRise = 16;

juce::Font captionFont()
{
    return juce::Font (10.5f, juce::Font::bold);
}

// An ID that is no choice parameter stops a debug build; otherwise the control gets an empty list.
juce::StringArray choicesOf (juce::AudioProcessorValueTreeState& state, const char* paramID)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (paramID)))
        return choice->choices;

    jassertfalse;
    return {};
}

// The ID must exist in the state, since the result is a reference and has no way to say "not
// found".
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, const char* paramID)
{
    auto* parameter = state.getParameter (paramID);
    jassert (parameter != nullptr);
    return *parameter;
}

// Where a control's caption sits, given where the control sits; empty when it has none.
juce::Rectangle<int> captionBounds (const ControlSpec& row, juce::Rectangle<int> b)
{
    switch (row.kind)
    {
        case ControlKind::knob:
            return { b.getX(), b.getY() - knobCaptionHeight, b.getWidth(), knobCaptionHeight };
        case ControlKind::combo:
            return { b.getX(), b.getY() - comboCaptionHeight, b.getWidth(), comboCaptionHeight };
        case ControlKind::selector:
            // Only the first character is looked at, so a row without a caption needs an empty
            // string, not a null pointer.
            if (*row.caption == 0)
                return {};
            return { b.getX(), b.getY() - selectorCaptionRise, b.getWidth(), selectorCaptionHeight };
        case ControlKind::toggle:
        case ControlKind::invertArrow:
            break;
    }

    return {};
}

// How far a dimmed control fades: enough to read as inactive, never so far that it looks gone.
float dimmedAlpha (ControlKind kind)
{
    switch (kind)
    {
        case ControlKind::combo:
        case ControlKind::toggle:
            return 0.4f;
        case ControlKind::knob:
        case ControlKind::selector:
        case ControlKind::invertArrow:
            break;
    }
    return 0.35f;
}

constexpr float dimmedCaptionAlpha = 0.5f;
} // namespace

//==============================================================================
ControlSpec knob (const char* paramID, const char* caption, int dx, const char* tooltip, juce::Colour colour)
{
    // A negative `dx` is kept as it is and counts from the right edge; resized() resolves it,
    // because the section's width is not known here.
    return { ControlKind::knob, paramID, caption, { dx, knobTop, knobWidth, knobHeight }, tooltip, colour };
}

ControlSpec combo (const char* paramID, const char* caption, int x, int y, int width, const char* tooltip)
{
    // `y` is the caption's top, while the row stores the box's bounds. With y = 50 the box starts
    // at 66, and captionBounds() takes the 16 off again to put the caption back at 50.
    return { ControlKind::combo, paramID, caption, { x, y + comboCaptionHeight, width, comboHeight }, tooltip, {} };
}

ControlSpec selector (const char* paramID, const char* caption, juce::Rectangle<int> bounds, juce::Colour colour,
                      const char* tooltip)
{
    return { ControlKind::selector, paramID, caption, bounds, tooltip, colour };
}

ControlSpec toggle (const char* paramID, const char* text, juce::Rectangle<int> bounds, juce::Colour colour,
                    const char* tooltip)
{
    return { ControlKind::toggle, paramID, text, bounds, tooltip, colour };
}

ControlSpec invertArrow (const char* paramID, juce::Rectangle<int> bounds, const char* tooltip)
{
    return { ControlKind::invertArrow, paramID, "", bounds, tooltip, {} };
}

//==============================================================================
SectionPanel::SectionPanel (ControlHost& h, const Section& s, const std::vector<ControlSpec>& table)
    : host (h), section (s)
{
    // Clicks between the controls reach the design below, as if the section were only painted.
    setInterceptsMouseClicks (false, true);

    // Room for the whole table up front, so the vector does not move its controls while it is
    // being filled.
    controls.reserve (table.size());
    for (const auto& row : table)
    {
        controls.push_back ({ row, nullptr, nullptr, std::make_shared<juce::String>(), {} });
        // From here on the row holds the colour to use, so the builders need not know about the
        // section's fallback.
        if (controls.back().row.colour.isTransparent())
            controls.back().row.colour = section.colour;
    }

    for (auto& control : controls)
        build (control);
}

SectionPanel::~SectionPanel() = default;

void SectionPanel::setSectionBounds (juce::Rectangle<int> bounds)
{
    // A section at (100, 50) sized 200 x 120 becomes a component at (96, 46) sized 208 x 128;
    // getSectionBounds() takes the margin off again.
    setBounds (bounds.expanded (glowMargin));
}

void SectionPanel::build (Control& control)
{
    // Each builder has to leave its component in `control.component`, which is dereferenced right
    // after the switch. A new kind needs a case here, in captionBounds() and in dimmedAlpha().
    switch (control.row.kind)
    {
        case ControlKind::knob: buildKnob (control); break;
        case ControlKind::combo: buildCombo (control); break;
        case ControlKind::selector: buildSelector (control); break;
        case ControlKind::toggle:
        case ControlKind::invertArrow: buildButton (control); break;
    }
    // So that learning a hardware controller finds the control and its tooltip can name one.
    markParameter (*control.component, control.row.paramID);
}

void SectionPanel::buildKnob (Control& control)
{
    const auto& row = control.row;
    auto& state = host.getParameterState();
    auto owned = std::make_unique<ParameterKnob>();
    // The callbacks below capture this reference. It stays valid when `owned` is moved into the
    // control at the end, since only the pointer moves and the knob itself stays where it is.
    auto& slider = *owned;

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    slider.setColour (juce::Slider::rotarySliderFillColourId, row.colour);
    slider.setColour (juce::Slider::trackColourId, row.colour.withAlpha (0.5f));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setTooltip (row.tooltip);

    control.caption = std::make_unique<juce::Label>();
    control.caption->setText (row.caption, juce::dontSendNotification);
    control.caption->setFont (captionFont());
    control.caption->setJustificationType (juce::Justification::centred);
    control.caption->setTooltip (row.tooltip);

    addAndMakeVisible (slider);
    addAndMakeVisible (*control.caption);

    const juce::String paramID = row.paramID;
    // A knob has a value box of its own to type into, so its menu opens that one; the other kinds
    // go through the host's dialog.
    slider.onContextMenu = [this, paramID, &slider] { showParameterMenu (paramID, slider, [&slider] { slider.showTextBox(); }); };

    // Made before the text functions are set: the wrapper below keeps whatever text function the
    // slider has by then, and one installed afterwards would replace the wrapper.
    control.attachment = std::make_unique<SliderAttachment> (state, paramID, slider);

    // The parameter's own text, as hosts show it, drawn in a fixed width (see FigureText); or,
    // while the section says so, what the value means right now (see showTextInstead).
    slider.textFromValueFunction = [hostText = slider.textFromValueFunction, instead = control.textInstead] (double v)
    {
        // The string is read through the shared pointer at each call, so showTextInstead() can
        // change the text without setting a new function.
        if (instead->isNotEmpty())
            return *instead;
        return FigureText::aligned (hostText != nullptr ? hostText (v) : juce::String (v));
    };
    // Setting the function does not rewrite the text already in the box, so it is asked for once
    // here.
    slider.updateText();

    if (auto* parameter = state.getParameter (paramID))
    {
        // getDefaultValue() is normalised to 0 ... 1, while the slider works in the parameter's
        // own range, hence the conversion.
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

        // A typed value is read as the parameter reads it; a text that is no value leaves the knob
        // where it is, and the value box shows the old value again.
        slider.valueFromTextFunction = [parameter, &slider] (const juce::String& text)
        {
            // The box is edited starting from the aligned text it shows, so the alignment is taken
            // out before the parameter parses it.
            if (const auto value = plainValueForText (*parameter, FigureText::withoutAlignment (text)))
                return (double) *value;
            return slider.getValue();
        };
    }

    control.component = std::move (owned);
}

void SectionPanel::buildCombo (Control& control)
{
    const auto& row = control.row;
    auto& state = host.getParameterState();
    auto owned = std::make_unique<ParameterComboBox>();
    auto& box = *owned;

    // Item IDs start at 1 because a JUCE combo box keeps 0 for "nothing selected": choice 0 is
    // item 1. The list is filled before the attachment is made, so that the parameter's current
    // choice has an item to select.
    box.addItemList (choicesOf (state, row.paramID), 1);
    box.setTooltip (row.tooltip);

    control.caption = std::make_unique<juce::Label>();
    control.caption->setText (row.caption, juce::dontSendNotification);
    control.caption->setFont (captionFont());
    control.caption->setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (box);
    addAndMakeVisible (*control.caption);

    // The wheel steps through the choices (ParameterComboBox).
    const juce::String paramID = row.paramID;
    box.onContextMenu = [this, paramID, &box] { showMenuWithDialog (paramID, box); };

    control.attachment = std::make_unique<ComboBoxAttachment> (state, paramID, box);
    control.component = std::move (owned);
}

void SectionPanel::buildSelector (Control& control)
{
    const auto& row = control.row;
    auto& state = host.getParameterState();

    // Without a caption the label stays null, which resized() and setDimmed() check for.
    if (*row.caption != 0)
    {
        control.caption = std::make_unique<juce::Label> (juce::String(), row.caption);
        control.caption->setFont (captionFont());
        control.caption->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*control.caption);
    }

    // Each click on a segment is one step of the undo history.
    auto owned = std::make_unique<Segmented> (parameterOf (state, row.paramID), choicesOf (state, row.paramID),
                                              row.colour, &state);
    auto& segmented = *owned;
    segmented.setTooltip (row.tooltip);
    addAndMakeVisible (segmented);

    const juce::String paramID = row.paramID;
    segmented.onContextMenu = [this, paramID, &segmented] { showMenuWithDialog (paramID, segmented); };

    // `control.attachment` stays empty for this kind, because a Segmented holds the attachment to
    // its parameter itself.
    control.component = std::move (owned);
}

void SectionPanel::buildButton (Control& control)
{
    const auto& row = control.row;
    auto& state = host.getParameterState();
    const juce::String paramID = row.paramID;
    // The two kinds are different types, so each branch stores its own and leaves a plain Button
    // pointer for the steps they share.
    juce::Button* button = nullptr;

    if (row.kind == ControlKind::toggle)
    {
        auto owned = std::make_unique<WithContextMenu<juce::TextButton>>();
        owned->setButtonText (row.caption);
        owned->setClickingTogglesState (true);
        owned->setColour (juce::TextButton::buttonOnColourId, row.colour);
        // `b` is a copy of the raw pointer, because `owned` is a local that gives its button away
        // two lines further down.
        owned->onContextMenu = [this, paramID, b = owned.get()] { showMenuWithDialog (paramID, *b); };
        button = owned.get();
        control.component = std::move (owned);
    }
    else
    {
        auto owned = std::make_unique<WithContextMenu<ArrowButton>>();
        owned->onContextMenu = [this, paramID, b = owned.get()] { showMenuWithDialog (paramID, *b); };
        button = owned.get();
        control.component = std::move (owned);
    }

    button->setTooltip (row.tooltip);
    addAndMakeVisible (*button);
    control.attachment = std::make_unique<ButtonAttachment> (state, paramID, *button);
}

//==============================================================================
void SectionPanel::showParameterMenu (const juce::String& paramID, juce::Component& target,
                                      std::function<void()> typeValue)
{
    // The menu is put together anew for each right-click, so addMenuItems() can offer items that
    // fit the moment.
    auto menu = host.createParameterMenu (paramID, std::move (typeValue));
    addMenuItems (paramID, menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
}

void SectionPanel::showMenuWithDialog (const juce::String& paramID, juce::Component& target)
{
    // The callback holds the host and a copy of the ID, not the panel: the menu is shown
    // asynchronously, and the item is picked after this function has returned.
    showParameterMenu (paramID, target, [h = &host, paramID] { h->showTypeValueDialog (paramID); });
}

void SectionPanel::resized()
{
    // Rows count from the section's corner, but children are placed in the component's pixels,
    // which start glowMargin further out.
    const auto area = getSectionArea();

    for (auto& control : controls)
    {
        auto bounds = control.row.bounds;
        // In a section 400 wide, x -312 becomes 88, and the margin added below makes it 92 in the
        // component. The sign has to be tested before that shift, or an x of -2 would pass for a
        // position from the left.
        if (bounds.getX() < 0)
            bounds.setX (area.getWidth() + bounds.getX());
        bounds += area.getPosition();

        // The caption is worked out from the shifted bounds, so it follows a control that is
        // counted from the right edge.
        if (control.caption != nullptr)
            control.caption->setBounds (captionBounds (control.row, bounds));
        control.component->setBounds (bounds);
    }
}

//==============================================================================
SectionPanel::Control& SectionPanel::controlOf (const char* paramID)
{
    // Casting const away is allowed because this overload is called on a panel that is not const.
    return const_cast<Control&> (std::as_const (*this).controlOf (paramID));
}

const SectionPanel::Control& SectionPanel::controlOf (const char* paramID) const
{
    // The text of the IDs is compared, not the pointers, so a caller may use its own literal. If
    // two rows share a parameter, the first one is found.
    for (const auto& control : controls)
        if (std::strcmp (control.row.paramID, paramID) == 0)
            return control;

    jassertfalse; // not in this section's table
    // A release build carries on with the first control, which takes for granted that the table is
    // not empty.
    return controls.front();
}

Segmented& SectionPanel::getSelector (const char* paramID)
{
    // The cast is to a reference, so asking for a control that is not a selector throws
    // std::bad_cast.
    return dynamic_cast<Segmented&> (*controlOf (paramID).component);
}

void SectionPanel::showTextInstead (const char* paramID, const juce::String& text)
{
    auto& control = controlOf (paramID);
    // Sections may call this on every editor tick; an unchanged text costs no update of the value
    // box.
    if (*control.textInstead == text)
        return;
    *control.textInstead = text;
    // The knob's value has not changed, so it would not refresh its text by itself. For other
    // kinds the string is stored but not shown.
    if (auto* slider = dynamic_cast<juce::Slider*> (control.component.get()))
        slider->updateText();
}

void SectionPanel::setDimmed (const char* paramID, bool dim)
{
    // setAlpha repaints only when the alpha changes.
    auto& control = controlOf (paramID);
    // Only the alpha changes; the control stays enabled and keeps answering the mouse.
    control.component->setAlpha (dim ? dimmedAlpha (control.row.kind) : 1.0f);
    if (control.caption != nullptr)
        control.caption->setAlpha (dim ? dimmedCaptionAlpha : 1.0f);
}

int SectionPanel::choiceOf (const char* paramID) const
{
    // The raw value is the parameter's own, not normalised, so choice 2 is stored as 2.0. Rounding
    // keeps 1.9999 from becoming 1, as a bare cast would. The ID must exist, for the pointer is
    // not checked.
    return (int) std::nearbyint (host.getParameterState().getRawParameterValue (paramID)->load());
}

bool SectionPanel::isOn (const char* paramID) const
{
    return host.getParameterState().getRawParameterValue (paramID)->load() >= 0.5f;
}

//==============================================================================
void SectionPanel::paint (juce::Graphics& g)
{
    {
        // The box is drawn in the parent's coordinates, where the sections have always been drawn:
        // a rounded corner built from the panel's own origin comes out a hair different in floating
        // point, and a few pixels of its outline a shade different.
        juce::Graphics::ScopedSaveState saved (g);
        // With the panel at (96, 46), the box's corner at (100, 50) in the parent lands on (4, 4)
        // here. The saved state is restored at the end of this block, so paintOver() draws in the
        // panel's own pixels again.
        g.addTransform (juce::AffineTransform::translation ((float) -getX(), (float) -getY()));
        drawBox (g, getSectionBounds().toFloat());
    }

    paintOver (g);
}

void SectionPanel::drawBox (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto colour = section.colour;

    g.setColour (juce::Colour (0xdc11160du));
    g.fillRoundedRectangle (r, 7.0f);

    juce::Path outline;
    // Half a pixel inwards, the crisp stroke of width 1 covers whole pixels instead of blurring
    // over two. The limits keep the size from going negative while the section has no bounds yet.
    outline.addRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                                 std::max (r.getHeight() - 1.0f, 0.0f), 7.0f);

    // The glow: three faint, widening passes outside a crisp outline (inside glowMargin).
    for (int n = 3; n >= 1; --n)
    {
        // From the outside in: width 8.5 at alpha 0.04, 6 at 0.08, 3.5 at 0.12. The widest reaches
        // 4.25 from an outline that lies 0.5 inside the box, so 3.75 beyond it; a wider pass would
        // be cut off at the 4 pixels of glowMargin.
        g.setColour (colour.withAlpha ((float) (4 - n) * 0.04f));
        g.strokePath (outline, juce::PathStrokeType ((float) n * 2.5f + 1.0f));
    }

    g.setColour (colour.withAlpha (0.5f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const juce::Font titleFont (13.0f, juce::Font::bold | juce::Font::italic);
    const juce::String title (section.title);
    g.setFont (titleFont);
    // A faint copy one pixel lower goes first, and the bright title is drawn over it.
    g.setColour (colour.withAlpha (0.25f));
    g.drawText (title, juce::Rectangle<float> (r.getX() + 12.0f, r.getY() + 7.0f, 260.0f, 18.0f),
                juce::Justification::centredLeft, true);
    g.setColour (colour.brighter (0.2f));
    g.drawText (title, juce::Rectangle<float> (r.getX() + 12.0f, r.getY() + 6.0f, 260.0f, 18.0f),
                juce::Justification::centredLeft, true);

    if (*section.note != 0)
    {
        // The title starts at 12 and the note at t + 20, which leaves about 8 pixels between them.
        // A title 60.3 wide counts as 61 and puts the note at 81.
        const auto t = std::ceil (titleFont.getStringWidthFloat (title));
        g.setFont (juce::Font (10.0f, juce::Font::plain));
        g.setColour (Palette::textDim);
        g.drawText (section.note, juce::Rectangle<float> (r.getX() + t + 20.0f, r.getY() + 7.0f, 300.0f, 17.0f),
                    juce::Justification::centredLeft, true);
    }
}

} // namespace brelvanix::ui
