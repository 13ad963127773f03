#pragma once

#include "editor/PresetBar.h"
#include "engine/OscillatorQuality.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class PresetManager;

namespace brelvanix::ui
{

// The band across the top of the editor: the title art, the editor's own buttons (About, MIDI
// controllers, oscillator quality, sequencer page, zoom, undo, redo) and the preset bar. What the buttons do is the editor's: it sets the on...
// callbacks and tells the header what to show. The quality menu is the header's own: it names the
// qualities and ticks the current one, and tells the pick through onQualityChosen.
class HeaderPanel : public juce::Component
{
public:
    static constexpr int height = 92;
    // Where the MIDI button's panel opens, in the design: below the button, over the sections.
    static inline const juce::Rectangle<int> controllerPanelPlace { 300, 66, 640, 380 };

    explicit HeaderPanel (PresetManager&);

    std::function<void()> onQuality, onSequencerPage, onZoom, onUndo, onRedo, onControllers, onAbout;
    // A quality picked in the quality menu.
    std::function<void (OscillatorQuality)> onQualityChosen;

    PresetBar& getPresetBar() noexcept { return presetBar; }
    // Where the zoom menu opens.
    juce::Component& getZoomButton() noexcept { return zoomButton; }
    // Where the quality menu opens.
    juce::Component& getQualityButton() noexcept { return qualityButton; }
    // Where the controllers' panel points.
    juce::Component& getControllersButton() noexcept { return controllersButton; }

    void setZoomText (const juce::String&);
    // The quality the quality button names.
    void setQuality (OscillatorQuality);
    // The quality menu (apart from showing it): "Standard" and "High", the current one ticked.
    juce::PopupMenu createQualityMenu (OscillatorQuality current);
    // The menu, below the quality button.
    void showQualityMenu (OscillatorQuality current);
    // The SEQ button is lit while the page shows; the light follows the page, not the click.
    void setSequencerPageShown (bool);
    // The lamp in the SEQ button is lit while the sequencer plays, on either page.
    void setSequencerRunning (bool);
    bool isSequencerLampLit() const noexcept { return sequencerRunning; }
    juce::Rectangle<float> getSequencerLampArea() const;
    void setUndoAvailable (bool canUndo, bool canRedo);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    // One button of the header: its tooltip, its place and what a click calls.
    struct ButtonRow
    {
        juce::TextButton& button;
        const char* tooltip;
        juce::Rectangle<int> bounds;
        std::function<void()>& onClick;
    };
    std::vector<ButtonRow> buttonRows();

    void drawBand (juce::Graphics&);
    void drawLogo (juce::Graphics&);

    PresetBar presetBar;
    juce::TextButton zoomButton { "100%" };
    juce::TextButton qualityButton { "Standard" };
    juce::TextButton sequencerButton { "SEQ" };
    juce::TextButton controllersButton { "MIDI" };
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    juce::TextButton aboutButton { "?" };
    bool sequencerRunning = false;
    OscillatorQuality shownQuality = OscillatorQuality::standard; // what the quality button names

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderPanel)
};

} // namespace brelvanix::ui
