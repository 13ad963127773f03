#pragma once

#include "editor/AboutPanel.h"
#include "editor/AcidLookAndFeel.h"
#include "editor/ArrowButton.h"
#include "editor/AuditionKeyboard.h"
#include "editor/Meter.h"
#include "editor/ParameterMenu.h"
#include "editor/PatternBankGrid.h"
#include "editor/PatternMidiExport.h"
#include "editor/PresetBrowser.h"
#include "editor/RepaintWithoutVBlank.h"
#include "editor/Scope.h"
#include "editor/SectionPanel.h"
#include "editor/Segmented.h"
#include "editor/SequencerPage.h"
#include "editor/ControllerLearning.h"
#include "editor/ControllerPanel.h"
#include "editor/Tooltips.h"
#include "editor/WriteProblemNote.h"
#include "editor/ZoomControl.h"
#include "editor/panels/DelayPanel.h"
#include "editor/panels/DistortionPanel.h"
#include "editor/panels/EnvelopePanels.h"
#include "editor/panels/FilterPanel.h"
#include "editor/panels/HeaderPanel.h"
#include "editor/panels/LfoPanel.h"
#include "editor/panels/OscillatorPanel.h"
#include "editor/panels/OutputPanel.h"
#include "editor/panels/SubPanel.h"
#include "editor/panels/TiltPanel.h"
#include "editor/panels/VoicePanel.h"
#include "engine/OscillatorQuality.h"
#include "presets/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class BrelvanixProcessor;

// The instrument's window: every parameter as a captioned control with a tooltip, in eleven
// colour-coded sections under a header with the title art and the preset bar, plus a level meter,
// an oscilloscope, an LFO lamp and voice LEDs. The controls are bound to the parameters, so the
// editor keeps no parameter values of its own. Each section is a panel of its own (editor/panels)
// built from its table of controls; the editor places the panels, wires the header's buttons and
// runs the tick that the panels follow.
//
// The design is 1180 x 742 and is drawn, controls and all, inside one child component through one
// scale transform: the zoom picked in the header (75 to 200 %). The window is the zoomed size and is
// never resized by dragging; a scale factor from the host applies on top, to the whole editor.
class BrelvanixEditor : public juce::AudioProcessorEditor,
                        private brelvanix::ui::ControlHost,
                        private juce::Timer,
                        private juce::ChangeListener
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

    // Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes, while the editor's window has the keyboard, and
    // the preset bar's shortcuts (PresetShortcuts.h) step, save and browse; in the Standalone the
    // computer keys play the audition keyboard.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void parentHierarchyChanged() override;

    void undo();
    void redo();

    // The menu a right-click on the control of that parameter opens.
    juce::PopupMenu createParameterMenu (const juce::String& paramID, std::function<void()> typeValue) override;

    // The zoom in percent the design is shown at, one of EditorZoom::steps.
    int getZoomPercent() const noexcept { return zoom.getPercent(); }

    // What picking a zoom in the header's menu does: the window takes that size, the project keeps
    // it, and this user's new editors open with it. Anything but a zoom step is ignored.
    void chooseZoom (int percent) { zoom.choose (percent); }

    // The header's zoom menu (apart from showing it): one item per zoom step, the current one
    // ticked, and those whose window would not fit the screen disabled.
    juce::PopupMenu createZoomMenu() { return zoom.createMenu(); }

    // Whether the window at that zoom fits the user area of the screen the editor is on, with the
    // window's frame, the host's scale and the Standalone's keyboard. Off screen everything fits:
    // the check is made again when the editor is shown.
    bool fitsScreen (int percent) const { return zoom.fitsScreen (percent); }

    // What picking a quality in the header's menu does: the project takes it (each voice at its
    // next note) and this user's new instances start with it.
    void chooseQuality (OscillatorQuality quality);
    // The header's quality menu: "Standard" and "High", the current one ticked.
    juce::PopupMenu createQualityMenu();

    // The MIDI button: the panel of the hardware controllers' bindings over the design, below the
    // header, or away again. It also closes with its Close button, Esc and a click beside it.
    void showControllerPanel (bool show);
    brelvanix::ui::ControllerPanel* getControllerPanel() noexcept { return controllerPanel.get(); }
    brelvanix::ui::ControllerLearnView& getControllerLearnView() noexcept { return *controllerLearnView; }

    // A click on the preset's name: the browser of every preset over the design, below the preset
    // bar, or away again. It also closes with its Close button, Esc and Return (after loading).
    void showPresetBrowser (bool show);
    brelvanix::ui::PresetBrowser* getPresetBrowser() noexcept { return presetBrowser.get(); }
    // Where the browser opens, in the design: below the preset bar, over the sections.
    static inline const juce::Rectangle<int> presetBrowserPlace { 604, 64, brelvanix::ui::PresetBrowser::preferredWidth,
                                                                  brelvanix::ui::PresetBrowser::preferredHeight };

    // The "?" button: the About panel over the middle of the design, or away again (also with its
    // Close button and Esc).
    void showAboutPanel (bool show);
    brelvanix::ui::AboutPanel* getAboutPanel() noexcept { return aboutPanel.get(); }
    static inline const juce::Rectangle<int> aboutPanelPlace { 290, 110, brelvanix::ui::AboutPanel::preferredWidth,
                                                               brelvanix::ui::AboutPanel::preferredHeight };

    // The SEQ switch: the sequencer's page in place of the middle rows of the design, or the
    // sections as always. The page exists only while it is shown.
    void showSequencerPage (bool show);
    brelvanix::ui::SequencerPage* getSequencerPage() noexcept { return sequencerPage.get(); }
    brelvanix::ui::PatternBankGrid* getPatternBankGrid() noexcept { return bankGrid; }
    // What Export MIDI writes once the user has chosen the file: the pattern as it stands, at the
    // tempo of the last block (the host's, or the instrument's own where the host gives none).
    bool writePatternMidi (int bars, const juce::File& target) const;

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

    void timerCallback() override;
    // The undo history changed: the undo buttons follow, at once or on a later tick.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateStaleUndoButtons();
    // Whether anything the preset bar shows may have changed since it was last refreshed: a
    // parameter's value, the sequencer's settings, the preset's name or its sound. Reads only
    // atomics, so that a tick takes no lock while nothing changes.
    bool presetBarOutOfDate();

    juce::AudioProcessorValueTreeState& getParameterState() override;
    void showTypeValueDialog (const juce::String& paramID) override;
    double currentTempoBpm() const override;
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

    BrelvanixProcessor& processorRef;
    AcidLookAndFeel lnf;
    // Every control's right-click menu and typed-value dialog, the sequencer page's included.
    brelvanix::ui::ValueMenu valueMenu { lnf };
    Design design { *this };

    brelvanix::ui::HeaderPanel header;
    brelvanix::ui::OscillatorPanel oscillatorPanel { *this };
    brelvanix::ui::SubPanel subPanel { *this };
    brelvanix::ui::FilterPanel filterPanel { *this };
    brelvanix::ui::VoicePanel voicePanel { *this };
    brelvanix::ui::FilterEnvelopePanel filterEnvelopePanel { *this };
    brelvanix::ui::AmpEnvelopePanel ampEnvelopePanel { *this };
    brelvanix::ui::DistortionPanel distortionPanel { *this };
    brelvanix::ui::TiltPanel tiltPanel { *this };
    brelvanix::ui::DelayPanel delayPanel { *this };
    brelvanix::ui::OutputPanel outputPanel { *this, processorRef };
    brelvanix::ui::LfoPanel lfoPanel { *this, processorRef };
    brelvanix::ui::ZoomControl zoom { *this, design, header, processorRef, { editorWidth, editorHeight } };

    // Every section panel with its place in the design, in drawing order.
    struct PanelPlace
    {
        brelvanix::ui::SectionPanel& panel;
        juce::Rectangle<int> bounds;
    };
    std::array<PanelPlace, 11> panelLayout();

    std::unique_ptr<brelvanix::ui::SequencerPage> sequencerPage;
    brelvanix::ui::PatternBankGrid* bankGrid = nullptr; // the page's own
    juce::Array<juce::Component::SafePointer<juce::Component>> hiddenBySequencerPage;
    uint32_t shownSequencerChanges = 0;
    // What the preset bar was last refreshed from (see presetBarOutOfDate).
    struct PresetBarSource
    {
        std::vector<float> values;
        uint32_t sequencerChanges = 0, identityChanges = 0;
    } presetBarShows;
    bool undoButtonsStale = false;
    brelvanix::ui::PatternMidiExport midiExport { *this, [this] (int bars, const juce::File& target)
                                                  { return writePatternMidi (bars, target); } };
    brelvanix::ui::Tooltips tooltipWindow;

    std::unique_ptr<AuditionKeyboard> auditionKeyboard; // the Standalone's only
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;
    // Files of the user's that could not be written, told as the timer finds them.
    std::unique_ptr<brelvanix::ui::WriteProblemNote> writeProblemNote;
    std::unique_ptr<brelvanix::ui::ControllerLearnView> controllerLearnView;
    std::unique_ptr<brelvanix::ui::ControllerPanel> controllerPanel;
    std::unique_ptr<brelvanix::ui::PresetBrowser> presetBrowser;
    std::unique_ptr<brelvanix::ui::AboutPanel> aboutPanel;
    // Closes the panel on a press beside it.
    struct PressBeside : juce::MouseListener
    {
        explicit PressBeside (BrelvanixEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;
        BrelvanixEditor& editor;
    } pressBesideControllerPanel { *this };

    // Windows only, in a host: the editor's changes are painted where no vertical blank comes to
    // paint them on (the Standalone's app keeps its own, for all its windows).
    std::unique_ptr<RepaintWithoutVBlank> repaintsWithoutVBlank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrelvanixEditor)
};
