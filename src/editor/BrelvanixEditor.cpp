#include "editor/BrelvanixEditor.h"

#include "editor/Palette.h"
#include "editor/ParameterMenu.h"
#include "editor/ZoomPreference.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/EditorZoom.h"
#include "plugin/PatternMidiFile.h"
#include "presets/EditHistory.h"

#include <array>
#include <cmath>
#include <functional>

namespace
{
struct Section
{
    juce::Rectangle<int> bounds;
    const char* title;
    juce::Colour colour;
    const char* note;
};

// The section panels in editor pixels.
const juce::Rectangle<int> oscArea { 16, 100, 300, 150 };
const juce::Rectangle<int> subArea { 772, 416, 392, 150 };
const juce::Rectangle<int> filterArea { 324, 100, 520, 150 };
const juce::Rectangle<int> voiceArea { 852, 100, 312, 150 };
const juce::Rectangle<int> filterEnvArea { 16, 258, 300, 150 };
const juce::Rectangle<int> ampEnvArea { 324, 258, 380, 150 };
const juce::Rectangle<int> distArea { 712, 258, 452, 150 };
const juce::Rectangle<int> tiltArea { 16, 416, 180, 150 };
const juce::Rectangle<int> delayArea { 204, 416, 560, 150 };
const juce::Rectangle<int> outputArea { 772, 574, 392, 150 };
const juce::Rectangle<int> lfoArea { 16, 574, 748, 150 };

// The eleven panels in drawing order: four rows of height 150 with gaps of 8 below the 92-pixel
// header.
std::array<Section, 11> sections()
{
    return { {
        { oscArea, "OSCILLATOR", Palette::osc, "" },
        { subArea, "SUB", Palette::osc, "follows the oscillator" },
        { filterArea, "FILTER", Palette::accent, "" },
        { voiceArea, "VOICE", Palette::voice, "" },
        { filterEnvArea, "FILTER ENV", Palette::filterEnv, "ADSR > cutoff" },
        { ampEnvArea, "AMP ENV", Palette::ampEnv, "ADSR > level" },
        { distArea, "DISTORTION", Palette::hot, "2x oversampled" },
        { tiltArea, "TILT EQ", Palette::tilt, "" },
        { delayArea, "DELAY", Palette::voice, "" },
        { outputArea, "OUTPUT", Palette::text, "" },
        { lfoArea, "LFO", Palette::lfo, "sends to" },
    } };
}

constexpr int headerHeight = 92;

// The zoom button sits in the header left of Undo and Redo and the preset bar, as tall as their buttons.
const juce::Rectangle<int> zoomButtonArea { 594, 34, 52, 26 };
const juce::Rectangle<int> sequencerButtonArea { 536, 34, 52, 26 };

// The sequencer's page covers the lower two rows of sections.
const juce::Rectangle<int> sequencerPageArea { 16, 416, 1148, 308 };

juce::String zoomText (int percent)
{
    return juce::String (percent) + "%";
}

const char* const invertTooltip = "Click to flip the direction.  ->  the LFO moves it the normal way.  <-  inverted: "
                                  "it moves the opposite way (down when the LFO goes up)";

juce::RangedAudioParameter& parameterOf (BrelvanixProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

juce::StringArray choicesOf (BrelvanixProcessor& p, const char* id)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (id)))
        return choice->choices;

    jassertfalse;
    return {};
}

juce::Font captionFont()
{
    return juce::Font (10.5f, juce::Font::bold);
}

template <typename KnobType>
void placeKnob (KnobType& knob, juce::Rectangle<int> section, int dx)
{
    knob.caption.setBounds (section.getX() + dx, section.getY() + 36, 72, 14);
    knob.slider.setBounds (section.getX() + dx, section.getY() + 50, 72, 82);
}

template <typename ComboType>
void placeCombo (ComboType& combo, int x, int y, int width)
{
    combo.caption.setBounds (x, y, width, 16);
    combo.box.setBounds (x, y + 16, width, 24);
}

void placeSelector (juce::Component& selector, juce::Label* caption, int x, int y, int width, int height)
{
    if (caption != nullptr)
        caption->setBounds (x, y - 16, width, 14);

    selector.setBounds (x, y, width, height);
}

void disableKeyboardFocus (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        disableKeyboardFocus (*child);
}
} // namespace

//==============================================================================
void BrelvanixEditor::Knob::setDimmed (bool dim)
{
    // Dimming only tells that the setting has no audible effect right now: the control stays usable.
    slider.setAlpha (dim ? 0.35f : 1.0f);
    caption.setAlpha (dim ? 0.5f : 1.0f);
}

void BrelvanixEditor::Combo::setDimmed (bool dim)
{
    box.setAlpha (dim ? 0.4f : 1.0f);
    caption.setAlpha (dim ? 0.5f : 1.0f);
}

//==============================================================================
BrelvanixEditor::BrelvanixEditor (BrelvanixProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      waveSelector (parameterOf (p, ParamIDs::wave), choicesOf (p, ParamIDs::wave), Palette::osc,
                 &p.undoManager),
      octaveSelector (parameterOf (p, ParamIDs::octave), choicesOf (p, ParamIDs::octave), Palette::osc,
                 &p.undoManager),
      subOctaveSelector (parameterOf (p, ParamIDs::subOctave), choicesOf (p, ParamIDs::subOctave), Palette::osc,
                 &p.undoManager),
      filterModeSelector (parameterOf (p, ParamIDs::filterMode), choicesOf (p, ParamIDs::filterMode), Palette::accent,
                 &p.undoManager),
      voiceModeSelector (parameterOf (p, ParamIDs::voiceMode), choicesOf (p, ParamIDs::voiceMode), Palette::voice,
                 &p.undoManager),
      glideModeSelector (parameterOf (p, ParamIDs::glideMode), choicesOf (p, ParamIDs::glideMode), Palette::voice,
                 &p.undoManager),
      scope (p),
      presetBar (p.presetManager),
      zoomButton ("100%"),
      tooltipWindow (&design, 600)
{
    setLookAndFeel (&lnf);

    // OSCILLATOR
    waveCaption = makeCaption ("WAVE");
    octaveCaption = makeCaption ("OCTAVE");
    waveSelector.setTooltip ("Saw is the classic squelch; Square is hollower and reedier");
    design.addAndMakeVisible (waveSelector);
    octaveSelector.setTooltip ("Octave shift");
    design.addAndMakeVisible (octaveSelector);
    makeKnob (tuneKnob, ParamIDs::tune, "TUNE", Palette::osc, "Transpose in semitones");
    makeKnob (fineKnob, ParamIDs::fine, "FINE", Palette::osc, "Fine tune in cents");

    // SUB
    makeCombo (subShapeCombo, ParamIDs::subWave, choicesOf (p, ParamIDs::subWave), "SHAPE",
               "The sub-oscillator's shape. Sine: pure, deep, clean. Triangle: a little more edge. Square: the "
               "classic hollow sub. Saw: buzzy and fat. Pulse 25%: thinner and more nasal");
    subOctaveCaption = makeCaption ("OCTAVE");
    subOctaveSelector.setTooltip ("How far below the oscillator the sub plays: one or two octaves. It follows the "
                                  "oscillator's pitch, glide and bend, and starts locked to its phase");
    design.addAndMakeVisible (subOctaveSelector);
    makeKnob (subLevelKnob, ParamIDs::subLevel, "LEVEL", Palette::osc,
              "Sub level. At full it is about as loud as the oscillator, whichever shape is chosen. It goes "
              "through the filter with the oscillator");
    makeKnob (subFmKnob, ParamIDs::subFm, "FM", Palette::osc,
              "The sub frequency-modulates the oscillator: growl and knock in the mid-range. Works with Level at "
              "zero too");
    makeKnob (subFmEnvKnob, ParamIDs::subFmEnv, "FM ENV", Palette::filterEnv,
              "0%: the FM depth stays constant. 100%: it follows the filter envelope, so every note starts with a "
              "burst of knock that dies away");

    // FILTER
    filterModeSelector.setTooltip ("LP 24: fat ladder low-pass.  LP 18: the thinner, rubbery acid-box slope.  "
                                   "LP 12: soft state-variable low-pass.  BP: band-pass, nasal and vocal.  HP: "
                                   "high-pass");
    design.addAndMakeVisible (filterModeSelector);
    makeKnob (cutoffKnob, ParamIDs::cutoff, "CUTOFF", Palette::accent, "Filter cutoff - the main squelch knob");
    makeKnob (resonanceKnob, ParamIDs::resonance, "RESO", Palette::accent,
              "Resonance. Up high it screams; at the top the filter whistles on its own");
    makeKnob (envAmountKnob, ParamIDs::envAmount, "ENV AMT", Palette::accent,
              "How far the filter envelope sweeps the cutoff. Bipolar: below the middle it sweeps down");
    makeKnob (accentKnob, ParamIDs::accent, "ACCENT", Palette::accent,
              "Notes played hard (velocity ~96+) get a deeper filter sweep and a louder hit");
    makeKnob (keyTrackKnob, ParamIDs::keyTrack, "KEY", Palette::accent, "Key follow: higher notes open the filter more");
    makeKnob (wheelKnob, ParamIDs::wheelCutoff, "WHEEL", Palette::accent,
              "How far the mod wheel opens the cutoff (up to 4 octaves)");

    // FILTER ENV
    makeKnob (fAttackKnob, ParamIDs::fAttack, "ATTACK", Palette::filterEnv, "Filter envelope attack");
    makeKnob (fDecayKnob, ParamIDs::fDecay, "DECAY", Palette::filterEnv,
              "Filter envelope decay - short for plucky, long for slow squelch");
    makeKnob (fSustainKnob, ParamIDs::fSustain, "SUSTAIN", Palette::filterEnv, "Filter envelope sustain level");
    makeKnob (fReleaseKnob, ParamIDs::fRelease, "RELEASE", Palette::filterEnv, "Filter envelope release");

    // AMP ENV
    makeKnob (aAttackKnob, ParamIDs::aAttack, "ATTACK", Palette::ampEnv, "Amp envelope attack");
    makeKnob (aDecayKnob, ParamIDs::aDecay, "DECAY", Palette::ampEnv, "Amp envelope decay");
    makeKnob (aSustainKnob, ParamIDs::aSustain, "SUSTAIN", Palette::ampEnv, "Amp envelope sustain level");
    makeKnob (aReleaseKnob, ParamIDs::aRelease, "RELEASE", Palette::ampEnv, "Amp envelope release");
    makeKnob (ampVelKnob, ParamIDs::ampVel, "VELOCITY", Palette::ampEnv, "How much velocity changes the level");

    // VOICE
    voiceModeCaption = makeCaption ("MODE");
    glideModeCaption = makeCaption ("GLIDE");
    voiceModeSelector.setTooltip ("Mono: one voice, last note wins, notes can slide.  Poly: up to 8 voices");
    design.addAndMakeVisible (voiceModeSelector);
    glideModeSelector.setTooltip ("Glide between notes: off, always, only when going up, or only when going down");
    design.addAndMakeVisible (glideModeSelector);
    makeToggle (legatoToggle, ParamIDs::legato, "LEGATO SLIDE", Palette::voice,
                "Mono: overlapping notes slide without retriggering, and only they glide (the classic tie/slide). "
                "Off: every note retriggers and glides");
    makeKnob (glideTimeKnob, ParamIDs::glideTime, "GLIDE TIME", Palette::voice, "How long a glide takes");
    makeKnob (bendKnob, ParamIDs::bendRange, "BEND", Palette::voice, "Pitch bend range in semitones");

    // DISTORTION
    makeCombo (distModeCombo, ParamIDs::distMode, choicesOf (p, ParamIDs::distMode), "MODE",
               "Overdrive: smooth.  Tube: warm, asymmetric.  Fuzz: buzzy.  Hard Clip: brutal.  Foldback: metallic "
               "wavefolding.  Rectify: octave-up growl.  Crush: bits and sample rate");
    makeKnob (driveKnob, ParamIDs::distDrive, "DRIVE", Palette::hot,
              "How hard it's pushed. The level is compensated, so this changes the character, not the volume");
    makeKnob (distToneKnob, ParamIDs::distTone, "TONE", Palette::hot, "Darkens the distorted signal");
    makeKnob (distMixKnob, ParamIDs::distMix, "MIX", Palette::hot, "Blend of clean and distorted");

    // TILT EQ
    makeKnob (tiltKnob, ParamIDs::tilt, "TILT", Palette::tilt, "Right: brighter (highs up, lows down). Left: darker");
    makeKnob (pivotKnob, ParamIDs::tiltFreq, "PIVOT", Palette::tilt, "The frequency the tilt pivots around");

    // DELAY
    makeToggle (delaySyncToggle, ParamIDs::delaySync, "SYNC", Palette::voice, "Lock the delay time to the host tempo");
    makeToggle (pingPongToggle, ParamIDs::delayPingPong, "PING-PONG", Palette::voice, "Repeats bounce left and right");
    makeCombo (delayDivisionCombo, ParamIDs::delayDivision, choicesOf (p, ParamIDs::delayDivision), "TIME (SYNC)",
               "Delay time as a note length");
    makeKnob (delayTimeKnob, ParamIDs::delayTime, "TIME", Palette::voice, "Delay time in ms (when Sync is off)");
    makeKnob (feedbackKnob, ParamIDs::delayFeedback, "FEEDBACK", Palette::voice, "How many repeats");
    makeKnob (delayToneKnob, ParamIDs::delayTone, "TONE", Palette::voice, "Repeats get darker each time round");
    makeKnob (delayMixKnob, ParamIDs::delayMix, "MIX", Palette::voice,
              "0% = off, 50% = dry and echoes both full, 100% = echoes only");

    // OUTPUT
    makeKnob (outputKnob, ParamIDs::output, "LEVEL", Palette::text,
              "Output level. A limiter and soft clip stop anything going over 0 dB");

    // LFO
    makeCombo (lfoWaveCombo, ParamIDs::lfoWave, choicesOf (p, ParamIDs::lfoWave), "WAVE", "LFO shape");
    makeToggle (lfoSyncToggle, ParamIDs::lfoSync, "SYNC", Palette::lfo,
                "Lock the LFO to the host tempo (lined up with the bar while the host plays)");
    makeToggle (lfoRetrigToggle, ParamIDs::lfoRetrig, "RETRIG", Palette::lfo, "Restart the LFO cycle on every note");
    makeKnob (lfoRateKnob, ParamIDs::lfoRate, "RATE", Palette::lfo, "LFO speed in Hz (when Sync is off)");
    makeCombo (lfoDivisionCombo, ParamIDs::lfoDivision, choicesOf (p, ParamIDs::lfoDivision), "RATE (SYNC)",
               "LFO cycle length as a note value");
    makeKnob (lfoDepthKnob, ParamIDs::lfoDepth, "DEPTH", Palette::lfo,
              "How far the LFO moves what it's sent to. At 100%: cutoff +-3 octaves, resonance +-45%, drive +-50%");
    makeToggle (lfoToCutoffToggle, ParamIDs::lfoToCutoff, "CUTOFF", Palette::lfo, "LFO sweeps the filter cutoff");
    makeToggle (lfoToResoToggle, ParamIDs::lfoToReso, "RESONANCE", Palette::lfo, "LFO moves the resonance");
    makeToggle (lfoToDriveToggle, ParamIDs::lfoToDrive, "DRIVE", Palette::lfo,
                "LFO moves the distortion drive (needs a distortion mode on)");

    using MenuArrow = brelvanix::ui::WithContextMenu<ArrowButton>;
    const std::array<std::pair<MenuArrow*, std::unique_ptr<ButtonAttachment>*>, 3> arrows { {
        { &invertCutoffArrow, &invertCutoffAttachment },
        { &invertResoArrow, &invertResoAttachment },
        { &invertDriveArrow, &invertDriveAttachment },
    } };
    const std::array<const char*, 3> invertIDs { ParamIDs::lfoInvCutoff, ParamIDs::lfoInvReso, ParamIDs::lfoInvDrive };

    for (size_t i = 0; i < arrows.size(); ++i)
    {
        arrows[i].first->setTooltip (invertTooltip);
        design.addAndMakeVisible (*arrows[i].first);
        *arrows[i].second = std::make_unique<ButtonAttachment> (processorRef.apvts, invertIDs[i], *arrows[i].first);
    }

    design.addAndMakeVisible (meter);
    design.addAndMakeVisible (scope);
    design.addAndMakeVisible (presetBar);

    zoomButton.setTooltip ("Zoom: the size of this window");
    zoomButton.onClick = [this] { showZoomMenu(); };
    design.addAndMakeVisible (zoomButton);

    // Lit while the page shows; the light follows the page, not the click (it is no parameter).
    sequencerButton.setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    sequencerButton.setTooltip ("Show the pattern sequencer in place of the lower sections");
    sequencerButton.onClick = [this] { showSequencerPage (sequencerPage == nullptr); };
    design.addAndMakeVisible (sequencerButton);

    design.setOpaque (true);
    addAndMakeVisible (design);

    // Right-click menus of the arrows and the selectors (the helpers give the other controls theirs).
    for (size_t i = 0; i < invertIDs.size(); ++i)
    {
        auto* arrow = arrows[i].first;
        const juce::String id = invertIDs[i];
        arrow->onContextMenu = [this, arrow, id] { showParameterMenu (id, *arrow, [this, id] { showTypeValueDialog (id); }); };
    }

    for (auto [selector, id] : { std::pair<Segmented*, const char*> { &waveSelector, ParamIDs::wave },
                                 { &octaveSelector, ParamIDs::octave },
                                 { &subOctaveSelector, ParamIDs::subOctave },
                                 { &filterModeSelector, ParamIDs::filterMode },
                                 { &voiceModeSelector, ParamIDs::voiceMode },
                                 { &glideModeSelector, ParamIDs::glideMode } })
    {
        const juce::String paramID = id;
        selector->onContextMenu = [this, selector, paramID]
        { showParameterMenu (paramID, *selector, [this, paramID] { showTypeValueDialog (paramID); }); };
    }

    // Undo and redo, left of the preset bar.
    gestureRecorder = std::make_unique<EditHistory::GestureRecorder> (p.apvts);
    undoButton.setTooltip ("Undo the last change (Ctrl+Z)");
    redoButton.setTooltip ("Redo what was undone (Ctrl+Shift+Z)");
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    design.addAndMakeVisible (undoButton);
    design.addAndMakeVisible (redoButton);

    // The Standalone has no host to play it: a keyboard below the instrument auditions the sound.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        auditionKeyboard = std::make_unique<AuditionKeyboard> (p.auditionNotes);
        addAndMakeVisible (*auditionKeyboard);
    }

    // Nothing in the window takes keyboard focus, so key presses keep reaching the host.
    disableKeyboardFocus (*this);

    // The project's own zoom first, else the one this user picked last, else the designed size.
    const auto projectZoom = p.editorZoomPercent.load();
    const auto userZoom = brelvanix::ui::ZoomPreference (p.presetManager).load();
    applyZoom (EditorZoom::isStep (projectZoom) ? projectZoom : EditorZoom::isStep (userZoom) ? userZoom : 100);

    if (p.sequencerPageShown.load())
        showSequencerPage (true);

    // The first tick sets dimming, meter and LEDs before the first paint.
    timerCallback();
    startTimer (timerIntervalMs);
}

BrelvanixEditor::~BrelvanixEditor()
{
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    // A value dialog still open closes with the window, as if cancelled.
    if (auto* dialog = typeValueDialog.getComponent())
    {
        dialog->setLookAndFeel (nullptr);
        dialog->exitModalState (0);
    }

    setLookAndFeel (nullptr);
}

//==============================================================================
void BrelvanixEditor::parentHierarchyChanged()
{
    auto* top = getTopLevelComponent();
    auto* window = top != this ? top : nullptr;

    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    keyWindow = window;

    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

bool BrelvanixEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (mods.isCommandDown() && ! mods.isAltDown() && (code == 'z' || code == 'y'))
    {
        if (code == 'y' || mods.isShiftDown())
            redo();
        else
            undo();
        return true;
    }

    return auditionKeyboard != nullptr && auditionKeyboard->handleKeyPress (key);
}

bool BrelvanixEditor::keyStateChanged (bool)
{
    // Typing into a value box plays nothing.
    const auto typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;

    if (auditionKeyboard != nullptr)
        auditionKeyboard->handleKeyStateChange (juce::ModifierKeys::currentModifiers, ! typing);

    return false;
}

void BrelvanixEditor::undo()
{
    EditHistory::undo (processorRef.apvts);
    presetBar.refresh();
    updateUndoButtons();
}

void BrelvanixEditor::redo()
{
    EditHistory::redo (processorRef.apvts);
    presetBar.refresh();
    updateUndoButtons();
}

void BrelvanixEditor::updateUndoButtons()
{
    undoButton.setEnabled (EditHistory::canUndo (processorRef.apvts));
    redoButton.setEnabled (EditHistory::canRedo (processorRef.apvts));
}

juce::PopupMenu BrelvanixEditor::createParameterMenu (const juce::String& paramID, std::function<void()> typeValue)
{
    auto* parameter = processorRef.apvts.getParameter (paramID);
    jassert (parameter != nullptr);

    auto menu = brelvanix::ui::createParameterMenu (*this, *parameter, processorRef.apvts, std::move (typeValue));
    menu.setLookAndFeel (&lnf);
    return menu;
}

void BrelvanixEditor::showParameterMenu (const juce::String& paramID, juce::Component& target,
                                         std::function<void()> typeValue)
{
    createParameterMenu (paramID, std::move (typeValue))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
}

void BrelvanixEditor::showTypeValueDialog (const juce::String& paramID)
{
    auto* parameter = processorRef.apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;

    if (auto* open = typeValueDialog.getComponent())
        open->exitModalState (0);

    auto* window = brelvanix::ui::createTypeValueDialog (*parameter).release();
    window->setLookAndFeel (&lnf);
    typeValueDialog = window;

    auto& state = processorRef.apvts;
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [parameter, &state, window] (int result)
                                 {
                                     // The processor, and with it the parameter, outlives the window.
                                     if (result == 1)
                                         brelvanix::ui::applyTypedText (*parameter, state,
                                                                        window->getTextEditorContents ("value"));
                                 }),
                             true);

    if (auto* text = window->getTextEditor ("value"))
    {
        text->grabKeyboardFocus();
        text->selectAll();
    }
}

void BrelvanixEditor::applyZoom (int percent)
{
    zoomPercent = percent;
    zoomButton.setButtonText (zoomText (percent));

    // One transform for the whole design: everything is drawn as vectors at the target size, so it
    // stays sharp at every zoom. At 100 % there is no transform at all.
    design.setTransform (juce::AffineTransform::scale ((float) percent / 100.0f));

    // The wrappers follow the editor's size: VST 3 and the Standalone hear of it through the
    // editor's bounds, LV2 through its resize request.
    // The Standalone's audition keyboard sits below the design and zooms with it.
    const auto keyboardHeight = auditionKeyboard != nullptr ? EditorZoom::scaled (AuditionKeyboard::height, percent) : 0;
    setSize (EditorZoom::scaled (editorWidth, percent), EditorZoom::scaled (editorHeight, percent) + keyboardHeight);
}

void BrelvanixEditor::chooseZoom (int percent)
{
    if (! EditorZoom::isStep (percent))
        return;

    processorRef.editorZoomPercent.store (percent);
    brelvanix::ui::ZoomPreference (processorRef.presetManager).save (percent);

    if (percent != zoomPercent)
        applyZoom (percent);

    // The project now holds something new to save, though no parameter moved.
    processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

juce::PopupMenu BrelvanixEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<BrelvanixEditor> self (this);

    for (const auto step : EditorZoom::steps)
        menu.addItem (zoomText (step), true, step == zoomPercent, [self, step]
        {
            if (self != nullptr)
                self->chooseZoom (step);
        });

    return menu;
}

void BrelvanixEditor::showSequencerPage (bool show)
{
    sequencerButton.setToggleState (show, juce::dontSendNotification);
    processorRef.sequencerPageShown.store (show);

    if (show && sequencerPage == nullptr)
    {
        for (auto* child : design.getChildren())
            if (child->isVisible() && sequencerPageArea.contains (child->getBounds().getTopLeft()))
            {
                hiddenBySequencerPage.add (child);
                child->setVisible (false);
            }

        sequencerPage = std::make_unique<brelvanix::ui::SequencerPage>();
        sequencerPage->setSettings (processorRef.getSequencerSettings());
        shownSequencerChanges = processorRef.getSequencerChangeCount();
        sequencerPage->onChange = [this] (const SequencerSettings& s, const brelvanix::ui::SequencerEdit& edit)
        { processorRef.setSequencerSettings (s, edit.name, edit.continues); };
        sequencerPage->onExportMidi = [this] (int bars) { exportPatternMidi (bars); };
        sequencerPage->setUserPatternFolder (UserPatterns::folderBeside (processorRef.presetManager.getPresetFolder()));
        sequencerPage->setTempo (processorRef.getOwnTempo());
        sequencerPage->setHostClock (processorRef.hostGivesTempo());
        sequencerPage->onTempo = [this] (double bpm, bool settled) { processorRef.setOwnTempo (bpm, settled); };
        sequencerPage->setBounds (sequencerPageArea);
        design.addAndMakeVisible (*sequencerPage);
    }
    else if (! show && sequencerPage != nullptr)
    {
        sequencerPage.reset();
        for (auto& hidden : hiddenBySequencerPage)
            if (hidden != nullptr)
                hidden->setVisible (true);
        hiddenBySequencerPage.clear();
    }

    design.repaint();
}

void BrelvanixEditor::exportPatternMidi (int bars)
{
    const auto pattern = processorRef.getSequencerSettings().pattern;
    const auto tempo = processorRef.getTempoBpm();
    exportChooser = std::make_unique<juce::FileChooser> (
        "Export MIDI", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Brelvanix pattern.mid"),
        "*.mid");

    juce::Component::SafePointer<BrelvanixEditor> self (this);
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [self, pattern, bars, tempo] (const juce::FileChooser& chooser)
                                {
                                    auto file = chooser.getResult();
                                    if (self == nullptr || file == juce::File())
                                        return;
                                    if (! file.hasFileExtension ("mid"))
                                        file = file.withFileExtension ("mid");
                                    if (! PatternMidiFile::write (pattern, bars, tempo, file))
                                        juce::AlertWindow::showMessageBoxAsync (
                                            juce::MessageBoxIconType::WarningIcon, "Export MIDI",
                                            "The MIDI file could not be written to " + file.getFullPathName() + ".",
                                            {}, self.getComponent());
                                });
}

void BrelvanixEditor::showZoomMenu()
{
    createZoomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&zoomButton));
}

//==============================================================================
void BrelvanixEditor::makeKnob (Knob& knob, const juce::String& paramID, const juce::String& caption,
                                juce::Colour colour, const juce::String& tooltip)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.setColour (juce::Slider::trackColourId, colour.withAlpha (0.5f));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setTooltip (tooltip);

    knob.caption.setText (caption, juce::dontSendNotification);
    knob.caption.setFont (captionFont());
    knob.caption.setJustificationType (juce::Justification::centred);
    knob.caption.setTooltip (tooltip);

    design.addAndMakeVisible (slider);
    design.addAndMakeVisible (knob.caption);

    slider.onContextMenu = [this, paramID, &slider] { showParameterMenu (paramID, slider, [&slider] { slider.showTextBox(); }); };

    knob.attachment = std::make_unique<SliderAttachment> (processorRef.apvts, paramID, slider);

    if (auto* parameter = processorRef.apvts.getParameter (paramID))
    {
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));

        // A typed value is read as the parameter reads it; a text that is no value leaves the knob
        // where it is, and the value box shows the old value again.
        slider.valueFromTextFunction = [parameter, &slider] (const juce::String& text)
        {
            if (const auto value = plainValueForText (*parameter, text))
                return (double) *value;
            return slider.getValue();
        };
    }
}

void BrelvanixEditor::makeCombo (Combo& combo, const juce::String& paramID, const juce::StringArray& items,
                                 const juce::String& caption, const juce::String& tooltip)
{
    combo.box.addItemList (items, 1);
    combo.box.setTooltip (tooltip);

    combo.caption.setText (caption, juce::dontSendNotification);
    combo.caption.setFont (captionFont());
    combo.caption.setJustificationType (juce::Justification::centredLeft);

    design.addAndMakeVisible (combo.box);
    design.addAndMakeVisible (combo.caption);

    // The wheel steps through the choices (ParameterComboBox).
    combo.box.onContextMenu = [this, paramID, &combo]
    { showParameterMenu (paramID, combo.box, [this, paramID] { showTypeValueDialog (paramID); }); };

    combo.attachment = std::make_unique<ComboBoxAttachment> (processorRef.apvts, paramID, combo.box);
}

void BrelvanixEditor::makeToggle (Toggle& toggle, const juce::String& paramID, const juce::String& text,
                                  juce::Colour colour, const juce::String& tooltip)
{
    toggle.button.setButtonText (text);
    toggle.button.setClickingTogglesState (true);
    toggle.button.setColour (juce::TextButton::buttonOnColourId, colour);
    toggle.button.setTooltip (tooltip);
    design.addAndMakeVisible (toggle.button);

    toggle.button.onContextMenu = [this, paramID, &toggle]
    { showParameterMenu (paramID, toggle.button, [this, paramID] { showTypeValueDialog (paramID); }); };

    toggle.attachment = std::make_unique<ButtonAttachment> (processorRef.apvts, paramID, toggle.button);
}

juce::Label* BrelvanixEditor::makeCaption (const juce::String& text)
{
    auto* label = captions.add (new juce::Label ({}, text));
    label->setFont (captionFont());
    label->setJustificationType (juce::Justification::centredLeft);
    design.addAndMakeVisible (label);
    return label;
}

//==============================================================================
void BrelvanixEditor::resized()
{
    // OSCILLATOR
    {
        const auto s = oscArea;
        placeSelector (waveSelector, waveCaption, s.getX() + 12, s.getY() + 50, 140, 26);
        placeSelector (octaveSelector, octaveCaption, s.getX() + 12, s.getY() + 100, 140, 26);
        placeKnob (tuneKnob, s, 156);
        placeKnob (fineKnob, s, 224);
    }

    // SUB
    {
        const auto s = subArea;
        placeCombo (subShapeCombo, s.getX() + 12, s.getY() + 34, 140);
        placeSelector (subOctaveSelector, subOctaveCaption, s.getX() + 12, s.getY() + 100, 140, 26);
        placeKnob (subLevelKnob, s, 156);
        placeKnob (subFmKnob, s, 230);
        placeKnob (subFmEnvKnob, s, 304);
    }

    // FILTER
    {
        const auto s = filterArea;
        placeSelector (filterModeSelector, nullptr, s.getX() + s.getWidth() - 312, s.getY() + 6, 300, 22);
        placeKnob (cutoffKnob, s, 14);
        placeKnob (resonanceKnob, s, 98);
        placeKnob (envAmountKnob, s, 182);
        placeKnob (accentKnob, s, 266);
        placeKnob (keyTrackKnob, s, 350);
        placeKnob (wheelKnob, s, 434);
    }

    // FILTER ENV
    placeKnob (fAttackKnob, filterEnvArea, 12);
    placeKnob (fDecayKnob, filterEnvArea, 82);
    placeKnob (fSustainKnob, filterEnvArea, 152);
    placeKnob (fReleaseKnob, filterEnvArea, 222);

    // AMP ENV
    placeKnob (aAttackKnob, ampEnvArea, 12);
    placeKnob (aDecayKnob, ampEnvArea, 84);
    placeKnob (aSustainKnob, ampEnvArea, 156);
    placeKnob (aReleaseKnob, ampEnvArea, 228);
    placeKnob (ampVelKnob, ampEnvArea, 300);

    // VOICE
    {
        const auto s = voiceArea;
        placeSelector (voiceModeSelector, voiceModeCaption, s.getX() + 12, s.getY() + 50, 150, 26);
        placeSelector (glideModeSelector, glideModeCaption, s.getX() + 12, s.getY() + 100, 150, 26);
        legatoToggle.button.setBounds (s.getX() + s.getWidth() - 122, s.getY() + 6, 110, 22);
        placeKnob (glideTimeKnob, s, 166);
        placeKnob (bendKnob, s, 236);
    }

    // DISTORTION
    placeCombo (distModeCombo, distArea.getX() + 14, distArea.getY() + 50, 150);
    placeKnob (driveKnob, distArea, 190);
    placeKnob (distToneKnob, distArea, 274);
    placeKnob (distMixKnob, distArea, 358);

    // TILT EQ
    placeKnob (tiltKnob, tiltArea, 14);
    placeKnob (pivotKnob, tiltArea, 92);

    // DELAY
    {
        const auto s = delayArea;
        delaySyncToggle.button.setBounds (s.getX() + 14, s.getY() + 40, 66, 24);
        pingPongToggle.button.setBounds (s.getX() + 84, s.getY() + 40, 86, 24);
        placeCombo (delayDivisionCombo, s.getX() + 14, s.getY() + 76, 156);
        placeKnob (delayTimeKnob, s, 186);
        placeKnob (feedbackKnob, s, 278);
        placeKnob (delayToneKnob, s, 370);
        placeKnob (delayMixKnob, s, 462);
    }

    // OUTPUT
    {
        const auto s = outputArea;
        placeKnob (outputKnob, s, 10);
        meter.setBounds (s.getX() + 86, s.getY() + 38, 12, s.getHeight() - 54);
        scope.setBounds (s.getX() + 110, s.getY() + 34, s.getWidth() - 124, s.getHeight() - 52);
    }

    // LFO
    {
        const auto s = lfoArea;
        placeCombo (lfoWaveCombo, s.getX() + 14, s.getY() + 34, 130);
        lfoSyncToggle.button.setBounds (s.getX() + 14, s.getY() + 88, 62, 24);
        lfoRetrigToggle.button.setBounds (s.getX() + 82, s.getY() + 88, 62, 24);
        placeKnob (lfoRateKnob, s, 156);
        placeCombo (lfoDivisionCombo, s.getX() + 240, s.getY() + 34, 110);
        placeKnob (lfoDepthKnob, s, 364);

        const std::array<std::pair<juce::Component*, juce::Component*>, 3> rows { {
            { &invertCutoffArrow, &lfoToCutoffToggle.button },
            { &invertResoArrow, &lfoToResoToggle.button },
            { &invertDriveArrow, &lfoToDriveToggle.button },
        } };

        for (size_t r = 0; r < rows.size(); ++r)
        {
            const auto ry = s.getY() + 38 + 36 * (int) r;
            rows[r].first->setBounds (s.getX() + 438, ry + 2, 30, 26);
            rows[r].second->setBounds (s.getX() + 470, ry, 150, 30);
        }
    }

    presetBar.setBounds (744, 34, 420, 26);
    undoButton.setBounds (652, 34, 44, 26);
    redoButton.setBounds (698, 34, 44, 26);
    zoomButton.setBounds (zoomButtonArea);
    sequencerButton.setBounds (sequencerButtonArea);

    design.setBounds (0, 0, editorWidth, editorHeight);

    // The audition keyboard is no part of the design: it spans the window below the zoomed design.
    if (auditionKeyboard != nullptr)
    {
        const auto designHeight = EditorZoom::scaled (editorHeight, zoomPercent);
        auditionKeyboard->setBounds (0, designHeight, getWidth(), std::max (getHeight() - designHeight, 0));
    }
}

//==============================================================================
void BrelvanixEditor::timerCallback()
{
    auto& state = processorRef.apvts;
    const auto choice = [&state] (const char* id) { return (int) std::nearbyint (state.getRawParameterValue (id)->load()); };
    const auto isOn = [&state] (const char* id) { return state.getRawParameterValue (id)->load() >= 0.5f; };

    glideTimeKnob.setDimmed (choice (ParamIDs::glideMode) == 0);

    // Legato only means something in Mono.
    legatoToggle.button.setAlpha (voiceModeSelector.selected != 0 ? 0.4f : 1.0f);

    const auto distortionOff = choice (ParamIDs::distMode) == 0;
    driveKnob.setDimmed (distortionOff);
    distToneKnob.setDimmed (distortionOff);
    distMixKnob.setDimmed (distortionOff);

    const auto delaySynced = isOn (ParamIDs::delaySync);
    delayTimeKnob.setDimmed (delaySynced);
    delayDivisionCombo.setDimmed (! delaySynced);

    const auto toCutoff = isOn (ParamIDs::lfoToCutoff);
    const auto toReso = isOn (ParamIDs::lfoToReso);
    const auto toDrive = isOn (ParamIDs::lfoToDrive);
    const auto lfoUsed = toCutoff || toReso || toDrive;
    const auto lfoSynced = isOn (ParamIDs::lfoSync);
    lfoRateKnob.setDimmed (! lfoUsed || lfoSynced);
    lfoDivisionCombo.setDimmed (! lfoUsed || ! lfoSynced);
    lfoWaveCombo.setDimmed (! lfoUsed);
    lfoDepthKnob.setDimmed (! lfoUsed);

    invertCutoffArrow.setAlpha (toCutoff ? 1.0f : 0.35f);
    invertResoArrow.setAlpha (toReso ? 1.0f : 0.35f);
    invertDriveArrow.setAlpha (toDrive ? 1.0f : 0.35f);

    const auto lfoNow = processorRef.lfoDisplayValue.load();
    if (std::abs (lfoNow - lfoValue) > 0.01f)
    {
        lfoValue = lfoNow;
        design.repaint (lfoArea.getRight() - 40, lfoArea.getY() + 4, 32, 24);
    }

    meter.level = Meter::nextLevel (meter.level, processorRef.meterPeak.exchange (0.0f));
    meter.repaint();

    scope.repaint();

    presetBar.refresh();
    updateUndoButtons();

    if (sequencerPage != nullptr)
    {
        if (const auto changes = processorRef.getSequencerChangeCount(); changes != shownSequencerChanges)
        {
            shownSequencerChanges = changes;
            sequencerPage->setSettings (processorRef.getSequencerSettings());
        }
        sequencerPage->setPlayingStep (processorRef.getSequencerStep());
        sequencerPage->setHostClock (processorRef.hostGivesTempo());
    }

    // A state restored while the window is open brings the project's zoom along.
    const auto projectZoom = processorRef.editorZoomPercent.load();
    if (EditorZoom::isStep (projectZoom) && projectZoom != zoomPercent)
        applyZoom (projectZoom);

    const auto voices = processorRef.activeVoiceCount.load();
    if (voices != shownVoices)
    {
        shownVoices = voices;
        design.repaint (outputArea.getX() + 8, outputArea.getBottom() - 18, 90, 14);
    }
}

//==============================================================================
void BrelvanixEditor::paint (juce::Graphics& g)
{
    // Only seen where a host makes the window larger than the zoomed design.
    g.fillAll (juce::Colour (0xff0a0d08u));
}

void BrelvanixEditor::paintDesign (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a0d08u), 0.0f, (float) headerHeight,
                                             juce::Colour (0xff0e130au), 0.0f, (float) editorHeight, false));
    g.fillAll();

    drawHeader (g, editorWidth);
    drawLogo (g);

    for (const auto& section : sections())
        if (sequencerPage == nullptr || ! sequencerPageArea.contains (section.bounds.getTopLeft()))
            drawSection (g, section.bounds, section.title, section.colour, section.note);

    if (sequencerPage != nullptr)
        return; // the lamp and the LEDs sit in sections the page covers

    // The LFO lamp breathes with the LFO: its halo and core both brighten towards +1.
    const auto b = lfoValue * 0.5f + 0.5f;
    const auto lampX = (float) lfoArea.getRight();
    const auto lampY = (float) lfoArea.getY();
    g.setColour (Palette::lfo.withAlpha (0.15f + 0.25f * b));
    g.fillEllipse (lampX - 33.0f, lampY + 6.0f, 18.0f, 18.0f);
    g.setColour (Palette::panel.interpolatedWith (Palette::lfo, b));
    g.fillEllipse (lampX - 30.0f, lampY + 9.0f, 12.0f, 12.0f);

    for (int i = 0; i < 8; ++i)
    {
        const auto x = (float) (outputArea.getX() + 12 + 9 * i);
        const auto y = (float) (outputArea.getBottom() - 13);

        if (i < shownVoices)
        {
            g.setColour (Palette::accent.withAlpha (0.25f));
            g.fillEllipse (x - 2.0f, y - 2.0f, 10.0f, 10.0f);
            g.setColour (Palette::accent);
        }
        else
        {
            g.setColour (Palette::panel);
        }

        g.fillEllipse (x, y, 6.0f, 6.0f);
    }
}

void BrelvanixEditor::drawHeader (juce::Graphics& g, int width)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141a0eu), 0.0f, 0.0f,
                                             juce::Colour (0xff0a0d08u), 0.0f, (float) headerHeight, false));
    g.fillRect (0, 0, width, headerHeight);

    // A decaying ring that falls across every 92-pixel period, like a plucked acid note.
    juce::Path wave;
    for (int x = 0; x <= width; x += 2)
    {
        const auto p = std::fmod ((float) x, 92.0f) / 92.0f;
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

void BrelvanixEditor::drawLogo (juce::Graphics& g)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (46.0f, juce::Font::bold | juce::Font::italic), "BRELVANIX", 22.0f, 8.0f, 380.0f,
                          52.0f, juce::Justification::centredLeft, 1, 0.0f);

    juce::Path title;
    glyphs.createPath (title);

    g.setColour (Palette::accent.withAlpha (0.08f));
    for (int n = 4; n >= 1; --n)
        g.strokePath (title, juce::PathStrokeType ((float) n * 2.5f));

    g.setColour (Palette::hot.withAlpha (0.75f));
    g.fillPath (title, juce::AffineTransform::translation (0.0f, 2.5f));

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

void BrelvanixEditor::drawSection (juce::Graphics& g, juce::Rectangle<int> rectangle, const juce::String& title,
                                   juce::Colour colour, const juce::String& note)
{
    const auto r = rectangle.toFloat();

    g.setColour (juce::Colour (0xdc11160du));
    g.fillRoundedRectangle (r, 7.0f);

    juce::Path outline;
    outline.addRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                                 std::max (r.getHeight() - 1.0f, 0.0f), 7.0f);

    for (int n = 3; n >= 1; --n)
    {
        g.setColour (colour.withAlpha ((float) (4 - n) * 0.04f));
        g.strokePath (outline, juce::PathStrokeType ((float) n * 2.5f + 1.0f));
    }

    g.setColour (colour.withAlpha (0.5f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const juce::Font titleFont (13.0f, juce::Font::bold | juce::Font::italic);
    g.setFont (titleFont);
    g.setColour (colour.withAlpha (0.25f));
    g.drawText (title, juce::Rectangle<float> (r.getX() + 12.0f, r.getY() + 7.0f, 260.0f, 18.0f),
                juce::Justification::centredLeft, true);
    g.setColour (colour.brighter (0.2f));
    g.drawText (title, juce::Rectangle<float> (r.getX() + 12.0f, r.getY() + 6.0f, 260.0f, 18.0f),
                juce::Justification::centredLeft, true);

    if (note.isNotEmpty())
    {
        const auto t = std::ceil (titleFont.getStringWidthFloat (title));
        g.setFont (juce::Font (10.0f, juce::Font::plain));
        g.setColour (Palette::textDim);
        g.drawText (note, juce::Rectangle<float> (r.getX() + t + 20.0f, r.getY() + 7.0f, 300.0f, 17.0f),
                    juce::Justification::centredLeft, true);
    }
}
