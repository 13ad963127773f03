#pragma once

#include "editor/ArrowButton.h"
#include "editor/ControlAttachments.h"
#include "editor/ParameterControls.h"
#include "editor/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace brelvanix::ui
{

// What the controls of a section need from the window around them: the parameters they are bound
// to, and the window's right-click menu and value dialog (which know the host and the look).
class ControlHost
{
public:
    virtual ~ControlHost() = default;

    virtual juce::AudioProcessorValueTreeState& getParameterState() = 0;
    // The menu a right-click on the control of that parameter opens; typeValue is what its
    // "Type a value..." item does.
    virtual juce::PopupMenu createParameterMenu (const juce::String& paramID, std::function<void()> typeValue) = 0;
    virtual void showTypeValueDialog (const juce::String& paramID) = 0;
    // The tempo the instrument plays at now (the host's, or its own), for what follows it.
    virtual double currentTempoBpm() const { return 120.0; }
};

enum class ControlKind
{
    knob,        // a rotary knob with its caption above and its value box below
    combo,       // a combo box with its caption above
    selector,    // a Segmented, with or without a caption above
    toggle,      // a switch: a text button lit in its colour while on
    invertArrow, // an ArrowButton switch
};

// One row of a section's table of controls. Bounds are those of the control itself, counted from
// the section's top-left corner, where a negative x counts from the section's right edge (x -312
// puts the control's left edge 312 pixels left of it); the caption's place follows from the kind.
struct ControlSpec
{
    ControlKind kind;
    const char* paramID;
    const char* caption; // a toggle's button text; empty for none
    juce::Rectangle<int> bounds;
    const char* tooltip;
    juce::Colour colour; // transparent: the section's colour
};

// The rows as the tables are written: a knob by its distance from the section's left edge on the
// knob row, a combo box by its caption's top-left corner and its width.
ControlSpec knob (const char* paramID, const char* caption, int dx, const char* tooltip, juce::Colour colour = {});
ControlSpec combo (const char* paramID, const char* caption, int x, int y, int width, const char* tooltip);
ControlSpec selector (const char* paramID, const char* caption, juce::Rectangle<int> bounds, juce::Colour colour,
                      const char* tooltip);
ControlSpec toggle (const char* paramID, const char* text, juce::Rectangle<int> bounds, juce::Colour colour,
                    const char* tooltip);
ControlSpec invertArrow (const char* paramID, juce::Rectangle<int> bounds, const char* tooltip);

// A titled, colour-coded section box of the editor with the controls of its table, each bound to
// its parameter, with its tooltip and its right-click menu. A section that only shows controls is
// its table; one that also dims controls or shows a live indicator adds refresh() and paintOver().
//
// The editor decides where the section sits (setSectionBounds). The component is that rectangle
// grown by `glowMargin` on every side, so that the box's outer glow is drawn inside it; it takes no
// clicks of its own, only its controls do.
class SectionPanel : public juce::Component
{
public:
    struct Section
    {
        const char* title;
        juce::Colour colour;
        const char* note; // drawn after the title; empty for none
    };

    static constexpr int glowMargin = 4;

    SectionPanel (ControlHost&, const Section&, const std::vector<ControlSpec>&);
    ~SectionPanel() override;

    // The section's rectangle in the parent's (the design's) pixels.
    void setSectionBounds (juce::Rectangle<int>);
    juce::Rectangle<int> getSectionBounds() const noexcept { return getBounds().reduced (glowMargin); }

    // Once per editor tick: whatever the section shows that follows the sound (dimming, lamps).
    virtual void refresh() {}

    // The right-click menu of one of this section's controls: the window's menu, then whatever
    // addMenuItems adds for that parameter.
    void showParameterMenu (const juce::String& paramID, juce::Component& target, std::function<void()> typeValue);

    void paint (juce::Graphics&) final;
    void resized() override;

protected:
    // The section's rectangle in this component's own pixels.
    juce::Rectangle<int> getSectionArea() const noexcept { return getLocalBounds().reduced (glowMargin); }

    // Drawn over the section box, under the controls.
    virtual void paintOver (juce::Graphics&) {}
    // Items of a control's own at the end of its right-click menu.
    virtual void addMenuItems (const juce::String& /*paramID*/, juce::PopupMenu&) {}

    // A control of the table by its parameter (one that is not in the table is a programming error).
    Segmented& getSelector (const char* paramID);
    // Shows that a setting has no audible effect right now; the control stays usable.
    void setDimmed (const char* paramID, bool dim);
    // A knob's value box shows `text` in place of its value (what the setting means right now,
    // say a synced time); an empty text shows the value again.
    void showTextInstead (const char* paramID, const juce::String& text);

    // A choice parameter's index (the raw value rounded) and a switch (on at 0.5 and above).
    int choiceOf (const char* paramID) const;
    bool isOn (const char* paramID) const;

    ControlHost& host;

private:
    using SliderAttachment = brelvanix::ui::SliderAttachment;
    using ComboBoxAttachment = brelvanix::ui::ComboBoxAttachment;
    using ButtonAttachment = brelvanix::ui::ButtonAttachment;

    struct Control
    {
        ControlSpec row;
        std::unique_ptr<juce::Label> caption;
        std::unique_ptr<juce::Component> component;
        // What a knob shows in place of its value; empty for its value. Shared with the knob's
        // text function, so that it stays where it is when the table's vector moves.
        std::shared_ptr<juce::String> textInstead = std::make_shared<juce::String>();
        // Declared last, so it lets go of its parameter before the control goes.
        std::variant<std::monostate, std::unique_ptr<SliderAttachment>, std::unique_ptr<ComboBoxAttachment>,
                     std::unique_ptr<ButtonAttachment>>
            attachment;
    };

    void drawBox (juce::Graphics&, juce::Rectangle<float> sectionInParent) const;
    void build (Control&);
    void buildKnob (Control&);
    void buildCombo (Control&);
    void buildSelector (Control&);
    void buildButton (Control&);
    void showMenuWithDialog (const juce::String& paramID, juce::Component& target);
    Control& controlOf (const char* paramID);
    const Control& controlOf (const char* paramID) const;

    Section section;
    std::vector<Control> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionPanel)
};

} // namespace brelvanix::ui
