// The processor's side of the hardware controllers: the block split at their messages, and where
// their bindings and the pickup choice are kept.
#include "plugin/BrelvanixProcessor.h"

#include "presets/ControllerState.h"
#include "settings/UserSettings.h"

#include <cmath>

namespace
{
const juce::String pickupKey ("controllerPickup");
// Room for the events of a piece: a host's block that holds more MIDI than this is not split (its
// bound controllers then move their parameters at its start), so that copying never allocates.
constexpr size_t pieceMidiBytes = 64 * 1024;

brelvanix::UserSettings settingsOf (PresetManager& presets)
{
    return brelvanix::UserSettings (brelvanix::UserSettings::fileBeside (presets.getPresetFolder()));
}
} // namespace

void BrelvanixProcessor::startControllers()
{
    pieceMidi.ensureSize (pieceMidiBytes);
    controllerLink.setPickup (settingsOf (presetManager).get (pickupKey).value_or ("off") == "on");

    // What the user changes here is theirs, for every project and instance that follows.
    const auto file = ControllerState::userFileBeside (presetManager.getPresetFolder());
    // A write that fails leaves the bindings working in this session and in the project's state;
    // the user hears of it through the editor.
    controllerLink.onUserChange = [this, file] (const ControllerMap& map)
    { writeProblems.record (ControllerState::writeUserFile (map, file), WriteProblems::Kind::controllerBindings, file); };
}

void BrelvanixProcessor::setControllerPickup (bool on)
{
    controllerLink.setPickup (on);
    const auto settings = settingsOf (presetManager);
    writeProblems.record (settings.set (pickupKey, on ? "on" : "off"), WriteProblems::Kind::setting, settings.getFile(),
                          "controller pickup");
}

juce::File BrelvanixProcessor::getUserSettingsFile() const
{
    return brelvanix::UserSettings::fileBeside (presetManager.getPresetFolder());
}

bool BrelvanixProcessor::setOwnTempo (double bpm, bool remember)
{
    const bool done = ownTempo.set (bpm, remember);
    // Only a tempo that was kept can have failed to be written.
    if (remember && std::isfinite (bpm))
        writeProblems.record (done, WriteProblems::Kind::setting, getUserSettingsFile(), "the instrument's own tempo");
    return done;
}

// A project that brings bindings of its own plays with those this build reads; one without keeps
// the bindings in force. An element that is not ours is refused and changes nothing; the rest of
// the state stands. The element is kept, so that the project's next save writes back the entries
// this build skipped.
void BrelvanixProcessor::restoreControllers (const juce::ValueTree& element)
{
    ControllerMap map;
    if (element.isValid() && ControllerState::fromTree (element, map))
    {
        const juce::ScopedLock hold (projectControllersLock);
        projectControllers = element.createCopy();
        controllerLink.setMap (map);
    }
}

juce::ValueTree BrelvanixProcessor::controllersForState() const
{
    const juce::ScopedLock hold (projectControllersLock);
    return ControllerState::toTree (controllerLink.getMap(), projectControllers);
}

void BrelvanixProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    controllerLink.beginBlock();

    bool split = false;
    for (const auto event : midi)
    {
        if (const auto message = ControllerMessage::read (event.data, event.numBytes))
            if (controllerLink.moves (*message))
                split = true;
    }

    // Nothing bound arrives, or too much MIDI to copy: one piece. Bound controllers then move
    // their parameters at the block's start, and the render loop leaves them alone.
    if (! split || (size_t) midi.data.size() > pieceMidiBytes)
    {
        for (const auto event : midi)
            if (const auto message = ControllerMessage::read (event.data, event.numBytes))
                controllerLink.handle (*message);
        pieceStart = 0;
        renderBlock (buffer, midi);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    int start = 0;
    bool rendered = false;
    pieceMidi.clear();
    for (const auto event : midi)
    {
        const auto message = ControllerMessage::read (event.data, event.numBytes);
        if (message && controllerLink.moves (*message))
        {
            const int at = juce::jlimit (start, numSamples, event.samplePosition);
            if (at > start)
            {
                renderPiece (buffer, start, at);
                start = at;
                rendered = true;
            }
            controllerLink.handle (*message);
            continue;
        }
        if (message)
            controllerLink.handle (*message); // learning sees it
        pieceMidi.addEvent (event.data, event.numBytes, std::max (0, event.samplePosition - start));
    }
    // The last piece; an empty block still renders once, as every block does.
    if (start < numSamples || ! pieceMidi.isEmpty() || ! rendered)
        renderPiece (buffer, start, numSamples);
}

void BrelvanixProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int start, int end)
{
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, end - start);
    pieceStart = start;
    renderBlock (piece, pieceMidi);
    pieceMidi.clear();
}
