/*
 * Shows the controller bindings as a scrolling list of editable rows, with buttons that change the
 * whole map. The link holds the bindings; the panel and its rows only work on copies, which they
 * hand back to it. Edits inside a row go through change and leave the rows standing, while
 * forgetting and the defaults go through changeAsStep and build the list anew. A timer compares
 * the link's change count with the one last shown, which is how bindings altered outside the panel
 * appear in it.
 */
#include "editor/ControllerPanel.h"

#include "editor/Palette.h"
#include "presets/ControllerState.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brelvanix::ui
{
namespace
{
constexpr int rowHeight = 30;
constexpr int margin = 12;

// The columns of a row, left to right: controller, channel, parameter, min, max, invert, forget.
std::array<juce::Rectangle<int>, 7> columnsOf (juce::Rectangle<int> r)
{
    std::array<juce::Rectangle<int>, 7> c;
    // The order of the cuts matters: each one takes its strip from what the earlier ones left.
    c[0] = r.removeFromLeft (58);
    c[1] = r.removeFromLeft (112);
    c[2] = r.removeFromLeft (128);
    c[6] = r.removeFromRight (64);
    c[5] = r.removeFromRight (68);
    // The fixed columns take 430 pixels, and Min and Max share the rest: a row 630 wide gives them
    // 100 each. An odd pixel goes to Max.
    c[3] = r.removeFromLeft (r.getWidth() / 2);
    c[4] = r;
    return c;
}

// The index must be a valid one into ParamIDs::all, and the state must hold that parameter, as the
// result is dereferenced unchecked.
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& state, int index)
{
    return *state.getParameter (ParamIDs::all[index]);
}

// Min and Max: a drag moves the value from where it is by the distance the mouse travels, the
// whole travel in as many pixels as a knob takes (Shift ten times finer), instead of following the
// pointer across a bar a few dozen pixels wide.
class RangeBar : public juce::Slider
{
public:
    static constexpr double pixelsForWholeTravel = 250.0;

    void mouseDown (const juce::MouseEvent& e) override
    {
        lastPosition = e.position;
        // The drag starts from the value and not from the pointer, so pressing anywhere on the bar
        // is a valid start.
        proportion = valueToProportionOfLength (getValue());
        juce::Slider::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // A bar that is disabled or has an empty range, and a drag with the popup button, change
        // nothing.
        if (! isEnabled() || e.mods.isPopupMenu() || getMaximum() <= getMinimum())
            return;
        // Right and up both raise the value. Only the distance since the last event counts, so
        // pressing Shift halfway through a drag changes the speed without a jump.
        const auto travel = (double) (e.position.x - lastPosition.x) + (double) (lastPosition.y - e.position.y);
        lastPosition = e.position;
        // 25 pixels move the bar by 25 / 250 = 0.1 of its travel, or by 0.01 with Shift. Clamping
        // the running proportion means that a drag beyond the end answers at once when it turns
        // back.
        proportion = juce::jlimit (0.0, 1.0, proportion + travel * (e.mods.isShiftDown() ? 0.1 : 1.0) / pixelsForWholeTravel);
        setValue (proportionOfLengthToValue (proportion), juce::sendNotificationSync);
    }

private:
    juce::Point<float> lastPosition;
    double proportion = 0.0;
};
} // namespace

// One binding as a line of controls. The row keeps its own copy of the binding, changes one field
// of it at a time and writes the whole of it back, so the other fields keep what the row shows.
class ControllerPanel::Row : public juce::Component
{
public:
    Row (ControllerPanel& panelToUse, const ControllerBinding& b)
        : panel (panelToUse), binding (b), parameter (parameterOf (panel.state, b.parameter))
    {
        controller.setText ("CC " + juce::String (b.controller), juce::dontSendNotification);
        controller.setColour (juce::Label::textColourId, Palette::accent);
        controller.setFont (juce::Font (13.0f, juce::Font::bold));
        addAndMakeVisible (controller);

        // A combo box reserves id 0 for no selection, so each id is the channel plus one: any
        // channel is 0 with id 1, channel 10 has id 11.
        channel.addItem ("Any channel", 1);
        for (int c = 1; c <= 16; ++c)
            channel.addItem ("Channel " + juce::String (c), c + 1);
        channel.setSelectedId (b.channel + 1, juce::dontSendNotification);
        channel.setTooltip ("The MIDI channel this controller is heard on");
        // The new value is captured when the change happens and applied to the row's copy by edit.
        channel.onChange = [this] { edit ([c = channel.getSelectedId() - 1] (ControllerBinding& x) { x.channel = c; }); };
        addAndMakeVisible (channel);

        name.setText (parameter.getName (40), juce::dontSendNotification);
        name.setColour (juce::Label::textColourId, Palette::text);
        addAndMakeVisible (name);

        for (auto* s : { &minimum, &maximum })
        {
            s->setSliderStyle (juce::Slider::LinearBar);
            s->setColour (juce::Slider::trackColourId, Palette::accent.withAlpha (0.35f));
            s->setColour (juce::Slider::textBoxTextColourId, Palette::text);
            s->setColour (juce::Slider::textBoxOutlineColourId, Palette::outline);
            // The bars run over the normalised range 0 to 1, while their text is the parameter's
            // own, and typed text is turned back the same way.
            s->textFromValueFunction = [this] (double v) { return parameter.getText ((float) v, 16); };
            s->valueFromTextFunction = [this] (const juce::String& text) { return (double) parameter.getValueForText (text); };
            s->setVelocityBasedMode (false);
            s->setRange (0.0, 1.0); // after the texts, so that the first text is the parameter's
            addAndMakeVisible (*s);
        }
        // The values are set before the change handlers exist and without notification, so
        // building a row never writes to the map.
        minimum.setValue (b.rangeMin, juce::dontSendNotification);
        maximum.setValue (b.rangeMax, juce::dontSendNotification);
        minimum.setTooltip ("Where the controller's bottom puts the parameter");
        maximum.setTooltip ("Where the controller's top puts the parameter");
        minimum.onValueChange = [this] { edit ([v = (float) minimum.getValue()] (ControllerBinding& x) { x.rangeMin = v; }); };
        maximum.onValueChange = [this] { edit ([v = (float) maximum.getValue()] (ControllerBinding& x) { x.rangeMax = v; }); };

        invert.setToggleState (b.inverted, juce::dontSendNotification);
        invert.setTooltip ("Turn the controller's travel round: its top gives the minimum");
        invert.onClick = [this] { edit ([on = invert.getToggleState()] (ControllerBinding& x) { x.inverted = on; }); };
        addAndMakeVisible (invert);

        forget.setTooltip ("Forget this binding");
        forget.onClick = [this]
        {
            const int p = binding.parameter;
            // Forgetting rebuilds the list, which deletes this row and the button whose click is
            // being handled, so it waits for a later message. By then the row or the panel may be
            // gone: the parameter index is copied, and the safe pointer turns null with the panel.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ControllerPanel> (&panel), p]
                                             {
                                                 if (safe != nullptr)
                                                     safe->changeAsStep ("Forget controller", [p] (ControllerMap& m) { m.forget (p); });
                                             });
        };
        addAndMakeVisible (forget);
    }

    int parameterIndex() const noexcept { return binding.parameter; }

    void resized() override
    {
        // The side inset of 2 matches the one the panel uses for the headings, which keeps the
        // columns in line.
        const auto c = columnsOf (getLocalBounds().reduced (2, 3));
        controller.setBounds (c[0]);
        channel.setBounds (c[1].reduced (2, 0));
        name.setBounds (c[2]);
        minimum.setBounds (c[3].reduced (2, 0));
        maximum.setBounds (c[4].reduced (2, 0));
        invert.setBounds (c[5]);
        forget.setBounds (c[6].reduced (2, 0));
    }

private:
    void edit (const std::function<void (ControllerBinding&)>& apply)
    {
        apply (binding);
        // The binding goes into a fresh copy of the map, so changes made to other bindings
        // meanwhile are kept. The true says that the call comes from a row, which must survive it.
        panel.change ([b = binding] (ControllerMap& m) { m.bind (b, ParamIDs::count); }, true);
    }

    ControllerPanel& panel;
    ControllerBinding binding;
    juce::RangedAudioParameter& parameter;
    juce::Label controller, name;
    juce::ComboBox channel;
    RangeBar minimum, maximum;
    juce::ToggleButton invert { "Invert" };
    juce::TextButton forget { "Forget" };
};

ControllerPanel::ControllerPanel (ControllerLink& l, juce::AudioProcessorValueTreeState& s, std::function<void (bool)> pickup)
    : link (l), state (s), setPickup (std::move (pickup))
{
    title.setText ("MIDI Controllers", juce::dontSendNotification);
    title.setFont (juce::Font (15.0f, juce::Font::bold | juce::Font::italic));
    title.setColour (juce::Label::textColourId, Palette::accent.brighter (0.2f));
    addAndMakeVisible (title);

    // Five headings for seven columns: the last two hold buttons that carry their own text.
    for (auto* text : { "Controller", "Channel", "Parameter", "Min", "Max" })
    {
        auto* label = headings.add (new juce::Label (juce::String(), text));
        label->setFont (juce::Font (10.5f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, Palette::textDim);
        addAndMakeVisible (label);
    }

    emptyHint.setText ("No controller is bound. Right-click a control and choose \"MIDI Learn\", then move a "
                       "knob of your controller.",
                       juce::dontSendNotification);
    emptyHint.setColour (juce::Label::textColourId, Palette::textDim);
    emptyHint.setJustificationType (juce::Justification::centred);
    // Added hidden; rebuild shows it when there is no row.
    addChildComponent (emptyHint);

    // The list is a member of the panel, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    pickupButton.setToggleState (link.getPickup(), juce::dontSendNotification);
    pickupButton.setTooltip ("Pickup: a controller takes over a parameter only once it has met the parameter's value, "
                             "so a knob far from it does not make it jump");
    // The switch reads its state from the link but changes it through the callback given to the
    // constructor.
    pickupButton.onClick = [this] { setPickup (pickupButton.getToggleState()); };
    addAndMakeVisible (pickupButton);

    defaultsButton.setTooltip ("Go back to the default bindings: CC 74 Cutoff, CC 71 Resonance, CC 73 Attack, "
                               "CC 72 Release, CC 75 Filter Decay, CC 5 Glide Time");
    // The panel's changes of many bindings at once are undo steps (Ctrl+Z, or Undo beside the
    // preset bar), so that one click never loses a set-up for good.
    defaultsButton.onClick = [this] { changeAsStep ("Default controllers", [] (ControllerMap& m) { m = ControllerState::defaultMap(); }); };
    addAndMakeVisible (defaultsButton);

    forgetAllButton.setTooltip ("Forget every binding (Ctrl+Z brings them back)");
    forgetAllButton.onClick = [this] { changeAsStep ("Forget all controllers", [] (ControllerMap& m) { m.clear(); }); };
    addAndMakeVisible (forgetAllButton);

    closeButton.setTooltip ("Close this panel (Esc)");
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // This already runs resized, with no rows yet; rebuild then adds them and lays everything out
    // again.
    setSize (preferredWidth, preferredHeight);
    rebuild();
    startTimer (100);
}

// Defined here because destroying the rows needs the complete Row class, which is defined above.
ControllerPanel::~ControllerPanel() = default;

// Null when the parameter has no binding. The pointer holds only until the next rebuild, which
// deletes the rows.
juce::Component* ControllerPanel::rowFor (int parameter) const
{
    for (auto* row : rows)
        if (row->parameterIndex() == parameter)
            return row;
    return nullptr;
}

void ControllerPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::popup);
    g.setColour (Palette::accent.withAlpha (0.5f));
    g.drawRect (getLocalBounds(), 1);
}

void ControllerPanel::resized()
{
    auto r = getLocalBounds().reduced (margin);
    auto top = r.removeFromTop (24);
    // Cut off before the title takes the remainder of the strip.
    closeButton.setBounds (top.removeFromRight (64).reduced (0, 1));
    title.setBounds (top);
    const auto headingRow = r.removeFromTop (18);
    // The headings leave out the scroll bar's width as the rows do, or the columns would drift
    // apart.
    const auto c = columnsOf (headingRow.withTrimmedRight (viewport.getScrollBarThickness()).reduced (2, 0));
    for (int i = 0; i < headings.size(); ++i)
        headings[i]->setBounds (c[(size_t) i]);
    auto bottom = r.removeFromBottom (28);
    r.removeFromBottom (6);
    pickupButton.setBounds (bottom.removeFromLeft (120));
    forgetAllButton.setBounds (bottom.removeFromRight (96));
    bottom.removeFromRight (8);
    defaultsButton.setBounds (bottom.removeFromRight (96));
    viewport.setBounds (r);
    emptyHint.setBounds (r);

    const int listWidth = r.getWidth() - viewport.getScrollBarThickness();
    // The list is as tall as its rows, 4 of them making 120 pixels, and the viewport scrolls when
    // that exceeds its own height.
    list.setSize (listWidth, rows.size() * rowHeight);
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, i * rowHeight, listWidth, rowHeight);
}

void ControllerPanel::timerCallback()
{
    if (link.changeCount() != shownChanges)
        rebuild();
    // Follows a pickup setting changed elsewhere; without a notification the button does not call
    // setPickup in return.
    pickupButton.setToggleState (link.getPickup(), juce::dontSendNotification);
}

// Must not be called from within a row's own callback, since it deletes every row.
void ControllerPanel::rebuild()
{
    // Taken before the map, so that a change between the two reads makes the timer rebuild once
    // more instead of being missed.
    shownChanges = link.changeCount();
    const auto map = link.getMap();

    std::vector<ControllerBinding> sorted (map.begin(), map.end());
    // By controller, then by channel: CC 5 comes before CC 74, and CC 74 on any channel (0) before
    // CC 74 on channel 3.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b)
                      { return a.controller != b.controller ? a.controller < b.controller : a.channel < b.channel; });

    rows.clear();
    for (const auto& binding : sorted)
        list.addAndMakeVisible (rows.add (new Row (*this, binding)));

    emptyHint.setVisible (rows.isEmpty());
    forgetAllButton.setEnabled (! rows.isEmpty());
    // The list's height depends on the number of rows, and the panel's unchanged size would not
    // trigger a layout.
    resized();
}

// The edit works on a copy, which reaches the link in one piece under the name of its undo step.
void ControllerPanel::changeAsStep (const juce::String& stepName, const std::function<void (ControllerMap&)>& edit)
{
    auto map = link.getMap();
    edit (map);
    link.setMapByUserAsStep (map, stepName);
    rebuild();
}

void ControllerPanel::change (const std::function<void (ControllerMap&)>& edit, bool fromRow)
{
    auto map = link.getMap();
    edit (map);
    link.setMapByUser (map);
    // An edit made in a row keeps that row as it is (a slider mid-drag stays); anything else is
    // shown at once.
    if (fromRow)
        shownChanges = link.changeCount();
    else
        rebuild();
}

} // namespace brelvanix::ui
