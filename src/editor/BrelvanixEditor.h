#pragma once

#include "editor/AcidLookAndFeel.h"
#include "editor/ArrowButton.h"
#include "editor/AuditionKeyboard.h"
#include "editor/ControlAttachments.h"
#include "editor/Meter.h"
#include "editor/ParameterControls.h"
#include "editor/Scope.h"
#include "editor/Segmented.h"
#include "editor/SequencerPage.h"
#include "editor/PresetBar.h"
#include "editor/Tooltips.h"
#include "presets/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BrelvanixProcessor;

// The instrument's window: every parameter as a captioned control with a tooltip, in eleven
// colour-coded sections under a header with the title art and the preset bar, plus a level meter,
// an oscilloscope, an LFO lamp and voice LEDs. The controls are bound to the parameters, so the
// editor keeps no parameter values of its own.
//
// The design is 1180 x 742 and is drawn, controls and all, inside one child component through one
// scale transform: the zoom picked in the header (75 to 200 %). The window is the zoomed size and is
// never resized by dragging; a scale factor from the host applies on top, to the whole editor.
class BrelvanixEditor : public juce::AudioProcessorEditor,
                        private juce::Timer
{
public:
    using Segmented = brelvanix::ui::Segmented;
    using ArrowButton = brelvanix::ui::ArrowButton;
    using Meter = brelvanix::ui::Meter;
    using Scope = brelvanix::ui::Scope;
    using AuditionKeyboard = brelvanix::ui::AuditionKeyboard;

    static constexpr int editorWidth = 1180;
    static constexpr int editorHeight = 742;
    static constexpr int timerIntervalMs = 33;

    explicit BrelvanixEditor (BrelvanixProcessor&);
    ~BrelvanixEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes, while the editor's window has the keyboard;
    // in the Standalone the computer keys play the audition keyboard.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void parentHierarchyChanged() override;

    void undo();
    void redo();

    // The menu a right-click on the control of that parameter opens.
    juce::PopupMenu createParameterMenu (const juce::String& paramID, std::function<void()> typeValue);

    // The zoom in percent the design is shown at, one of EditorZoom::steps.
    int getZoomPercent() const noexcept { return zoomPercent; }

    // What picking a zoom in the header's menu does: the window takes that size, the project keeps
    // it, and this user's new editors open with it. Anything but a zoom step is ignored.
    void chooseZoom (int percent);

    // The header's zoom menu (apart from showing it): one ticked item per zoom step.
    juce::PopupMenu createZoomMenu();

    // The SEQ switch: the sequencer's page in place of the lower half of the design, or the
    // sections as always. The page exists only while it is shown.
    void showSequencerPage (bool show);
    brelvanix::ui::SequencerPage* getSequencerPage() noexcept { return sequencerPage.get(); }

private:
    // The whole design at its own size; the editor shows it scaled by the zoom.
    class Design : public juce::Component
    {
    public:
        explicit Design (BrelvanixEditor& e) : editor (e) {}
        void paint (juce::Graphics& g) override { editor.paintDesign (g); }

    private:
        BrelvanixEditor& editor;
    };

    using SliderAttachment = brelvanix::ui::SliderAttachment;
    using ComboBoxAttachment = brelvanix::ui::ComboBoxAttachment;
    using ButtonAttachment = brelvanix::ui::ButtonAttachment;

    struct Knob
    {
        brelvanix::ui::ParameterKnob slider;
        juce::Label caption;
        std::unique_ptr<SliderAttachment> attachment;

        void setDimmed (bool dim);
    };

    struct Combo
    {
        brelvanix::ui::ParameterComboBox box;
        juce::Label caption;
        std::unique_ptr<ComboBoxAttachment> attachment;

        void setDimmed (bool dim);
    };

    struct Toggle
    {
        brelvanix::ui::WithContextMenu<juce::TextButton> button;
        std::unique_ptr<ButtonAttachment> attachment;
    };

    void timerCallback() override;

    void makeKnob (Knob&, const juce::String& paramID, const juce::String& caption, juce::Colour colour,
                   const juce::String& tooltip);
    void makeCombo (Combo&, const juce::String& paramID, const juce::StringArray& items, const juce::String& caption,
                    const juce::String& tooltip);
    void makeToggle (Toggle&, const juce::String& paramID, const juce::String& text, juce::Colour colour,
                     const juce::String& tooltip);
    juce::Label* makeCaption (const juce::String& text);
    void showParameterMenu (const juce::String& paramID, juce::Component& target, std::function<void()> typeValue);
    void showTypeValueDialog (const juce::String& paramID);
    void updateUndoButtons();

    // The window's key presses reach the editor through this listener on its top-level component,
    // since nothing in the editor takes the keyboard focus.
    struct WindowKeys : juce::KeyListener
    {
        explicit WindowKeys (BrelvanixEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return editor.keyPressed (key); }
        bool keyStateChanged (bool isKeyDown, juce::Component*) override { return editor.keyStateChanged (isKeyDown); }
        BrelvanixEditor& editor;
    };

    void paintDesign (juce::Graphics&);
    void applyZoom (int percent);
    void showZoomMenu();
    void exportPatternMidi (int bars);

    void drawHeader (juce::Graphics&, int width);
    void drawLogo (juce::Graphics&);
    void drawSection (juce::Graphics&, juce::Rectangle<int> rectangle, const juce::String& title, juce::Colour colour,
                      const juce::String& note);

    BrelvanixProcessor& processorRef;
    AcidLookAndFeel lnf;
    Design design { *this };
    juce::OwnedArray<juce::Label> captions;

    // OSCILLATOR
    Segmented waveSelector, octaveSelector;
    juce::Label* waveCaption = nullptr;
    juce::Label* octaveCaption = nullptr;
    Knob tuneKnob, fineKnob;

    // SUB
    Combo subShapeCombo;
    Segmented subOctaveSelector;
    juce::Label* subOctaveCaption = nullptr;
    Knob subLevelKnob, subFmKnob, subFmEnvKnob;

    // FILTER
    Segmented filterModeSelector;
    Knob cutoffKnob, resonanceKnob, envAmountKnob, keyTrackKnob, accentKnob, wheelKnob;

    // FILTER ENV
    Knob fAttackKnob, fDecayKnob, fSustainKnob, fReleaseKnob;

    // AMP ENV
    Knob aAttackKnob, aDecayKnob, aSustainKnob, aReleaseKnob, ampVelKnob;

    // VOICE
    Segmented voiceModeSelector, glideModeSelector;
    juce::Label* voiceModeCaption = nullptr;
    juce::Label* glideModeCaption = nullptr;
    Toggle legatoToggle;
    Knob glideTimeKnob, bendKnob;

    // DISTORTION
    Combo distModeCombo;
    Knob driveKnob, distToneKnob, distMixKnob;

    // TILT EQ
    Knob tiltKnob, pivotKnob;

    // DELAY
    Toggle delaySyncToggle, pingPongToggle;
    Combo delayDivisionCombo;
    Knob delayTimeKnob, feedbackKnob, delayToneKnob, delayMixKnob;

    // OUTPUT
    Knob outputKnob;

    // LFO
    Combo lfoWaveCombo, lfoDivisionCombo;
    Toggle lfoSyncToggle, lfoRetrigToggle;
    Toggle lfoToCutoffToggle, lfoToResoToggle, lfoToDriveToggle;
    Knob lfoRateKnob, lfoDepthKnob;
    brelvanix::ui::WithContextMenu<ArrowButton> invertCutoffArrow, invertResoArrow, invertDriveArrow;
    std::unique_ptr<ButtonAttachment> invertCutoffAttachment, invertResoAttachment, invertDriveAttachment;

    float lfoValue = 0.0f;
    Meter meter;
    Scope scope;
    PresetBar presetBar;
    juce::TextButton zoomButton;
    juce::TextButton sequencerButton { "SEQ" };
    std::unique_ptr<brelvanix::ui::SequencerPage> sequencerPage;
    juce::Array<juce::Component::SafePointer<juce::Component>> hiddenBySequencerPage;
    uint32_t shownSequencerChanges = 0;
    std::unique_ptr<juce::FileChooser> exportChooser;
    brelvanix::ui::Tooltips tooltipWindow;
    int shownVoices = -1;
    int zoomPercent = 100;

    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    std::unique_ptr<AuditionKeyboard> auditionKeyboard; // the Standalone's only
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;
    juce::Component::SafePointer<juce::AlertWindow> typeValueDialog;
    std::unique_ptr<EditHistory::GestureRecorder> gestureRecorder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrelvanixEditor)
};
