#pragma once

#include "editor/ParameterControls.h"
#include "editor/ParameterMenu.h"
#include "editor/StepLanes.h"
#include "presets/UserPatterns.h"
#include "sequencer/SequencerSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace brelvanix::ui
{

// A control whose inner parts (a slider's value box, a combo box's label), which JUCE makes anew
// whenever the look and feel changes, never take keyboard focus either.
template <typename Base>
struct FocusFree : Base
{
    using Base::Base;

    void lookAndFeelChanged() override
    {
        Base::lookAndFeelChanged();
        keepFocusAway (*this);
    }

    static void keepFocusAway (juce::Component& c)
    {
        c.setWantsKeyboardFocus (false);
        c.setMouseClickGrabsKeyboardFocus (false);
        for (auto* child : c.getChildren())
            keepFocusAway (*child);
    }
};

// The pattern menu: the factory patterns, a section with the user's own patterns (read afresh
// each time the menu opens) and "Save pattern...". The wheel steps through the patterns only.
class PatternBox : public FocusFree<ParameterComboBox>
{
public:
    static constexpr int firstFactoryId = 1;
    static constexpr int firstUserId = 1001;
    static constexpr int noUserPatternsId = 9999;
    static constexpr int saveItemId = 10000;
    static constexpr int renameItemId = 10001;
    static constexpr int deleteItemId = 10002;

    std::function<void()> beforePopup;
    bool isWheeling() const noexcept { return wheeling; }

    void showPopup() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    bool wheeling = false;
};

// The sequencer's page: the pattern's settings along the top (length, rate, swing, gate, root, a
// factory pattern, the run switch and the MIDI export), the step grid, and the generator below it
// (scale, density, accent, slide and octave chances, seed; Random, Mutate, Clear, shift and
// transpose). It edits a copy of the sequencer's settings and reports every change through
// onChange, named as the undo step it makes; the rest of a drag continues the step its start
// made. Nothing in it takes keyboard focus. Its bars are built from a table of rows; their
// right-click menus and the typed-value dialog are the window's (ValueMenu), through adapters to
// the settings, which are no parameters.
struct SequencerEdit
{
    juce::String name;      // "Clear pattern", "Edit step 5", ...
    bool continues = false; // part of the step the last edit began
};

class SequencerPage : public juce::Component
{
public:
    static constexpr int pageWidth = 1148;
    static constexpr int pageHeight = 308;

    // valueMenu: the window's right-click menu and typed-value dialog, which outlive the page.
    explicit SequencerPage (ValueMenu& valueMenu);

    // Shows settings that changed elsewhere (a state restore, a preset) without reporting them back.
    void setSettings (const SequencerSettings&);
    const SequencerSettings& getSettings() const noexcept { return settings; }
    void setPlayingStep (int step) { grid.setPlayingStep (step); }
    // The instrument's own tempo, which the sequencer runs at on its own clock; shown only while
    // the host gives no tempo of its own (the Standalone).
    void setTempo (double bpm);
    void setHostClock (bool hostGivesTempo);

    std::function<void (const SequencerSettings&, const SequencerEdit&)> onChange;
    std::function<void (int bars)> onExportMidi;

    // Where the user's own patterns are kept (see UserPatterns); none until it is set.
    void setUserPatternFolder (const juce::File& folder);
    // Lists the factory and the user's patterns in the pattern menu again, keeping its choice.
    void refreshPatternMenu();
    // Opens the "Save pattern" window for the pattern as it is.
    void askToSavePattern();
    // Saves under the name (asking first to replace one of that name); false for a name refused.
    bool savePatternAs (const juce::String& name, bool replaceWithoutAsking = false);
    // The chosen pattern of the user's, renamed or deleted (each asks first from the menu); false,
    // with a note saying why, when nothing changed.
    bool renameChosenPattern (const juce::String& newName);
    bool deleteChosenPattern();
    // The user's pattern the menu shows as chosen, or empty.
    juce::String chosenUserPattern() const { return chosenIsUsers ? chosenPattern : juce::String(); }
    // The question before a pattern of that name is written over (Return replaces, Escape cancels).
    std::unique_ptr<juce::AlertWindow> createReplaceDialog (const juce::String& name);
    // A new tempo; settled when no drag is under way any more (the moment to remember it).
    std::function<void (double bpm, bool settled)> onTempo;

    // The pattern bank's strip (see PatternBankGrid), shown between the settings and the steps;
    // the page owns it from then on.
    void showBank (std::unique_ptr<juce::Component> strip);
    juce::Component* getBank() const noexcept { return bank.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The pieces, reachable for tests.
    StepLanes grid;
    // Every bar is the editor's knob drawn as a bar: relative drag (Shift fine), wheel, double-click
    // to its default, a right-click menu with "Reset to default" and "Type a value...".
    using Bar = FocusFree<ParameterKnob>;
    Bar lengthSlider, swingSlider, gateSlider, rootSlider;
    using ChoiceButton = WithContextMenu<juce::TextButton>;
    juce::OwnedArray<ChoiceButton> rateButtons;
    PatternBox patternBox;
    FocusFree<ParameterComboBox> barsBox, scaleBox;
    ChoiceButton onButton;
    juce::TextButton runButton { "RUN" }, exportButton { "Export MIDI" };
    Bar densitySlider, accentSlider, slideSlider, octaveSlider, seedSlider;
    Bar tempoSlider;
    juce::TextButton randomButton { "RANDOM" }, mutateButton { "MUTATE" }, clearButton { "CLEAR" };
    juce::TextButton shiftLeftButton { "<" }, shiftRightButton { ">" }, downButton { "-1" }, upButton { "+1" };

    // A bar's right-click menu: "Reset to default" and "Type a value..." (into the bar itself).
    juce::PopupMenu createValueMenu (Bar&, double defaultValue, const juce::String& name = {});
    // The same for a choice (the rate, the scale, ON): typing takes a choice's name, in the dialog.
    juce::PopupMenu createChoiceMenu (const juce::String& title, const juce::StringArray& choices, int defaultIndex,
                                      std::function<int()> current, std::function<void (int)> choose);

private:
    void addPatternControls();
    void addTempo();
    void addGenerator();
    void makeBar (Bar&, double lo, double hi, double step, double defaultValue, juce::Colour, const juce::String& tooltip,
                  const juce::String& name);
    void showValueMenu (Bar&, double defaultValue, const juce::String& name);
    // The adapters through which the window's menu and dialog edit a choice and a bar.
    EditableValue choiceValue (const juce::String& title, const juce::StringArray& choices, int defaultIndex,
                               std::function<int()> current, std::function<void (int)> choose);
    EditableValue barValue (Bar&, double defaultValue, const juce::String& name);

    juce::Label* caption (const juce::String& text);
    void change (const juce::String& stepName, const std::function<void (SequencerSettings&)>& edit, bool continues = false);
    // A bar's changes: one step per drag, one per wheel notch.
    void reportBar (juce::Slider&, const juce::String& stepName, const std::function<void (SequencerSettings&, double)>& edit);
    void showSettings();
    void patternChosen();
    void tell (const juce::String& title, const juce::String& message);
    void askToRenamePattern();
    void askToDeletePattern();
    void chooseRate (int index);
    void switchOn (bool on);
    void chooseScale (int index);
    ValueMenu& menus;
    SequencerSettings settings;
    juce::OwnedArray<juce::Label> captions;
    std::vector<juce::Label*> barCaptions; // in the order of the bar table
    juce::Label *rateCaption, *patternCaption, *barsCaption, *tempoCaption, *scaleCaption, *seedCaption;
    bool showing = false;
    juce::Slider* draggedBar = nullptr;
    bool dragReported = false;
    bool tempoDragging = false;
    std::unique_ptr<UserPatterns> userPatterns;
    juce::StringArray listedUserPatterns;
    juce::String chosenPattern; // the pattern last loaded or saved from the menu, shown in it
    bool chosenIsUsers = false;
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;
    bool hostClock = false;
    std::unique_ptr<juce::Component> bank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPage)
};

} // namespace brelvanix::ui
