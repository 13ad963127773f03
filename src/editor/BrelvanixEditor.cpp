#include "editor/BrelvanixEditor.h"

#include "editor/ParameterMenu.h"
#include "editor/PresetShortcuts.h"
#include "plugin/QualityPreference.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/EditorZoom.h"
#include "plugin/PatternMidiFile.h"
#include "presets/EditHistory.h"

#include <functional>

namespace
{
// The sequencer's page covers the middle two rows of sections, so that the oscillator and filter
// stay above it and the LFO, the level meter, the scope and the voice LEDs below it.
const juce::Rectangle<int> sequencerPageArea { 16, 258, 1148, 308 };

void disableKeyboardFocus (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        disableKeyboardFocus (*child);
}
} // namespace

//==============================================================================
// The sections in four rows of height 150 with gaps of 8 below the 92-pixel header, margins of 16
// at the sides and 18 at the bottom.
std::array<BrelvanixEditor::PanelPlace, 11> BrelvanixEditor::panelLayout()
{
    return { {
        { oscillatorPanel, { 16, 100, 300, 150 } },
        { subPanel, { 772, 416, 392, 150 } },
        { filterPanel, { 324, 100, 520, 150 } },
        { voicePanel, { 852, 100, 312, 150 } },
        { filterEnvelopePanel, { 16, 258, 300, 150 } },
        { ampEnvelopePanel, { 324, 258, 380, 150 } },
        { distortionPanel, { 712, 258, 452, 150 } },
        { tiltPanel, { 16, 416, 180, 150 } },
        { delayPanel, { 204, 416, 560, 150 } },
        { outputPanel, { 772, 574, 392, 150 } },
        { lfoPanel, { 16, 574, 748, 150 } },
    } };
}

BrelvanixEditor::BrelvanixEditor (BrelvanixProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      header (p.presetManager),
      tooltipWindow (&design, 600)
{
    setLookAndFeel (&lnf);

    design.addAndMakeVisible (header);
    for (auto& place : panelLayout())
        design.addAndMakeVisible (place.panel);

    header.onZoom = [this] { zoom.showMenu(); };
    header.onQuality = [this] { header.showQualityMenu (processorRef.getOscillatorQuality()); };
    header.onQualityChosen = [this] (OscillatorQuality quality) { chooseQuality (quality); };
    header.onSequencerPage = [this] { showSequencerPage (sequencerPage == nullptr); };
    header.onUndo = [this] { undo(); };
    header.onRedo = [this] { redo(); };
    header.onControllers = [this] { showControllerPanel (controllerPanel == nullptr); };
    header.onAbout = [this] { showAboutPanel (aboutPanel == nullptr); };
    header.getPresetBar().onBrowse = [this] { showPresetBrowser (presetBrowser == nullptr); };

    design.setOpaque (true);
    addAndMakeVisible (design);

    // The Standalone has no host to play it: a keyboard below the instrument auditions the sound.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        auditionKeyboard = std::make_unique<AuditionKeyboard> (p.auditionNotes);
        addAndMakeVisible (*auditionKeyboard);
    }

    // Over every section, the sequencer's page included.
    controllerLearnView = std::make_unique<brelvanix::ui::ControllerLearnView> (design, p.getControllers());

    // Nothing in the window takes keyboard focus, so key presses keep reaching the host.
    disableKeyboardFocus (*this);

    // The project's own zoom first, else the one this user picked last, else the designed size;
    // checked against the screen once the editor is in a window (parentHierarchyChanged).
    zoom.open (auditionKeyboard != nullptr ? AuditionKeyboard::height : 0);

    if (p.sequencerPageShown.load())
        showSequencerPage (true);

    // The undo buttons follow the history's change messages. They are sent on the message thread;
    // the listener still comes and goes under the tree lock, which every change of the history
    // is made under.
    {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        processorRef.undoManager.addChangeListener (this);
    }
    updateUndoButtons();

    // What could not be written while no editor was open is told once this one is on screen.
    writeProblemNote = std::make_unique<brelvanix::ui::WriteProblemNote> (p.writeProblems, *this);

   #if JUCE_WINDOWS
    if (p.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        repaintsWithoutVBlank = std::make_unique<RepaintWithoutVBlank> (*this);
   #endif

    // The first tick sets dimming, meter and LEDs before the first paint.
    timerCallback();
    startTimer (timerIntervalMs);
}

BrelvanixEditor::~BrelvanixEditor()
{
    {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        processorRef.undoManager.removeChangeListener (this);
    }

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    setLookAndFeel (nullptr);
}

//==============================================================================
void BrelvanixEditor::parentHierarchyChanged()
{
    zoom.fitToScreenOnceShown();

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

    if (controllerLearnView->cancelOnEscape (key))
        return true;
    if (key == juce::KeyPress::escapeKey && controllerPanel != nullptr)
    {
        showControllerPanel (false);
        return true;
    }

    if (key == juce::KeyPress::escapeKey && aboutPanel != nullptr)
    {
        showAboutPanel (false);
        return true;
    }
    if (key == juce::KeyPress::escapeKey && presetBrowser != nullptr)
    {
        showPresetBrowser (false);
        return true;
    }

    if (const auto* shortcut = brelvanix::ui::findPresetShortcut (key))
    {
        using Action = brelvanix::ui::PresetShortcut::Action;
        auto& bar = header.getPresetBar();
        switch (shortcut->action)
        {
            case Action::previous: bar.step (-1); break;
            case Action::next: bar.step (1); break;
            case Action::save: bar.showSaveDialog(); break;
            case Action::browse: showPresetBrowser (true); break;
        }
        updateUndoButtons();
        return true;
    }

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
    header.getPresetBar().refresh();
    updateUndoButtons();
}

void BrelvanixEditor::redo()
{
    EditHistory::redo (processorRef.apvts);
    header.getPresetBar().refresh();
    updateUndoButtons();
}

void BrelvanixEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    undoButtonsStale = true;
    updateStaleUndoButtons();
}

// A host's thread may hold the tree lock for a while (a state restore): the buttons then wait for
// a later tick, rather than the window for the lock.
void BrelvanixEditor::updateStaleUndoButtons()
{
    if (! undoButtonsStale)
        return;

    const juce::ScopedTryLock attempt (EditHistory::treeWriteLock());
    if (! attempt.isLocked())
        return;

    undoButtonsStale = false;
    updateUndoButtons();
}

bool BrelvanixEditor::presetBarOutOfDate()
{
    auto& shown = presetBarShows;
    bool changed = false;

    const auto& parameters = processorRef.getParameters();
    if (shown.values.size() != (size_t) parameters.size())
    {
        shown.values.assign ((size_t) parameters.size(), -1.0f);
        changed = true;
    }
    for (size_t i = 0; i < shown.values.size(); ++i)
    {
        if (const auto value = parameters[(int) i]->getValue(); value != shown.values[i])
        {
            shown.values[i] = value;
            changed = true;
        }
    }

    if (const auto count = processorRef.getSequencerChangeCount(); count != shown.sequencerChanges)
    {
        shown.sequencerChanges = count;
        changed = true;
    }
    if (const auto count = processorRef.presetManager.identityChangeCount(); count != shown.identityChanges)
    {
        shown.identityChanges = count;
        changed = true;
    }
    return changed;
}

void BrelvanixEditor::updateUndoButtons()
{
    header.setUndoAvailable (EditHistory::canUndo (processorRef.apvts), EditHistory::canRedo (processorRef.apvts));
}

juce::AudioProcessorValueTreeState& BrelvanixEditor::getParameterState()
{
    return processorRef.apvts;
}

juce::PopupMenu BrelvanixEditor::createParameterMenu (const juce::String& paramID, std::function<void()> typeValue)
{
    auto* parameter = processorRef.apvts.getParameter (paramID);
    jassert (parameter != nullptr);
    if (parameter == nullptr) // no such control: no menu rather than a release build reading through null
        return {};

    auto menu = valueMenu.create (brelvanix::ui::editableParameter (*parameter, processorRef.apvts), std::move (typeValue),
                                  brelvanix::ui::hostItemsFor (*this, *parameter));
    brelvanix::ui::addControllerItems (menu, processorRef.getControllers(), paramID);
    return menu;
}

void BrelvanixEditor::showControllerPanel (bool show)
{
    if (! show)
    {
        design.removeMouseListener (&pressBesideControllerPanel);
        controllerPanel.reset();
        return;
    }
    if (controllerPanel != nullptr)
        return;

    controllerPanel = std::make_unique<brelvanix::ui::ControllerPanel> (processorRef.getControllers(), processorRef.apvts,
                                                                        [this] (bool on) { processorRef.setControllerPickup (on); });
    controllerPanel->onClose = [this] { juce::MessageManager::callAsync ([safe = SafePointer<BrelvanixEditor> (this)]
                                                                         { if (safe != nullptr) safe->showControllerPanel (false); }); };
    controllerPanel->setBounds (brelvanix::ui::HeaderPanel::controllerPanelPlace);
    design.addAndMakeVisible (*controllerPanel);
    disableKeyboardFocus (*controllerPanel);
    design.addMouseListener (&pressBesideControllerPanel, true);
}

void BrelvanixEditor::showPresetBrowser (bool show)
{
    if (! show)
    {
        presetBrowser.reset();
        return;
    }
    if (presetBrowser != nullptr)
        return;

    presetBrowser = std::make_unique<brelvanix::ui::PresetBrowser> (processorRef.presetManager,
                                                                    brelvanix::ui::PresetFavourites (processorRef.presetManager));
    // Removed from a later message: Close, Esc and Return come from inside the browser.
    presetBrowser->onClose = [this] { juce::MessageManager::callAsync ([safe = SafePointer<BrelvanixEditor> (this)]
                                                                       { if (safe != nullptr) safe->showPresetBrowser (false); }); };
    presetBrowser->onPresetChanged = [this] { header.getPresetBar().refresh(); updateUndoButtons(); };
    presetBrowser->onRestoreFactory = [this] { header.getPresetBar().showRestoreDialog(); };
    presetBrowser->setBounds (presetBrowserPlace);
    design.addAndMakeVisible (*presetBrowser);
}

void BrelvanixEditor::showAboutPanel (bool show)
{
    if (! show)
    {
        aboutPanel.reset();
        return;
    }
    if (aboutPanel != nullptr)
        return;

    aboutPanel = std::make_unique<brelvanix::ui::AboutPanel> (processorRef.presetManager.getPresetFolder());
    aboutPanel->onClose = [this] { juce::MessageManager::callAsync ([safe = SafePointer<BrelvanixEditor> (this)]
                                                                    { if (safe != nullptr) safe->showAboutPanel (false); }); };
    aboutPanel->setBounds (aboutPanelPlace);
    design.addAndMakeVisible (*aboutPanel);
    // The keys stay with the window (Esc closes the panel); the text is still selectable by mouse.
    disableKeyboardFocus (*aboutPanel);
}

void BrelvanixEditor::PressBeside::mouseDown (const juce::MouseEvent& e)
{
    auto* panel = editor.controllerPanel.get();
    if (panel == nullptr || e.eventComponent == panel || panel->isParentOf (e.eventComponent)
        || e.eventComponent == &editor.header.getControllersButton())
        return;
    juce::MessageManager::callAsync ([safe = SafePointer<BrelvanixEditor> (&editor)]
                                     { if (safe != nullptr) safe->showControllerPanel (false); });
}

double BrelvanixEditor::currentTempoBpm() const
{
    return processorRef.getTempoBpm();
}

void BrelvanixEditor::showTypeValueDialog (const juce::String& paramID)
{
    auto* parameter = processorRef.apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;

    valueMenu.showTypeValueDialog (brelvanix::ui::editableParameter (*parameter, processorRef.apvts));
}

void BrelvanixEditor::chooseQuality (OscillatorQuality quality)
{
    processorRef.setOscillatorQuality (quality);
    processorRef.writeProblems.record (brelvanix::QualityPreference (processorRef.presetManager).save (quality),
                                       WriteProblems::Kind::setting, processorRef.getUserSettingsFile(),
                                       "the default oscillator quality");
    header.setQuality (quality);
    processorRef.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

juce::PopupMenu BrelvanixEditor::createQualityMenu()
{
    return header.createQualityMenu (processorRef.getOscillatorQuality());
}

void BrelvanixEditor::showSequencerPage (bool show)
{
    header.setSequencerPageShown (show);
    processorRef.sequencerPageShown.store (show);

    if (show && sequencerPage == nullptr)
    {
        for (auto& place : panelLayout())
            if (place.panel.isVisible() && sequencerPageArea.contains (place.bounds))
            {
                hiddenBySequencerPage.add (&place.panel);
                place.panel.setVisible (false);
            }

        sequencerPage = std::make_unique<brelvanix::ui::SequencerPage> (valueMenu);
        sequencerPage->setSettings (processorRef.getSequencerSettings());
        shownSequencerChanges = processorRef.getSequencerChangeCount();
        sequencerPage->onChange = [this] (const SequencerSettings& s, const brelvanix::ui::SequencerEdit& edit)
        { processorRef.setSequencerSettings (s, edit.name, edit.continues); };
        sequencerPage->onExportMidi = [this] (int bars) { midiExport.launch (bars); };
        sequencerPage->setUserPatternFolder (UserPatterns::folderBeside (processorRef.presetManager.getPresetFolder()));
        sequencerPage->setTempo (processorRef.getOwnTempo());
        sequencerPage->setHostClock (processorRef.hostGivesTempo());
        sequencerPage->onTempo = [this] (double bpm, bool settled) { processorRef.setOwnTempo (bpm, settled); };
        auto bank = std::make_unique<brelvanix::ui::PatternBankGrid> (
            processorRef, valueMenu, UserPatterns::folderBeside (processorRef.presetManager.getPresetFolder()));
        bankGrid = bank.get();
        sequencerPage->showBank (std::move (bank));
        sequencerPage->setBounds (sequencerPageArea);
        design.addAndMakeVisible (*sequencerPage);
    }
    else if (! show && sequencerPage != nullptr)
    {
        bankGrid = nullptr;
        sequencerPage.reset();
        for (auto& hidden : hiddenBySequencerPage)
            if (hidden != nullptr)
                hidden->setVisible (true);
        hiddenBySequencerPage.clear();
    }

    design.repaint();
}

bool BrelvanixEditor::writePatternMidi (int bars, const juce::File& target) const
{
    // In chain mode the file is the song: the chain played through once, whatever the bar count.
    if (const auto bank = processorRef.getPatternBank(); bank.chaining())
        return PatternMidiFile::writeChain (bank, processorRef.getTempoBpm(), target);
    return PatternMidiFile::write (processorRef.getSequencerSettings().pattern, bars, processorRef.getTempoBpm(), target);
}

//==============================================================================
void BrelvanixEditor::resized()
{
    header.setBounds (0, 0, editorWidth, brelvanix::ui::HeaderPanel::height);
    for (auto& place : panelLayout())
        place.panel.setSectionBounds (place.bounds);

    design.setBounds (0, 0, editorWidth, editorHeight);

    // The audition keyboard is no part of the design: it spans the window below the zoomed design.
    if (auditionKeyboard != nullptr)
    {
        const auto designHeight = EditorZoom::scaled (editorHeight, zoom.getPercent());
        auditionKeyboard->setBounds (0, designHeight, getWidth(), std::max (getHeight() - designHeight, 0));
    }
}

//==============================================================================
void BrelvanixEditor::timerCallback()
{
    for (auto& place : panelLayout())
        place.panel.refresh();

    // Nothing here waits for the tree lock, so that a host restoring a state (which holds it) never
    // stalls the window, and nothing takes a lock while nothing changes. A change message of the
    // history that is still on its way is taken now (looking for one is an atomic exchange).
    processorRef.undoManager.dispatchPendingMessages();
    updateStaleUndoButtons();
    if (presetBarOutOfDate())
        header.getPresetBar().refresh();

    if (sequencerPage != nullptr)
    {
        bool patternEdited = false;
        if (const auto changes = processorRef.getSequencerChangeCount(); changes != shownSequencerChanges)
        {
            shownSequencerChanges = changes;
            sequencerPage->setSettings (processorRef.getSequencerSettings());
            patternEdited = true;
        }
        if (bankGrid != nullptr)
            bankGrid->refresh (patternEdited);
        sequencerPage->setPlayingStep (processorRef.getSequencerStep());
        sequencerPage->setHostClock (processorRef.hostGivesTempo());
    }
    header.setSequencerRunning (processorRef.getSequencerStep() >= 0);

    // A state restored while the window is open brings the project's zoom along.
    zoom.followProject();

    // ... and its quality.
    header.setQuality (processorRef.getOscillatorQuality());

    if (writeProblemNote != nullptr)
        writeProblemNote->check();
}

//==============================================================================
void BrelvanixEditor::paint (juce::Graphics& g)
{
    // Only seen where a host makes the window larger than the zoomed design.
    g.fillAll (juce::Colour (0xff0a0d08u));
}

void BrelvanixEditor::paintDesign (juce::Graphics& g)
{
    // Behind the header and the sections, and alone where the sequencer's page leaves room.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a0d08u), 0.0f, (float) brelvanix::ui::HeaderPanel::height,
                                             juce::Colour (0xff0e130au), 0.0f, (float) editorHeight, false));
    g.fillAll();
}
