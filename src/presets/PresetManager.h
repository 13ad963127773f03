#pragma once

#include "presets/FactoryPresets.h"
#include "sequencer/SequencerSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The preset library: one XML file per preset in a folder tree below the user's application-data
// folder (Ostrevane Works/<folderName>/Presets). A preset's name is its file's path relative to that
// folder, "/" between levels, without the extension. Every listing reads the folder tree afresh.
//
// Everything here runs on the message thread, except getCurrentPresetName and setCurrentPresetName,
// which a host's state calls may reach from another thread; they guard the name with a small lock.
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

    // Applies the preset: what the file does not name goes to its default. False when there is no
    // such file or it is not one of ours; then nothing changes.
    bool loadPreset (const juce::String& name);
    // Writes the current setting under that name (replacing an older file) and makes it current.
    // False when nothing was written: for a name that names no file or a write that failed (an older
    // file stays); then the current name and the edited mark stay as they were.
    bool savePreset (const juce::String& name);
    // True when a preset file was deleted. The current name is left as it is.
    bool deletePreset (const juce::String& name);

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
    // carries factoryVersion 4 or more. Files that cannot be written are skipped.
    void installFactoryPresets (const std::vector<FactoryPreset>& bank);
    // Writes every factory preset of the bank back as the install writes it, over whatever file is
    // there; nothing else in the preset folder is touched.
    // Returns how many of the bank's presets could not be written (those written are back).
    int restoreFactoryPresets (const std::vector<FactoryPreset>& bank);

    // True for the name of one of the instrument's own presets ("Factory/" and a name of the bank).
    static bool isFactoryPreset (const juce::String& name);
    static constexpr const char* factoryFolder = "Factory";

    // The file a name stands for, or an empty juce::File when the name would lead outside the preset
    // folder (absolute paths, ".." levels) or does not name a file at all (on Windows also a name
    // Windows refuses or reads otherwise, see windowsRefusesFileName).
    juce::File getFileForName (const juce::String& name) const;

    static constexpr int factoryVersion = 4;

    // True when the sound (the parameters and the sequencer's pattern and settings, all but its
    // run switch) differs from the one last loaded, saved or reset to Init: the preset bar then
    // marks the name as edited. Undoing back to that sound clears the mark again.
    bool soundDiffersFromPreset() const;
    // Takes the sound as it is now as the current preset's own (after a host restored a state).
    void rememberLoadedSound();
    // The current name becomes "Init" while the sound stays as it is (after its preset was deleted):
    // the sound counts as edited unless every parameter is at its default.
    void renameToInitKeepingTheSound();

private:
    struct IdentityChange;

    // With an undo history, a load (or Init) changes the values inside the live state as one
    // undoable step, together with the name; swapping the whole tree would wipe the history. A load
    // adopts the file's other attributes and elements as well (adoptTheRest).
    void applyAsOneStep (const juce::ValueTree& values, const juce::String& name, bool adoptTheRest);
    struct Sound
    {
        std::vector<float> parameters; // normalised values in parameter order
        SequencerSettings sequencer;
    };
    Sound currentSound() const;
    void setIdentity (const juce::String& name, const Sound& sound);

    // True when the file loads as a preset and carries this bank's factory version or a later one.
    bool holdsFactoryPreset (const juce::File& file, const juce::Identifier& stateType) const;
    // The number of presets it should have written and could not.
    int writeFactoryPresets (const std::vector<FactoryPreset>& bank, bool keepCurrentFiles);
    Step loadNeighbour (int direction);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String folderName;
    juce::String extension;
    juce::String currentPresetName { "Init" };
    juce::CriticalSection nameLock;
    Sound loadedSound; // guarded by nameLock

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
