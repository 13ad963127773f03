#include "presets/PluginState.h"

#include "io/NumberText.h"
#include "presets/ControllerState.h"
#include "presets/EditHistory.h"
#include "presets/ParameterTree.h"
#include "presets/PatternBankState.h"
#include "presets/SequencerState.h"
#include "presets/PresetManager.h"
#include "io/SafeXml.h"
#include "presets/StateFormat.h"

namespace
{
const juce::Identifier presetNameProperty ("presetName");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier editorZoomProperty ("editorZoom");
const juce::Identifier qualityProperty ("quality");
const juce::Identifier presetEditedProperty ("presetEdited");

// The zoom the tree carries as a plain whole number of percent (0 for anything else), taken out of
// the tree: it belongs to the window, not to the sound.
int takeEditorZoom (juce::ValueTree& tree)
{
    const auto text = tree.getProperty (editorZoomProperty).toString();
    tree.removeProperty (editorZoomProperty, nullptr);

    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789"))
        return 0;

    return NumberText::toInt (text.toStdString()).value_or (0);
}

// An element of the project (the bindings, the pattern bank) taken out of the tree: it belongs to
// the project and its block, not to the sound that presets are saved from.
juce::ValueTree takeElement (juce::ValueTree& tree, const juce::Identifier& type)
{
    juce::ValueTree taken;
    int found = 0;
    for (auto child = tree.getChildWithName (type); child.isValid(); child = tree.getChildWithName (type))
    {
        taken = child;
        ++found;
        tree.removeChild (child, nullptr);
    }
    return found > 1 ? juce::ValueTree ("MALFORMED") : taken;
}

juce::ValueTree takeControllers (juce::ValueTree& tree) { return takeElement (tree, ControllerState::elementType); }

// A saved state that has no element for a parameter (an older project, a hand-edited block) leaves
// that parameter where it is. The value-tree state would instead create an empty element for it and
// read that as "go to the default", so the element is supplied here, carrying the current value.
void keepParametersTheStateDoesNotName (juce::AudioProcessorValueTreeState& valueTreeState, juce::ValueTree& newTree)
{
    for (auto* parameter : valueTreeState.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (newTree.getChildWithProperty (idProperty, ranged->paramID).isValid())
                continue;

            if (auto* raw = valueTreeState.getRawParameterValue (ranged->paramID))
            {
                juce::ValueTree child ("PARAM");
                child.setProperty (idProperty, ranged->paramID, nullptr);
                child.setProperty (valueProperty, raw->load(), nullptr);
                newTree.appendChild (child, nullptr);
            }
        }
    }
}
} // namespace

void writePluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                       const PresetManager& presets,
                       juce::MemoryBlock& destData,
                       int editorZoomPercent,
                       bool highQuality,
                       const juce::ValueTree& controllers,
                       const juce::NamedValueSet& keptRootTexts,
                       const juce::ValueTree& bank)
{
    // The copy writes pending parameter values into the live tree first, which must not meet a
    // preset load or an undo step on the message thread.
    auto state = [&valueTreeState] {
        const juce::ScopedLock hold (EditHistory::treeWriteLock());
        return valueTreeState.copyState();
    }();
    state.setProperty (presetNameProperty, presets.getCurrentPresetName(), nullptr);
    StateFormat::stamp (state);

    state.removeProperty (presetEditedProperty, nullptr);
    if (presets.soundDiffersFromPreset())
        state.setProperty (presetEditedProperty, 1, nullptr);

    state.removeProperty (editorZoomProperty, nullptr);
    state.removeProperty (qualityProperty, nullptr);
    for (const auto& [name, text] : keptRootTexts)
        if (name == editorZoomProperty || name == qualityProperty)
            state.setProperty (name, text, nullptr);

    if (editorZoomPercent > 0)
        state.setProperty (editorZoomProperty, editorZoomPercent, nullptr);

    if (highQuality)
        state.setProperty (qualityProperty, "high", nullptr);

    takeControllers (state);
    if (controllers.isValid())
        state.appendChild (controllers.createCopy(), nullptr);

    // The pattern bank belongs to the project, like the bindings.
    takeElement (state, PatternBankState::elementType);
    if (bank.isValid())
        state.appendChild (bank.createCopy(), nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool readPluginState (juce::AudioProcessorValueTreeState& valueTreeState,
                      PresetManager& presets,
                      const void* data,
                      int sizeInBytes,
                      int* editorZoomPercent,
                      bool* highQuality,
                      juce::ValueTree* controllers,
                      juce::NamedValueSet* rootTexts,
                      juce::ValueTree* bank)
{
    if (data == nullptr)
        return false;

    const juce::ScopedLock hold (EditHistory::treeWriteLock());

    const auto xml = safe_xml::readStateBlock (data, sizeInBytes);

    if (xml == nullptr)
        return false;

    // A host may restore from a thread other than the message thread, where the live tree can be
    // swapped at the same moment; its type is therefore read from a copy taken under the state's lock.
    if (! xml->getTagName().equalsIgnoreCase (valueTreeState.copyState().getType().toString()))
        return false;

    auto newTree = juce::ValueTree::fromXml (*xml);

    // An older layout is brought up to this build's before any of its entries is read.
    if (newTree.isValid())
        StateFormat::bringUpToDate (newTree);

    if (! newTree.isValid() || ! SequencerState::treeIsReadable (newTree))
        return false;

    takeReadableParameterValues (valueTreeState, newTree);

    keepParametersTheStateDoesNotName (valueTreeState, newTree);

    if (rootTexts != nullptr)
    {
        rootTexts->clear();
        for (const auto& id : { editorZoomProperty, qualityProperty })
            if (newTree.hasProperty (id))
                rootTexts->set (id, newTree.getProperty (id).toString());
    }

    const auto zoom = takeEditorZoom (newTree);
    if (editorZoomPercent != nullptr)
        *editorZoomPercent = zoom;

    // Like the zoom, the quality belongs to the instance and never reaches the live tree.
    const bool high = newTree.getProperty (qualityProperty).toString() == "high";
    newTree.removeProperty (qualityProperty, nullptr);
    if (highQuality != nullptr)
        *highQuality = high;

    // The edited mark belongs to the project, not to the sound: presets saved later never carry it.
    const bool edited = newTree.getProperty (presetEditedProperty).toString() == "1";
    newTree.removeProperty (presetEditedProperty, nullptr);

    const auto bindings = takeControllers (newTree);
    if (controllers != nullptr)
        *controllers = bindings;
    const auto bankElement = takeElement (newTree, PatternBankState::elementType);
    if (bank != nullptr)
        *bank = bankElement;

    // The name first, so that anything watching the parameters already sees the new name.
    presets.setCurrentPresetName (newTree.getProperty (presetNameProperty, "Init").toString());
    valueTreeState.replaceState (newTree);
    if (edited)
        presets.rememberSoundAsEdited();
    else
        presets.rememberLoadedSound();
    return true;
}
