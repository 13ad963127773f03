#include "presets/PresetManager.h"

#include "presets/ControllerState.h"
#include "presets/EditHistory.h"
#include "presets/ParameterTree.h"
#include "presets/SequencerState.h"
#include "io/SafeFileWriting.h"
#include "io/SafeXml.h"
#include "presets/StateFormat.h"
#include "io/WindowsFileNames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier factoryVersionProperty ("factoryVersion");

// The element that holds a parameter's value: as the value-tree state itself finds it, the first
// child that names the parameter, whatever its type.
juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& paramID)
{
    return tree.getChildWithProperty (idProperty, paramID);
}

// The number in the leading decimal digits of the text; text without leading digits counts as 0.
// Saturates instead of overflowing, so any long run of digits still counts as a large version.
int leadingInteger (const juce::String& text)
{
    constexpr int saturated = 1000000000;
    int result = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        const auto digit = (int) (*p - '0');
        result = result > (saturated - digit) / 10 ? saturated : result * 10 + digit;
    }

    return result;
}

// Case-blind comparison, character by character after conversion to upper case.
bool comesBefore (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

        if (ca != cb)
            return ca < cb;

        if (ca == 0)
            return false;
    }
}

void sortIgnoringCase (juce::StringArray& names)
{
    std::stable_sort (names.begin(), names.end(), comesBefore);
}

bool isFolderLevelSeparator (juce::juce_wchar c)
{
    return c == '/' || c == juce::File::getSeparatorChar();
}

// The preset folders in which this process has found every file of this build's bank in place and
// of its version (or written it so). Every instance of the loaded module shares the record; its
// lock also keeps two instances, or an instance and a restore, from writing the bank at once. A
// module of another build keeps its own record for its own bank.
struct FactoryBankRecord
{
    std::mutex lock;
    std::set<juce::String> checkedFolders;
};

FactoryBankRecord& factoryBankRecord()
{
    static FactoryBankRecord record;
    return record;
}

std::atomic<int> factoryFileOpenings { 0 };
} // namespace

PresetManager::PresetManager (juce::AudioProcessor& processorToUse,
                              juce::AudioProcessorValueTreeState& stateToUse,
                              const juce::String& productFolderName,
                              const juce::String& fileExtension)
    : processor (processorToUse),
      valueTreeState (stateToUse),
      folderName (productFolderName),
      extension (fileExtension),
      stateType (stateToUse.state.getType())
{
    rememberLoadedSound();
}

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock lock (nameLock);
    return currentPresetName;
}

void PresetManager::setCurrentPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (nameLock);
    currentPresetName = name;
    identityChanges.fetch_add (1, std::memory_order_relaxed);
}

juce::File PresetManager::getPresetFolder() const
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without an application-data folder there is nowhere safe to keep presets: every listing is
    // empty and every load, save and delete fails.
    if (appData.getFullPathName().isEmpty())
        return {};

    const auto folder = appData.getChildFile ("Ostrevane Works").getChildFile (folderName).getChildFile ("Presets");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File PresetManager::getFileForName (const juce::String& name) const
{
    if (name.isEmpty() || juce::File::isAbsolutePath (name) || isFolderLevelSeparator (name[0]))
        return {};

    juce::StringArray levels;
    juce::String level;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isFolderLevelSeparator (*p))
        {
            levels.add (level);
            level.clear();
        }
        else
        {
            level += *p;
        }
    }

    levels.add (level);

    // Empty, "." and ".." levels never occur in a listed name; ".." would climb out of the folder.
    for (const auto& l : levels)
        if (l.isEmpty() || l == "." || l == "..")
            return {};

   #if JUCE_WINDOWS
    // Some names mean something else to Windows: "CON" is a device, "a:b" a hidden stream of the
    // file "a", a trailing dot vanishes. Such a name names no preset, like a path out of the folder.
    // Elsewhere the file system takes them, and presets of those names keep loading.
    for (int i = 0; i < levels.size(); ++i)
        if (windowsRefusesFileName (i == levels.size() - 1 ? levels[i] + extension : levels[i]))
            return {};
   #endif

    const auto folder = getPresetFolder();

    if (folder.getFullPathName().isEmpty())
        return {};

    // Built as one path string so that no level is ever interpreted on its own (a leading "~" or a
    // drive letter would otherwise leave the folder).
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString()
                           + levels.joinIntoString (juce::File::getSeparatorString()) + extension);

    return file.isAChildOf (folder) ? file : juce::File();
}

juce::StringArray PresetManager::getAllPresets() const
{
    juce::StringArray names;
    const auto folder = getPresetFolder();

    if (! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*" + extension,
                                                   juce::File::FollowSymlinks::noCycles))
    {
        const auto parent = file.getParentDirectory().getRelativePathFrom (folder).replaceCharacter ('\\', '/');
        const auto fileName = file.getFileName();
        const auto lastDot = fileName.lastIndexOfChar ('.');
        const auto stem = lastDot >= 0 ? fileName.substring (0, lastDot) : fileName;
        const auto name = (parent.isEmpty() || parent == ".") ? stem : parent + "/" + stem;

        // A file named only by the extension (or "..") yields a name that cannot be loaded again;
        // such a name would only be a dead entry in the menu.
        if (getFileForName (name) == file)
            names.add (name);
    }

    sortIgnoringCase (names);
    return names;
}

juce::StringArray PresetManager::getCategories() const
{
    juce::StringArray categories;

    for (const auto& name : getAllPresets())
    {
        const auto slash = name.lastIndexOfChar ('/');

        if (slash >= 0)
            categories.addIfNotAlreadyThere (name.substring (0, slash));
    }

    sortIgnoringCase (categories);
    return categories;
}

bool PresetManager::loadPreset (const juce::String& name)
{
    const auto file = getFileForName (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    const auto xml = safe_xml::readFile (file);

    // A host's state call on another thread may swap the live tree at this very moment, so its type
    // is read from a copy taken under the state's lock.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.copyState().getType().toString()))
        return false;

    auto newTree = juce::ValueTree::fromXml (*xml);

    // An older layout is brought up to this build's before any of its entries is read; the version
    // belongs to the file and never reaches the live tree.
    if (newTree.isValid())
        StateFormat::bringUpToDate (newTree);

    if (! newTree.isValid() || ! SequencerState::treeIsReadable (newTree))
        return false;

    takeReadableParameterValues (valueTreeState, newTree);

    if (EditHistory::historyOf (valueTreeState) != nullptr)
    {
        applyAsOneStep (newTree, name, true);
        return true;
    }

    // A preset is a whole sound: whatever the file does not name starts from its default.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! newTree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    const juce::ScopedLock hold (EditHistory::treeWriteLock());
    // A preset without a pattern of its own (every factory preset) leaves the one playing.
    if (! newTree.getChildWithName (SequencerState::elementType).isValid())
        if (const auto playing = valueTreeState.state.getChildWithName (SequencerState::elementType); playing.isValid())
            newTree.appendChild (playing.createCopy(), nullptr);
    valueTreeState.replaceState (newTree);
    setCurrentPresetName (name);
    rememberLoadedSound();
    return true;
}

bool PresetManager::nameWorksEverywhere (const juce::String& name) const
{
    if (name.isEmpty())
        return false;
    juce::StringArray levels;
    levels.addTokens (name, "/", {});
    for (int i = 0; i < levels.size(); ++i)
        if (levels[i] == "." || levels[i] == ".."
            || windowsRefusesFileName (i == levels.size() - 1 ? levels[i] + extension : levels[i]))
            return false;
    return true;
}

bool PresetManager::savePreset (const juce::String& name)
{
    if (name.isEmpty() || ! nameWorksEverywhere (name))
        return false;

    const auto file = getFileForName (name);

    if (file == juce::File())
        return false;

    file.getParentDirectory().createDirectory();

    const auto xml = valueTreeState.copyState().createXml();
    if (xml != nullptr)
        StateFormat::stamp (*xml);

    // A preset that was not written is not the sound's name: the bar keeps what it showed.
    if (xml == nullptr || ! writeXmlFileSafely (*xml, file))
        return false;

    setCurrentPresetName (name);
    rememberLoadedSound();
    return true;
}

bool PresetManager::deletePreset (const juce::String& name)
{
    const auto file = getFileForName (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    return file.deleteFile();
}

PresetManager::RenameResult PresetManager::renamePreset (const juce::String& from, const juce::String& to)
{
    if (from == to)
        return RenameResult::unchanged;

    const juce::String factory (factoryFolder);
    if (isFactoryPreset (from) || to == factory || to.startsWith (factory + "/"))
        return RenameResult::factory;

    const auto source = getFileForName (from);
    if (source == juce::File() || ! source.existsAsFile())
        return RenameResult::missing;

    if (! nameWorksEverywhere (to))
        return RenameResult::refusedName;

    const auto target = getFileForName (to);
    if (target == juce::File())
        return RenameResult::refusedName;

    // A change of letter case alone is the same file on a case-insensitive disk: that one may move.
    if (target.exists() && ! target.getFullPathName().equalsIgnoreCase (source.getFullPathName()))
        return RenameResult::taken;

    if (! target.getParentDirectory().createDirectory() || ! renameFileSafely (source, target))
        return RenameResult::failed;

    if (getCurrentPresetName() == from)
        setCurrentPresetName (to);

    return RenameResult::renamed;
}

PresetManager::Step PresetManager::loadNextPreset() { return loadNeighbour (1); }

PresetManager::Step PresetManager::loadPreviousPreset() { return loadNeighbour (-1); }

PresetManager::Step PresetManager::loadNeighbour (int direction)
{
    Step step;
    const auto names = getAllPresets();
    const int count = names.size();

    if (count == 0)
        return step;

    // From a name outside the list (Init, a deleted preset), '>' starts at the first and '<' at
    // the last.
    const int current = names.indexOf (getCurrentPresetName());
    int index = current >= 0 ? current : (direction > 0 ? -1 : count);

    for (int tried = 0; tried < count; ++tried)
    {
        // Round the list once: the current preset itself comes last (alone in the list, it is
        // loaded again, as the arrows always did).
        index = ((index + direction) % count + count) % count;
        if (loadPreset (names[index]))
        {
            step.loaded = names[index];
            return step;
        }
        step.passed.add (names[index]);
    }
    return step;
}

void PresetManager::resetToInit()
{
    if (EditHistory::historyOf (valueTreeState) != nullptr)
    {
        // No values at all: every parameter goes to its default, as one undoable step.
        applyAsOneStep (juce::ValueTree (valueTreeState.copyState().getType()), "Init", false);
        return;
    }

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    setCurrentPresetName ("Init");
    rememberLoadedSound();
}

//==============================================================================
// The preset's name and the sound it stood for, as one entry in the undo history, so that undoing
// a load brings back the earlier name and its edited mark along with the values.
struct PresetManager::IdentityChange : juce::UndoableAction
{
    IdentityChange (PresetManager& m, juce::String oldName, Sound oldSound, juce::String newName, Sound newSound)
        : manager (m), before { std::move (oldName), std::move (oldSound) }, after { std::move (newName), std::move (newSound) }
    {
    }

    bool perform() override { manager.setIdentity (after.name, after.sound); return true; }
    bool undo() override { manager.setIdentity (before.name, before.sound); return true; }
    int getSizeInUnits() override
    {
        return (int) (sizeof (*this) + (before.sound.parameters.size() + after.sound.parameters.size()) * sizeof (float));
    }

    struct Identity
    {
        juce::String name;
        Sound sound;
    };

    PresetManager& manager;
    Identity before, after;
};

void PresetManager::applyAsOneStep (const juce::ValueTree& values, const juce::String& name, bool adoptTheRest)
{
    const juce::ScopedLock hold (EditHistory::treeWriteLock());
    auto& history = *EditHistory::historyOf (valueTreeState);
    auto soundBefore = EditHistory::Sound::take (valueTreeState, adoptTheRest);

    Sound oldSound;
    juce::String oldName;
    {
        const juce::ScopedLock lock (nameLock);
        oldSound = loadedSound;
        oldName = currentPresetName;
    }

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto given = findParamChild (values, ranged->paramID);
        const auto plain = given.hasProperty (valueProperty) ? (float) given.getProperty (valueProperty)
                                                             : ranged->convertFrom0to1 (ranged->getDefaultValue());

        if (auto live = findParamChild (valueTreeState.state, ranged->paramID); live.isValid())
            live.setProperty (valueProperty, plain, nullptr);
        else
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plain));
    }

    if (adoptTheRest)
    {
        // As a swap of the whole tree would: the file's other attributes and elements replace the
        // live ones (a factory file's "factoryVersion", say), only in place, so that the step
        // recorded below can put them back.
        auto& live = valueTreeState.state;

        for (int i = live.getNumProperties(); --i >= 0;)
            if (const auto key = live.getPropertyName (i); ! values.hasProperty (key))
                live.removeProperty (key, nullptr);

        for (int i = 0; i < values.getNumProperties(); ++i)
            live.setProperty (values.getPropertyName (i), values.getProperty (values.getPropertyName (i)), nullptr);

        const auto isParameterElement = [this] (const juce::ValueTree& child)
        {
            return valueTreeState.getParameter (child.getProperty (idProperty).toString()) != nullptr;
        };

        // A preset without a pattern of its own (every factory preset) leaves the one playing.
        const bool keepsPattern = ! values.getChildWithName (SequencerState::elementType).isValid();

        for (int i = live.getNumChildren(); --i >= 0;)
            if (const auto child = live.getChild (i);
                ! isParameterElement (child) && ! (keepsPattern && child.hasType (SequencerState::elementType)))
                live.removeChild (i, nullptr);

        // Controller bindings belong to the user and to projects, never to a sound: a preset file
        // that brings some has them left out.
        for (const auto& child : values)
            if (! isParameterElement (child) && ! child.hasType (ControllerState::elementType))
                live.appendChild (child.createCopy(), nullptr);
    }

    EditHistory::settleTreeOnParameters (valueTreeState);
    history.beginNewTransaction ("Load " + name);
    history.perform (EditHistory::createSoundStep (valueTreeState, std::move (soundBefore),
                                                   EditHistory::Sound::take (valueTreeState, adoptTheRest)));
    history.perform (new IdentityChange (*this, oldName, oldSound, name, currentSound()));
    // Nothing that follows joins the load's step.
    history.beginNewTransaction();
}

PresetManager::Sound PresetManager::currentSound() const
{
    Sound sound;
    sound.parameters.reserve ((size_t) processor.getParameters().size());

    for (auto* parameter : processor.getParameters())
        sound.parameters.push_back (parameter->getValue());

    // A tree without the sequencer's element has it off, at its defaults.
    if (sequencerReader)
    {
        sound.sequencer = sequencerReader();
    }
    else
    {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        const auto element = valueTreeState.state.getChildWithName (SequencerState::elementType);
        if (element.isValid())
            SequencerState::fromTree (element, sound.sequencer);
    }
    sound.sequencer.running = false;
    return sound;
}

void PresetManager::setIdentity (const juce::String& name, const Sound& sound)
{
    const juce::ScopedLock lock (nameLock);
    currentPresetName = name;
    loadedSound = sound;
    identityChanges.fetch_add (1, std::memory_order_relaxed);
}

void PresetManager::renameToInitKeepingTheSound()
{
    // Init leaves the pattern as it is, so only the parameters tell Init's sound from another.
    auto initSound = currentSound();

    for (size_t i = 0; i < initSound.parameters.size(); ++i)
        initSound.parameters[i] = processor.getParameters()[(int) i]->getDefaultValue();

    setIdentity ("Init", initSound);
}

void PresetManager::rememberLoadedSound()
{
    auto sound = currentSound();
    const juce::ScopedLock lock (nameLock);
    loadedSound = std::move (sound);
    identityChanges.fetch_add (1, std::memory_order_relaxed);
}

void PresetManager::rememberSoundAsEdited()
{
    // A sound of no parameters: it never equals one of the instrument's.
    const juce::ScopedLock lock (nameLock);
    loadedSound = Sound {};
    identityChanges.fetch_add (1, std::memory_order_relaxed);
}

bool PresetManager::soundDiffersFromPreset() const
{
    const auto sound = currentSound();
    const juce::ScopedLock lock (nameLock);

    if (sound.parameters.size() != loadedSound.parameters.size() || sound.sequencer != loadedSound.sequencer)
        return true;

    for (size_t i = 0; i < sound.parameters.size(); ++i)
        if (std::abs (sound.parameters[i] - loadedSound.parameters[i]) > 1.0e-5f)
            return true;

    return false;
}

bool PresetManager::holdsFactoryPreset (const juce::File& file) const
{
    if (! file.existsAsFile())
        return false;

    ++factoryFileOpenings;
    const auto xml = safe_xml::readFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString())
        || ! xml->hasAttribute (factoryVersionProperty.toString())
        || leadingInteger (xml->getStringAttribute (factoryVersionProperty)) < factoryVersion)
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && takeParameterValues (valueTreeState, tree);
}

bool PresetManager::installFactoryPresets (const std::vector<FactoryPreset>& bank)
{
    return writeFactoryPresets (bank, FactoryFiles::missingOrOutdated, false) == 0;
}

bool PresetManager::installFactoryPresetsOnce (const std::vector<FactoryPreset>& bank)
{
    return writeFactoryPresets (bank, FactoryFiles::missingOrOutdated, true) == 0;
}

int PresetManager::restoreFactoryPresets (const std::vector<FactoryPreset>& bank)
{
    return writeFactoryPresets (bank, FactoryFiles::all, false);
}

int PresetManager::factoryFilesOpened() noexcept
{
    return factoryFileOpenings.load();
}

bool PresetManager::isFactoryPreset (const juce::String& name)
{
    const juce::String prefix = juce::String (factoryFolder) + "/";

    if (! name.startsWith (prefix))
        return false;

    const auto inBank = name.substring (prefix.length());
    const auto& bank = getFactoryPresets();
    return std::any_of (bank.begin(), bank.end(), [&inBank] (const FactoryPreset& p) { return inBank == p.name; });
}

juce::ValueTree PresetManager::factoryPresetTree (const FactoryPreset& entry) const
{
    // Built from nothing but the bank: whatever the instrument holds right now (its values, its
    // pattern, its bindings, elements a project from a newer build brought along) has no say in a
    // factory file, which is therefore the same on every machine and after every restore.
    juce::ValueTree tree (stateType);
    tree.setProperty (factoryVersionProperty, factoryVersion, nullptr);
    StateFormat::stamp (tree);

    std::vector<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    // In the order the parameter state keeps its elements (by identifier), so that a factory file
    // reads like a preset saved from a fresh instance.
    std::sort (parameters.begin(), parameters.end(),
               [] (const auto* a, const auto* b) { return a->paramID.compare (b->paramID) < 0; });

    for (const auto* parameter : parameters)
    {
        auto value = parameter->convertFrom0to1 (parameter->getDefaultValue());

        for (const auto& given : entry.values)
            if (given.paramID == parameter->paramID)
                value = given.value;

        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, parameter->paramID, nullptr);
        child.setProperty (valueProperty, (double) value, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

int PresetManager::writeFactoryPresets (const std::vector<FactoryPreset>& bank, FactoryFiles which, bool onceForTheFolder)
{
    auto& record = factoryBankRecord();
    const std::scoped_lock hold (record.lock);
    const auto folder = getPresetFolder();

    if (folder.getFullPathName().isEmpty())
        return (int) bank.size();

    // The files' content was checked by an earlier instance; one that went missing since (the user
    // removed it, or the whole folder) is put back all the same. A changed file is found at the
    // next start of the process, or put right by a restore.
    if (onceForTheFolder && record.checkedFolders.count (folder.getFullPathName()) != 0)
        which = FactoryFiles::missing;

    folder.getChildFile (factoryFolder).createDirectory();
    int unwritten = 0;

    for (const auto& entry : bank)
    {
        const auto file = getFileForName (juce::String (factoryFolder) + "/" + entry.name);

        if (file == juce::File())
        {
            ++unwritten;
            continue;
        }

        if (which == FactoryFiles::missing && file.existsAsFile())
            continue;

        // A file of this bank's version (or a later one) is kept, even if the user changed it, as
        // long as it still loads as a preset; a restore writes it all the same.
        if (which == FactoryFiles::missingOrOutdated && holdsFactoryPreset (file))
            continue;

        file.getParentDirectory().createDirectory();
        ++factoryFileOpenings;
        const auto xml = factoryPresetTree (entry).createXml();

        // A preset that cannot be written is skipped; the others are still written.
        if (xml == nullptr || ! writeXmlFileSafely (*xml, file))
            ++unwritten;
    }

    // A bank that is not whole is looked at again by the next instance.
    if (unwritten == 0)
        record.checkedFolders.insert (folder.getFullPathName());

    return unwritten;
}
