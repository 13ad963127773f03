#pragma once

#include "engine/OscillatorQuality.h"
#include "engine/PerformanceControls.h"
#include "engine/VoiceManager.h"
#include "engine/VoiceParams.h"
#include "engine/LfoState.h"
#include "fx/EffectsChain.h"
#include "plugin/AuditionQueue.h"
#include "plugin/ControllerLink.h"
#include "plugin/EditorZoom.h"
#include "params/Parameters.h"
#include "params/RawParameterValues.h"
#include "plugin/OwnTempo.h"
#include "plugin/PatternBankLink.h"
#include "plugin/SequencerLink.h"
#include "presets/EditHistory.h"
#include "plugin/TailLength.h"
#include "plugin/TailReport.h"
#include "plugin/WriteProblems.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class Lv2ValueReport;

// The object the host creates and drives: it owns the parameters, the voice engine, the LFO, the
// effects and the preset library, renders each block with sample-accurate MIDI, and publishes the
// values the editor shows.
class BrelvanixProcessor : public juce::AudioProcessor,
                           public EditHistory::Keeper
{
public:
    static constexpr int scopeSize = OutputStage::scopeSize;

    // Opens the instrument's editor on a processor. The processor names no editor itself: whoever
    // makes it where a window can be shown hands it one (the plug-in entry, editor/PluginEntry.h),
    // so that the programs which never show one carry none of the editor's code. A processor made
    // without one has no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (BrelvanixProcessor&);

    explicit BrelvanixProcessor (EditorFactory editorFactory = nullptr);
    ~BrelvanixProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool supportsMPE() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Undo and redo of the user's edits of the sound, kept while the editor comes and goes; message
    // thread only. The value-tree state is not given it: see EditHistory.
    juce::UndoManager undoManager { EditHistory::maxBytes, EditHistory::minSteps };
    juce::UndoManager& getEditHistory() noexcept override { return undoManager; }
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

    // Published by the audio thread for the editor; read without locks.
    std::atomic<float> meterPeak { 0.0f };
    std::atomic<int> activeVoiceCount { 0 };
    OutputStage::ScopeRing scopeBuffer {};
    std::atomic<int> scopeWritePos { 0 };
    std::atomic<float> lfoDisplayValue { 0.0f };

    // Notes of the Standalone's on-screen keyboard, merged into each block's MIDI at its start.
    AuditionQueue auditionNotes;

    // The editor's zoom in percent that this project keeps in its state (EditorZoom::none until the
    // user picks one or a saved state brings one). Not a parameter: the host never automates it.
    std::atomic<int> editorZoomPercent { EditorZoom::none };

    // The oscillators' quality: not a parameter (the host never automates it), kept with the
    // project in its state; a fresh instance starts with the user's default (QualityPreference).
    // Any thread. The audio thread takes it at its next block: a sounding voice crossfades to the
    // new quality within 10 ms, so a change reaches a held or legato note without a click.
    void setOscillatorQuality (OscillatorQuality quality) noexcept { oscillatorQuality.store ((int32_t) quality); }
    OscillatorQuality getOscillatorQuality() const noexcept { return (OscillatorQuality) oscillatorQuality.load(); }

    // The plain forms of the effects (and of the voice engine) exactly as described, for reference;
    // the fast forms (the default) round differently within the tested bound. Choose before prepare.
    void setUsePlainForms (bool plain) noexcept;
    // Silence costs nothing: with no voice sounding and every tail at exact zero the effects pass
    // the block untouched. On by default; off only to prove that it changes nothing.
    void setSkipsSilence (bool skip) noexcept;

    // The pattern sequencer, kept in the parameter tree so that the state and presets carry it.
    // Message thread; the audio thread plays what was set last.
    SequencerSettings getSequencerSettings() const { return sequencerLink.get(); }
    // An undo step with that name (see SequencerLink::set).
    void setSequencerSettings (const SequencerSettings& settings, const juce::String& stepName = "Edit pattern",
                               bool continuesStep = false)
    {
        sequencerLink.set (settings, stepName, continuesStep);
    }
    uint32_t getSequencerChangeCount() const noexcept { return sequencerLink.changeCount(); }
    // The step playing now, or -1.
    int getSequencerStep() const noexcept { return sequencerEngine.playingStep(); }

    // The bank of sixteen pattern slots (see PatternBank), kept with the project, never with a
    // preset. The current slot is the one the pattern functions above edit; the playing slot the
    // one heard, which follows a selected slot at the chosen boundary, a selecting key (with
    // "Select patterns by note" on) or, in chain mode, the chain. Message thread; each edit is an
    // undo step, and one that changes the current slot's pattern changes the sequencer's settings
    // within that step. Invalid slots, labels, patterns and chains change nothing.
    PatternBank getPatternBank() const { return patternBankLink.get(); }
    int getCurrentSlot() const { return patternBankLink.currentSlot(); }
    // Any thread: the slot heard now, and the one waiting for its boundary (-1: none).
    int getPlayingSlot() const noexcept { return sequencerEngine.playingSlot(); }
    int getQueuedSlot() const noexcept { return sequencerEngine.queuedSlot(); }
    uint32_t getPatternBankChangeCount() const noexcept { return patternBankLink.changeCount(); }
    // Makes the slot current (the one edited) and queues it to play from the next boundary.
    void selectSlot (int slot) { patternBankLink.select (slot); }
    // Copy and paste within the instance (the copy is of the slot's pattern and label).
    void copySlot (int slot) { patternBankLink.copy (slot); }
    bool pasteSlot (int slot) { return patternBankLink.paste (slot); }
    bool hasCopiedSlot() const noexcept { return patternBankLink.hasCopy(); }
    void clearSlot (int slot) { patternBankLink.clear (slot); }
    void renameSlot (int slot, const juce::String& label) { patternBankLink.rename (slot, label); }
    // A factory or user pattern into a slot, labelled with its name.
    void loadPatternIntoSlot (int slot, const Pattern& pattern, const juce::String& name)
    {
        patternBankLink.loadInto (slot, pattern, name);
    }
    void setSwitchBoundary (SwitchBoundary boundary) { patternBankLink.setBoundary (boundary); }
    void setSelectPatternsByNote (bool on) { patternBankLink.setSelectByNote (on); }
    void setPatternChain (const PatternChain& chain) { patternBankLink.setChain (chain); }
    void setChainMode (bool on) { patternBankLink.setChainOn (on); }
    // A whole bank (a bank file's), current slot included.
    void setPatternBank (const PatternBank& bank, const juce::String& stepName = "Load bank")
    {
        patternBankLink.set (bank, stepName);
    }

    // Whether the editor shows the sequencer's page; kept while the editor comes and goes.
    std::atomic<bool> sequencerPageShown { false };

    // Hardware controllers bound to parameters (learned in the editor, kept per user beside the
    // presets and with each project in its state).
    ControllerLink& getControllers() noexcept { return controllerLink; }
    // Pickup (soft takeover) of bound controllers: a choice of the user's, kept in their settings.
    void setControllerPickup (bool on);

    // The tempo of the last block: the host's, or the own tempo where the host gives none (the
    // own tempo until a block runs). Any thread.
    double getTempoBpm() const noexcept
    {
        // Where the host gave none, the own tempo as it is now: a change of it is heard from the next
        // block, and shown and exported (Export MIDI) at once, blocks running or not.
        const auto last = blockTempo.load (std::memory_order_relaxed);
        if (last > 0.0 && hostTempoGiven.load (std::memory_order_relaxed))
            return last;
        return juce::jlimit (20.0, 400.0, ownTempo.get());
    }

    // The user's files that could not be written, until an editor shows them.
    WriteProblems writeProblems;
    // The settings file beside the preset folder, where the user's choices are kept.
    juce::File getUserSettingsFile() const;

    // What the tail length follows: the amp release, the delay's settings and the tempo of the last
    // block (the instrument's own tempo before the first). Any thread; reads atomics only.
    TailLength::Settings getTailSettings() const noexcept;

    // The tempo used where the host gives none (see OwnTempo); message thread.
    double getOwnTempo() const noexcept { return ownTempo.get(); }
    bool setOwnTempo (double bpm, bool remember);
    // Whether the last block had a tempo from the host (a DAW's transport); until a block runs, no.
    bool hostGivesTempo() const noexcept { return hostTempoGiven.load (std::memory_order_relaxed); }
    const VoiceParams& getVoiceParams() const noexcept { return voiceParams; }
    const VoiceManager& getVoiceManager() const noexcept { return voiceManager; }
    // A host's choke of a key (CLAP): the note ends at once, with no release; while the sequencer
    // plays, the key lets go of the line as a note-off does. Audio thread, between blocks.
    void chokeNote (int note) noexcept;

private:
    SequencerEngine sequencerEngine;
    SequencerLink sequencerLink { apvts, sequencerEngine };
    PatternBankLink patternBankLink { apvts, sequencerLink, sequencerEngine };

    // Where the sequencer's notes go: the note handling MIDI keys reach when no sequencer plays.
    struct SequencerNotes
    {
        BrelvanixProcessor& processor;
        void noteOn (int note, int velocity) noexcept { processor.playNoteOn (note, (float) velocity / 127.0f); }
        void noteOff (int note) noexcept { processor.playNoteOff (note); }
    };
    void playNoteOn (int note, float velocity) noexcept;
    void playNoteOff (int note) noexcept;

    // The host's block, split at every bound controller's message so that each moves its
    // parameter at its own sample; renderBlock renders one piece.
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderPiece (juce::AudioBuffer<float>& buffer, int start, int end);
    void startControllers();
    void restoreControllers (const juce::ValueTree& element);
    // The bindings element a state is saved with.
    juce::ValueTree controllersForState() const;
    void readBlockParameters();
    void runEffects (float* left, float* right, int numSamples, float lfoDriveOffset) noexcept;
    void advanceSilentSamples (int numSamples, const LfoRouting& routing) noexcept;
    void handleMidiMessage (const juce::uint8* data, int numBytes);

    // Before the parameter reading, which reads the values through it.
    ControllerLink controllerLink;
    // The zoom and quality texts of the project restored last that this build did not take.
    juce::NamedValueSet projectRootTexts;
    juce::CriticalSection projectRootLock;
    // The bindings element of the project restored last, for the entries this build does not take.
    // Its lock is taken before the link's map lock, never inside it.
    juce::ValueTree projectControllers;
    juce::CriticalSection projectControllersLock;
    // The events of one piece of a split block; room reserved so that filling it never allocates.
    juce::MidiBuffer pieceMidi;
    int pieceStart = 0;
    // The parameters' values as the audio thread reads them (through the link, which moves them at
    // the controllers' own samples), looked up once at construction.
    RawParameterValues<std::atomic<float>> raw { controllerLink };
    double sampleRate = 48000.0;
    VoiceManager voiceManager;
    VoiceParams voiceParams;
    // The pedal, the wheel, pitch bend and the controllers that end notes, on the engine above.
    PerformanceControls performance { voiceManager, voiceParams };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoffSmoother, resonanceSmoother;
    LfoState lfo;
    double tempoBpm = 120.0; // audio thread: the block's tempo
    OwnTempo ownTempo { brelvanix::UserSettings::fileBeside (presetManager.getPresetFolder()) };
    std::atomic<bool> hostTempoGiven { false };
    // The tempo of the last block, published whole for the message thread and the tail length;
    // 0 until a block runs.
    std::atomic<double> blockTempo { 0.0 };
    static_assert (std::atomic<double>::is_always_lock_free);

    std::atomic<int32_t> oscillatorQuality { (int32_t) OscillatorQuality::standard };

    EffectsChain effects;
    const EditorFactory editorFactory;
    // Tells an LV2 host every parameter's value; only made in the LV2 plug-in.
    std::unique_ptr<Lv2ValueReport> lv2ValueReport;

    // The parameters the tail follows, as the host and the editor set them (the audio thread's
    // copies only move while blocks run).
    RawParameterValues<const std::atomic<float>> tailSources { apvts };
    // Last, so that it stops before anything it reads is destroyed.
    std::unique_ptr<TailReport> tailReport;

    bool skipsSilence = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrelvanixProcessor)
};
