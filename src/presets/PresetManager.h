#pragma once

#include "presets/FactoryPresets.h"
#include "sequencer/SequencerSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

// The preset library: one XML file per preset in a folder tree below the user's application-data
// folder (Ostrevane Works/<folderName>/Presets). A preset's name is its file's path relative to that
// folder, "/" between levels, without the extension. Every listing reads the folder tree afresh.
//
// Everything here runs on the message thread, except getCurrentPresetName and setCurrentPresetName,
// which a host's state calls may reach from another thread; they guard the name with a small lock.
// The factory bank's install runs in the processor's constructor, on whatever thread the host
// creates instances; every writer of the bank takes one lock shared by the whole process.
class PresetManager
{
public:
    PresetManager (juce::AudioProcessor& processor,
                   juce::AudioProcessorValueTreeState& valueTreeState,
                   const juce::String& folderName,
                   const juce::String& extension);

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    // Ostrevane Works/<folderName>/Presets in the application-data folder, created when missing.
    juce::File getPresetFolder() const;

    // Every preset below the preset folder, sorted without regard to letter case.
    juce::StringArray getAllPresets() const;
    // The distinct texts before the last "/" of the preset names, sorted like getAllPresets.
    juce::StringArray getCategories() const;

    // Applies the preset: what the file does not name goes to its default, except the sequencer: a
    // preset without a pattern of its own (every factory preset) leaves the pattern and its switch
    // as they are, and one saved with a pattern replaces them. False when there is no such file or
    // it is not one of ours; then nothing changes.
    bool loadPreset (const juce::String& name);
    // Writes the current setting under that name (replacing an older file) and makes it current.
    // False when nothing was written: for a name that names no file, one that would not work on
    // every system (nameWorksEverywhere), or a write that failed (an older file stays); then the
    // current name and the edited mark stay as they were.
    bool savePreset (const juce::String& name);
    // True when a preset file was deleted. The current name is left as it is.
    bool deletePreset (const juce::String& name);

    // Moves a preset of the user's to another name (another folder included, made when missing). The
    // new name must work everywhere (nameWorksEverywhere) and be free; the instrument's own presets are never
    // renamed, nor is anything moved into their folder. The current name follows its file; the sound
    // and the edited mark stay as they are.
    enum class RenameResult
    {
        renamed,
        unchanged,    // the new name is the old one
        missing,      // no preset file of the old name
        factory,      // a factory preset, or a new name in the factory folder
        refusedName,  // a name that could not be a preset file on every system
        taken,        // a preset of the new name exists already
        failed,       // the file system refused the move; the file stays where it was
    };
    RenameResult renamePreset (const juce::String& from, const juce::String& to);


    // The arrows: the next (or previous) preset in the sorted list, round the end, passing over any
    // that cannot be loaded (each is tried once at most, so a folder of damaged files ends the step).
    struct Step
    {
        juce::String loaded;      // empty when none could be loaded; then nothing changed
        juce::StringArray passed; // those passed over, in the order they were tried
    };
    Step loadNextPreset();
    Step loadPreviousPreset();
    // Every parameter to its default; the current name becomes "Init".
    void resetToInit();

    // Writes each factory preset to Factory/<name> unless a file there already loads as a preset and
    // carries this bank's factoryVersion or a later one. Files that cannot be written are skipped.
    // Each file is built from the bank alone (every parameter at the preset's value or its default,
    // nothing else), so the live state never reaches it. True when every file of the bank is in
    // place afterwards.
    bool installFactoryPresets (const std::vector<FactoryPreset>& bank);
    // What an instance does when it starts: the first call of the process for a preset folder is
    // installFactoryPresets; once that has found the whole bank in place, later calls for the same
    // folder open no factory file and only write back the files that have gone missing. A failed
    // install leaves the next call to try again. Safe to call from several threads at once: a call
    // waits while another writes the bank.
    bool installFactoryPresetsOnce (const std::vector<FactoryPreset>& bank);
    // Writes every factory preset of the bank back as the install writes it, over whatever file is
    // there; nothing else in the preset folder is touched. Returns how many of the bank's presets
    // could not be written (those written are back; a file not written keeps what it held).
    int restoreFactoryPresets (const std::vector<FactoryPreset>& bank);

    // How many factory files this process has opened, to read or to write, since it started.
    static int factoryFilesOpened() noexcept;

    // True for the name of one of the instrument's own presets ("Factory/" and a name of the bank).
    static bool isFactoryPreset (const juce::String& name);
    static constexpr const char* factoryFolder = "Factory";

    // The file a name stands for, or an empty juce::File when the name would lead outside the preset
    // folder (absolute paths, ".." levels) or does not name a file at all (on Windows also a name
    // Windows refuses or reads otherwise, see windowsRefusesFileName).
    juce::File getFileForName (const juce::String& name) const;

    // True when the name can be a preset on every system the instrument runs on: every level of it
    // passes Windows' rule (see windowsRefusesFileName) and none is "." or "..", so that a preset
    // saved here loads there
    // too. Saving takes only such names, on every system; presets of other names that are already
    // in the folder (saved by an older build, or by hand) keep loading where the system takes them.
    bool nameWorksEverywhere (const juce::String& name) const;

    // Raised whenever the files the bank writes change, so that every install rewrites the files
    // of an earlier bank once. 5: earlier builds copied the live state into the factory files,
    // with its sequencer, its pattern and whatever elements a project brought along.
    static constexpr int factoryVersion = 5;

    // True when the sound (the parameters and the sequencer's pattern and settings, all but its
    // run switch) differs from the one last loaded, saved or reset to Init: the preset bar then
    // marks the name as edited. Undoing back to that sound clears the mark again.
    bool soundDiffersFromPreset() const;
    // Takes the sound as it is now as the current preset's own (after a host restored a state).
    void rememberLoadedSound();
    // After a host restored a state saved while the sound differed from its preset: the state does
    // not hold the preset's own sound, so the sound counts as edited until the next load, save or
    // Init gives it one.
    void rememberSoundAsEdited();
    // The current name becomes "Init" while the sound stays as it is (after its preset was deleted):
    // the sound counts as edited unless every parameter is at its default.
    void renameToInitKeepingTheSound();

    // Where the sequencer's settings are read for the sound, in place of the tree: a copy kept in
    // step with the tree (the processor's sequencer link), so that soundDiffersFromPreset takes no
    // tree lock and an editor can ask it while a host restores a state. Set once, before use.
    void readSequencerFrom (std::function<SequencerSettings()> reader) { sequencerReader = std::move (reader); }

    // Counts changes of the current name and of the sound it stands for (loads, saves, Init, undo
    // and redo of those, a host's restore), so that an editor can poll for one without a lock.
    uint32_t identityChangeCount() const noexcept { return identityChanges.load (std::memory_order_relaxed); }

private:
    struct IdentityChange;

    // With an undo history, a load (or Init) changes the values inside the live state as one
    // undoable step, together with the name, and keeps the history as it is. A load adopts the
    // file's other attributes and elements as well (adoptTheRest).
    void applyAsOneStep (const juce::ValueTree& values, const juce::String& name, bool adoptTheRest);
    struct Sound
    {
        std::vector<float> parameters; // normalised values in parameter order
        SequencerSettings sequencer;
    };
    Sound currentSound() const;
    void setIdentity (const juce::String& name, const Sound& sound);

    // True when the file loads as a preset and carries this bank's factory version or a later one.
    bool holdsFactoryPreset (const juce::File& file) const;
    // The file a factory preset is written as, from the bank's entry alone.
    juce::ValueTree factoryPresetTree (const FactoryPreset& entry) const;

    enum class FactoryFiles
    {
        missing,            // only files that are not there (nothing is opened but what is written)
        missingOrOutdated,  // also files that do not hold a preset of this bank's version
        all,
    };
    // The number of the bank's presets it should have written and could not. With
    // onceForTheFolder, a folder this process has already found complete only gets its missing
    // files back.
    int writeFactoryPresets (const std::vector<FactoryPreset>& bank, FactoryFiles which, bool onceForTheFolder);
    Step loadNeighbour (int direction);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String folderName;
    juce::String extension;
    // The live tree's type as the instrument created it, the root of every factory file (the live
    // tree itself may be swapped by a host's thread at any moment).
    const juce::Identifier stateType;
    juce::String currentPresetName { "Init" };
    juce::CriticalSection nameLock;
    Sound loadedSound; // guarded by nameLock
    std::atomic<uint32_t> identityChanges { 0 };
    std::function<SequencerSettings()> sequencerReader;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
