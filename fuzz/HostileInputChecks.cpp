/*
 * Runs arbitrary bytes through the instrument's readers (session state, presets, factory presets,
 * settings, patterns, banks, controller bindings) and through a rendering session, and returns a
 * description of the first broken rule or an empty string. The reader checks share a pattern: put
 * a known setting or file in place, let the reader judge the input, then show that a refusal
 * changed nothing or that an accepted input survives a save and reload. applyBaseline gives the
 * known start, and settingOf takes the snapshots that describeChange compares. Processors and
 * folders outlive a call, so each check resets or overwrites what it uses.
 */
#include "HostileInputChecks.h"

#include "presets/ControllerState.h"
#include "presets/FactoryPresets.h"
#include "presets/ParameterTree.h"
#include "presets/PluginState.h"
#include "io/SafeXml.h"
#include "presets/PatternBankFile.h"
#include "presets/UserPatterns.h"
#include "settings/UserSettings.h"
#include "standalone/StandaloneSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace hostile_input
{
namespace
{
const juce::String inputPresetName ("Fuzz/Input");
const juce::String roundTripPresetName ("Fuzz/Round Trip");
const juce::String probePresetName ("Fuzz/Factory Probe");
const juce::String factoryEntryName ("Bass/Classic Squelch");

// The order is that of getParameters. settingOf fills Setting::values from this same list, which
// is why index i means the same parameter in a snapshot and here.
std::vector<juce::RangedAudioParameter*> rangedParameters (BrelvanixProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);

    return parameters;
}

// Reads the plain value, in the parameter's own units, from the atomic that the value tree state
// keeps. getRawParameterValue gives null for an unknown ID, so the parameter must belong to this
// processor.
float plainValueOf (BrelvanixProcessor& processor, const juce::RangedAudioParameter& parameter)
{
    return processor.apvts.getRawParameterValue (parameter.paramID)->load();
}

// Plain values pass through the parameters' normalised form on the way in, which a skewed or
// logarithmic range cannot invert bit for bit: a continuous parameter may move by a few parts in a
// million on a round trip, a choice or a switch not at all.
bool closeEnough (const juce::RangedAudioParameter& parameter, float actual, float expected)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) == nullptr)
        return actual == expected;

    // The allowance is relative above 1 and fixed below it: an expected 1000 may be off by 0.02,
    // an expected 0.001 by 0.00002. A NaN makes the comparison false and so counts as a change.
    return std::abs (actual - expected) <= 2.0e-5f * std::max (1.0f, std::abs (expected));
}

juce::String describeChange (BrelvanixProcessor& processor, const Setting& before, const Setting& after, bool allowRounding)
{
    const auto parameters = rangedParameters (processor);

    // Both snapshots and the live list must agree in size before one index can be used for all
    // three below.
    if (before.values.size() != after.values.size() || before.values.size() != parameters.size())
        return "the number of parameters changed";

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // Callers pass false after a refusal, where no value may have been touched, and true after
        // a save and reload, where the values have been through their normalised form.
        const bool same = allowRounding ? closeEnough (*parameters[i], after.values[i], before.values[i])
                                        : after.values[i] == before.values[i];

        if (! same)
            return parameters[i]->paramID + " went from " + juce::String (before.values[i], 9) + " to "
                   + juce::String (after.values[i], 9);
    }

    if (before.presetName != after.presetName)
        return "the preset name went from \"" + before.presetName + "\" to \"" + after.presetName + "\"";

    return {};
}

// A setting away from every default, restored before each input (as a whole state, so that nothing
// of an earlier input stays in the live tree).
void applyBaseline (BrelvanixProcessor& processor)
{
    static juce::MemoryBlock baseline;

    // Built on the first call from a processor of its own, so the caller's one is not used to make
    // it. Later calls skip this and only restore the stored block.
    if (baseline.isEmpty())
    {
        BrelvanixProcessor source;
        int i = 0;

        for (auto* parameter : rangedParameters (source))
        {
            // Steps of 0.61 wrapped at 1 scatter the values over the range: 0.37, 0.98, then 1.59
            // becomes 0.59 and 2.20 becomes 0.20. The remainder stays below 1, as a normalised
            // value must.
            const auto normalised = std::fmod (0.37f + 0.61f * (float) i++, 1.0f);
            parameter->setValueNotifyingHost (normalised);
        }

        source.presetManager.setCurrentPresetName ("Before");
        source.getStateInformation (baseline);
    }

    readPluginState (processor.apvts, processor.presetManager, baseline.getData(), (int) baseline.getSize());
}

juce::File presetFileOf (BrelvanixProcessor& processor, const juce::String& name)
{
    return processor.presetManager.getFileForName (name);
}

bool writeBytes (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so without this the new bytes would be
    // appended to those of the last input.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // The flush comes before the status is read, so that an error in writing out the stream's
    // buffer is seen as well.
    return out.openedOk() && out.write (data, size) && (out.flush(), out.getStatus().wasOk());
}

// A missing file gives an empty block, just as an empty file does; a caller that must tell them
// apart has to ask the file itself.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

bool carriesCurrentFactoryVersion (const juce::File& file)
{
    const auto xml = safe_xml::readFile (file);

    if (xml == nullptr || ! xml->hasAttribute ("factoryVersion"))
        return false;

    // The version is compared as text, so a long run of digits cannot overflow an integer. "007x"
    // is cut to "007" and then to "7"; text without leading digits becomes empty and fails.
    const auto digits = xml->getStringAttribute ("factoryVersion")
                            .initialSectionContainingOnly ("0123456789")
                            .trimCharactersAtStart ("0");
    // Two or more digits pass by length alone and one digit is compared as a character, which
    // relies on factoryVersion being a single digit.
    return digits.length() > 1 || (digits.length() == 1 && digits[0] >= '0' + PresetManager::factoryVersion);
}

// A preset load skips a damaged parameter entry alone; a factory file with one is not the bank's
// any more and is written again.
bool everyParameterEntryReads (BrelvanixProcessor& processor, const juce::File& file)
{
    const auto xml = safe_xml::readFile (file);
    auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    // An unreadable file leaves the tree invalid, and the test of isValid then answers false
    // before takeParameterValues is reached.
    return tree.isValid() && takeParameterValues (processor.apvts, tree);
}

// Reads a session for checkRendering; past the end every byte reads as 0.
class ByteReader
{
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    ByteReader (const uint8_t* d, size_t n) : data (d), size (n) {}

    bool exhausted() const { return position >= size; }
    int next() { return exhausted() ? 0 : data[position++]; }
    // The high byte is read in a statement of its own because the operands of | have no fixed
    // order of evaluation. Bytes 1 and 2 therefore give 258 on every compiler.
    int next16() { const int high = next(); return (high << 8) | next(); }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};
} // namespace

// The snapshot holds copies of the plain values and the preset name. Controller bindings are not
// in it, so checkControllerBindings compares those separately.
Setting settingOf (BrelvanixProcessor& processor)
{
    Setting setting;

    for (auto* parameter : rangedParameters (processor))
        setting.values.push_back (plainValueOf (processor, *parameter));

    setting.presetName = processor.presetManager.getCurrentPresetName();
    return setting;
}

// Tests both forms of each value, the plain one held by the value tree state and the normalised
// one held by the parameter, since a reader could leave either of them out of range.
juce::String checkParametersInRange (BrelvanixProcessor& processor)
{
    for (auto* parameter : rangedParameters (processor))
    {
        const auto plain = plainValueOf (processor, *parameter);
        const auto normalised = parameter->getValue();
        const auto& range = parameter->getNormalisableRange();

        // The test for finite values is needed because a NaN is neither below the start nor above
        // the end and would pass the range test alone.
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            return parameter->paramID + " holds " + juce::String (plain, 9) + ", outside " + juce::String (range.start)
                   + " to " + juce::String (range.end);

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return parameter->paramID + " has the normalised value " + juce::String (normalised, 9);
    }

    return {};
}

juce::String checkStateRestore (BrelvanixProcessor& processor, const uint8_t* data, size_t size)
{
    applyBaseline (processor);
    const auto before = settingOf (processor);

    const bool accepted = readPluginState (processor.apvts, processor.presetManager, data, (int) size);

    // Comes before the branch on acceptance, so a refused block is held to the ranges too.
    if (auto fault = checkParametersInRange (processor); fault.isNotEmpty())
        return "after a state restore, " + fault;

    if (! accepted)
    {
        if (auto change = describeChange (processor, before, settingOf (processor), false); change.isNotEmpty())
            return "a refused state block changed the instrument: " + change;

        return {};
    }

    const auto restored = settingOf (processor);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // The baseline goes back in before the reload. Without it, a value missing from the saved
    // block would still be in place from the first load and the loss would not show.
    applyBaseline (processor);

    if (! readPluginState (processor.apvts, processor.presetManager, saved.getData(), (int) saved.getSize()))
        return "the instrument refused the state it had just saved";

    if (auto change = describeChange (processor, restored, settingOf (processor), true); change.isNotEmpty())
        return "a save and reload of the state changed it: " + change;

    return {};
}

juce::String checkPresetLoad (BrelvanixProcessor& processor, const uint8_t* data, size_t size)
{
    applyBaseline (processor);
    const auto before = settingOf (processor);

    // The file goes where the preset manager itself looks for this name, so the load below takes
    // the same path as any other preset.
    if (! writeBytes (presetFileOf (processor, inputPresetName), data, size))
        return "could not write the preset file";

    const bool accepted = processor.presetManager.loadPreset (inputPresetName);

    if (auto fault = checkParametersInRange (processor); fault.isNotEmpty())
        return "after a preset load, " + fault;

    if (! accepted)
    {
        if (auto change = describeChange (processor, before, settingOf (processor), false); change.isNotEmpty())
            return "a refused preset changed the instrument: " + change;

        return {};
    }

    if (processor.presetManager.getCurrentPresetName() != inputPresetName)
        return "a loaded preset did not become current";

    auto loaded = settingOf (processor);
    // The save must come before the baseline is restored, as it writes the live setting. The
    // reload then has to bring each value back from the file.
    processor.presetManager.savePreset (roundTripPresetName);
    applyBaseline (processor);

    if (! processor.presetManager.loadPreset (roundTripPresetName))
        return "the instrument refused the preset it had just saved";

    // Loading the second file makes its name the current one, so the expected snapshot takes that
    // name and the comparison is left with the parameter values.
    loaded.presetName = roundTripPresetName;

    if (auto change = describeChange (processor, loaded, settingOf (processor), true); change.isNotEmpty())
        return "a save and reload of the preset changed it: " + change;

    return {};
}

juce::String checkFactoryInstall (const uint8_t* data, size_t size)
{
    // The bank's own file, as a first installation writes it.
    static const juce::MemoryBlock bankFile = []
    {
        // Runs on the first call only, and has to stay ahead of the write of the input below,
        // which goes to the same file.
        BrelvanixProcessor first;
        return bytesOf (presetFileOf (first, "Factory/" + factoryEntryName));
    }();

    const juce::MemoryBlock input (data, size);
    // The path is spelled out because the input must be in place before the processor below is
    // constructed. Once that exists, its own idea of the path is compared with this one.
    const auto factoryFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Ostrevane Works/Brelvanix/Presets/Factory/" + factoryEntryName + ".bxpreset");

    if (! writeBytes (factoryFile, data, size))
        return "could not write the factory file";

    BrelvanixProcessor processor;

    if (presetFileOf (processor, "Factory/" + factoryEntryName) != factoryFile)
        return "the factory file is not where the check expects it";

    // An instance reads the bank's files only when it is the first of the process in this folder;
    // every input gets the check that first instance makes.
    processor.presetManager.installFactoryPresets (getFactoryPresets());

    if (processor.presetManager.getCurrentPresetName() != "Init")
        return "a new instance starts at \"" + processor.presetManager.getCurrentPresetName() + "\"";

    // The default is stored in normalised form and is converted to plain units first. The
    // comparison is exact, as no save and reload lies between.
    for (auto* parameter : rangedParameters (processor))
        if (plainValueOf (processor, *parameter) != parameter->convertFrom0to1 (parameter->getDefaultValue()))
            return "a new instance starts with " + parameter->paramID + " away from its default";

    const auto after = bytesOf (factoryFile);
    // Both are true when the input equals the bank's own file. Otherwise exactly one must hold,
    // and the tests below require that a file is kept when it loads as a factory preset and
    // written again when it does not.
    const bool kept = after == input;
    const bool rewritten = after == bankFile;

    if (! kept && ! rewritten)
        return "the factory file was neither kept nor written again";

    // Whether the input loads as a factory preset, judged through an ordinary preset load.
    if (! writeBytes (presetFileOf (processor, probePresetName), data, size))
        return "could not write the probe file";

    // A successful load is not proof enough, since it skips damaged entries, so the version and
    // the entries are read from the probe file separately. The probe has a name outside the
    // factory presets, which leaves the file under test alone.
    const bool loadsAsFactoryPreset = processor.presetManager.loadPreset (probePresetName)
                                      && carriesCurrentFactoryVersion (presetFileOf (processor, probePresetName))
                                      && everyParameterEntryReads (processor, presetFileOf (processor, probePresetName));

    if (auto fault = checkParametersInRange (processor); fault.isNotEmpty())
        return "after loading the factory file as a preset, " + fault;

    if (kept && ! rewritten && ! loadsAsFactoryPreset)
        return "a factory file that does not load as a factory preset was kept";

    if (! kept && loadsAsFactoryPreset)
        return "a factory file that loads as a factory preset was written again";

    // Holds for both outcomes: the file now in place, kept or written again, must load.
    if (! processor.presetManager.loadPreset ("Factory/" + factoryEntryName))
        return "the factory preset does not load after the installation";

    if (auto fault = checkParametersInRange (processor); fault.isNotEmpty())
        return "after loading the factory preset, " + fault;

    return {};
}

// Treats the input as a small program: a header of three bytes, then commands that change a
// parameter, queue a MIDI event or render a block. Each rendered sample must be finite and within
// -1 to 1.
juce::String checkRendering (BrelvanixProcessor& processor, const uint8_t* data, size_t size)
{
    static constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    // Enough for many blocks and notes while keeping each input quick.
    constexpr int maxSamplesPerSession = 16384;

    ByteReader reader (data, size);
    // Bytes 2, 1 and 255 give 48000 Hz and 1 + 511 = 512 samples. An empty input reads as zeros
    // and gives 22050 Hz with blocks of one sample.
    const auto sampleRate = sampleRates[(size_t) reader.next() % std::size (sampleRates)];
    const int announced = 1 + reader.next16() % 4096;

    // The processor comes from the caller and may have played another session. The preset, the
    // quality and the prepared resources are all put back, so that a result depends on this input
    // and can be repeated.
    processor.presetManager.resetToInit();
    processor.setOscillatorQuality (OscillatorQuality::standard);
    processor.releaseResources();
    processor.prepareToPlay (sampleRate, announced);
    const auto parameters = rangedParameters (processor);

    struct PendingEvent
    {
        std::vector<uint8_t> bytes;
        int position;
    };
    // Events wait here for the next rendered block. Those still waiting when the commands end are
    // played only if no block has been rendered yet.
    std::vector<PendingEvent> pending;
    int rendered = 0, blocks = 0;

    auto render = [&] (int numSamples) -> juce::String
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::MidiBuffer midi;

        // Positions are read before the size of the block is known, so they are wrapped into it:
        // 1000 in a block of 300 lands at 100. An empty block uses 0, as a remainder by zero is
        // undefined. MidiBuffer copies the bytes, so the queue can be cleared before processing.
        for (const auto& event : pending)
            midi.addEvent (event.bytes.data(), (int) event.bytes.size(), numSamples > 0 ? event.position % numSamples : 0);

        pending.clear();
        processor.processBlock (buffer, midi);
        rendered += numSamples;
        ++blocks;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (const auto sample = buffer.getSample (channel, i); ! std::isfinite (sample) || std::abs (sample) > 1.0f)
                    return "block " + juce::String (blocks) + " at " + juce::String (sampleRate) + " Hz gave "
                           + juce::String (sample, 9) + " at sample " + juce::String (i);

        return {};
    };

    // Each command uses at least one byte, so the loop ends even if all its blocks are empty. The
    // sample limit is tested between commands only, and the last block may pass it by up to 8191
    // samples.
    while (! reader.exhausted() && rendered < maxSamplesPerSession)
    {
        juce::String fault;

        switch (reader.next() % 4)
        {
            case 0:
            {
                // One past the parameters: the oscillator quality, which is none of them.
                const auto index = (size_t) reader.next() % (parameters.size() + 1);
                // The 16 bits map onto 0 to 1, with 65535 giving exactly 1. For the quality only
                // the lowest bit counts.
                const auto value = reader.next16();
                if (index == parameters.size())
                    processor.setOscillatorQuality ((value & 1) != 0 ? OscillatorQuality::high : OscillatorQuality::standard);
                else
                    parameters[index]->setValueNotifyingHost ((float) value / 65535.0f);
                break;
            }
            case 1:
            {
                PendingEvent event;
                // Short messages mostly; at the longest, a SysEx or meta event's length follows,
                // up to a few KiB (the instrument reads every event from the buffer's own bytes).
                auto length = (size_t) (1 + reader.next() % 12);
                // Lengths 1 to 11 stand as they are. A 12 reads two more bytes and ends between 12
                // and 12 + 4095 = 4107.
                if (length == 12)
                    length += (size_t) (reader.next16() % 4096);
                event.bytes.resize (length);

                for (auto& byte : event.bytes)
                    byte = (uint8_t) reader.next();

                event.position = reader.next16();
                pending.push_back (std::move (event));
                break;
            }
            // Sizes run from 0 to twice the announced one, so the processor also meets empty
            // blocks and blocks larger than it was prepared for.
            case 2: fault = render (reader.next16() % (2 * announced + 1)); break;
            default: fault = render (announced); break;
        }

        if (fault.isNotEmpty())
            return fault;
    }

    // An input without a render command still gets one block, so its parameter changes and queued
    // events reach processBlock.
    if (blocks == 0)
        if (auto fault = render (announced); fault.isNotEmpty())
            return fault;

    return checkParametersInRange (processor);
}
// JUCE compares two empty blocks through null pointers (undefined behaviour).
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // The sizes are compared first, and two empty blocks count as equal without the block
    // comparison being called.
    return a.getSize() == b.getSize() && (a.getSize() == 0 || a == b);
}

juce::String checkUserSettings (const uint8_t* data, size_t size)
{
    using brelvanix::UserSettings;

    // createTempFile only picks an unused name, so the folder has to be made. The name is picked
    // once per process, and each input replaces the same file in it.
    static const auto folder = juce::File::createTempFile ("settings");
    folder.createDirectory();
    const auto file = UserSettings::fileBeside (folder.getChildFile ("Presets"));

    if (! file.replaceWithData (data, size))
        return "the input could not be written";

    const UserSettings settings (file);
    const juce::String keys[] = { "editorZoom", "standaloneTempo", "quality", "a", "key0" };
    std::vector<std::optional<juce::String>> before;

    // Taken before any change. A key that gives no value here stays empty and is left out of the
    // later comparison.
    for (const auto& key : keys)
        before.push_back (settings.get (key));

    // The first key may already be in the input and the second is unlikely to be. Its value is 900
    // characters that XML must escape, which makes the file grow by more than the length of the
    // text.
    for (const auto& [key, value] : { std::pair<juce::String, juce::String> { "editorZoom", "150" },
                                      { "fuzzProbe", juce::String::repeatedString ("<&>", 300) } })
    {
        juce::MemoryBlock old;
        file.loadFileAsData (old);

        // A refusal is allowed here, but then the file must hold the same bytes as just before the
        // call.
        if (! settings.set (key, value))
        {
            juce::MemoryBlock now;
            file.loadFileAsData (now);

            if (! sameBytes (now, old))
                return "a refused change altered the file";

            continue;
        }

        if (settings.get (key) != value)
            return "the value " + key + " did not read back";

        if (file.getSize() > UserSettings::maxFileBytes)
            return "the file grew past what its reader takes";
    }

    // editorZoom is left out because the loop above may have changed it; the other keys were never
    // set, so their values must stand.
    for (size_t i = 0; i < std::size (keys); ++i)
        if (keys[i] != "editorZoom" && before[i] && settings.get (keys[i]) != before[i])
            return "the value " + keys[i] + " was lost by a change of another";

    // Every entry of a file of ours, those this build does not take included, is still there
    // after the changes of other keys.
    const auto original = safe_xml::parseText (reinterpret_cast<const char*> (data), size);
    const auto now = safe_xml::readFile (file);
    // The search applies only when the input had the right root and kept to the limits on bytes
    // and entries. If the file is still equivalent to the input, no entry can be missing and the
    // search is skipped.
    if (original != nullptr && size <= (size_t) UserSettings::maxFileBytes && original->hasTagName ("BrelvanixSettings")
        && original->getNumChildElements() <= UserSettings::maxEntries && now != nullptr
        && now->hasTagName ("BrelvanixSettings") && ! now->isEquivalentTo (original.get(), false))
    {
        for (const auto* entry : original->getChildIterator())
        {
            const auto name = entry->getStringAttribute ("name");
            // The file's version entry names what the last writer wrote: this build's own.
            if (name == "editorZoom" || name == "fuzzProbe" || name == "formatVersion")
                continue;
            // An entry may move to another place among the children. It counts as kept only if its
            // attributes also stand in the same order, since false tells isEquivalentTo not to
            // ignore that order.
            bool kept = false;
            for (const auto* child : now->getChildIterator())
                kept = kept || child->isEquivalentTo (entry, false);
            if (! kept)
                return "an entry of the file was lost by a change of another";
        }
    }

    return {};
}

juce::String checkStandaloneSettings (const uint8_t* data, size_t size)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Standalone settings check");
    // Emptied for each input, so that a damaged copy set aside for an earlier one cannot be taken
    // for this one's.
    folder.deleteRecursively();
    if (! folder.createDirectory())
        return "could not make the settings folder";

    const auto file = folder.getChildFile ("Brelvanix.settings");
    if (! writeBytes (file, data, size))
        return "could not write the settings file";

    juce::MemoryBlock input;
    if (size > 0)
        input.append (data, size); // a block made from no bytes at all copies from a null pointer
    // The verdict decides which rules follow. A file set aside must be gone from its place, with
    // its copy holding the whole input; a kept file must be unchanged and then pass through JUCE's
    // own reader and writer.
    const auto vetting = standalone_settings::vetSettingsFile (file);

    if (vetting == standalone_settings::Vetting::absent)
        return "a settings file that exists was taken for none";

    if (vetting == standalone_settings::Vetting::setAside)
    {
        if (file.exists())
            return "a damaged settings file was left where JUCE reads it";
        if (! sameBytes (bytesOf (standalone_settings::damagedCopyOf (file)), input))
            return "the damaged settings file was not set aside whole";
        return {};
    }

    if (! sameBytes (bytesOf (file), input))
        return "a settings file that was kept was changed";

    // JUCE's own reading and writing of what was kept, as the Standalone app does it.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (file, options);
    if (! settings.isValidFile())
        return "JUCE could not read a settings file that was kept";

    const auto values = settings.getAllProperties();
    // Unlike saveIfNeeded, save writes even when no value has changed, so the file is now in
    // JUCE's own form.
    if (! settings.save())
        return "JUCE could not save a settings file that was kept";

    // A second object reads the values from the disk again, where asking the first would only
    // return what it already holds in memory.
    juce::PropertiesFile again (file, options);
    if (again.getAllProperties() != values)
        return "the values JUCE read from a kept settings file changed when it saved them";

    // The vetting must accept what JUCE itself writes, or settings that were kept once would be
    // set aside the next time.
    if (standalone_settings::vetSettingsFile (file) != standalone_settings::Vetting::kept)
        return "the settings file JUCE saved from a kept one would be set aside";

    return {};
}

juce::String checkUserPattern (const uint8_t* data, size_t size)
{
    static const auto folder = juce::File::createTempFile ("patterns");
    // Emptied first, so that "Input" and "Again" from an earlier call can affect neither the
    // listing nor a load.
    folder.deleteRecursively();
    folder.createDirectory();
    const UserPatterns patterns (folder);

    if (! folder.getChildFile (juce::String ("Input") + UserPatterns::extension).replaceWithData (data, size))
        return "the input could not be written";

    // The same bytes are judged twice, here from memory and below from the file. The verdicts, the
    // patterns and the listing by name must all agree.
    const auto read = UserPatterns::read (data, size);
    Pattern loaded;
    loaded.length = 5; // a mark: a refused load must leave it
    const bool accepted = patterns.load ("Input", loaded);

    if (accepted != read.has_value())
        return "the file and its bytes read differently";
    if (patterns.names().contains ("Input") != accepted)
        return accepted ? "an accepted pattern is not listed" : "a refused pattern is listed";
    if (! accepted)
        return loaded.length == 5 ? juce::String() : "a refused load changed the pattern";

    if (! loaded.isValid() || loaded != *read)
        return "an accepted pattern is not valid";
    Pattern again;
    // Saved under another name and loaded into a new Pattern, so the result does not lean on the
    // object that was saved.
    if (! patterns.save ("Again", loaded) || ! patterns.load ("Again", again) || again != loaded)
        return "an accepted pattern did not save and load unchanged";
    return {};
}

juce::String checkPatternBank (const uint8_t* data, size_t size)
{
    static const auto folder = juce::File::createTempFile ("banks");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::String ("Input") + PatternBankFile::extension);
    if (! file.replaceWithData (data, size))
        return "the input could not be written";

    const auto read = PatternBankFile::read (data, size);
    const auto loaded = PatternBankFile::load (file);
    // Presence is compared first, so both banks exist by the time they are dereferenced.
    if (read.has_value() != loaded.has_value() || (read && *read != *loaded))
        return "the bank file and its bytes read differently";
    if (! read)
        return {};
    if (! read->isValid())
        return "an accepted bank is not valid";

    // Saved over itself, the file reads as the same bank, and again after a second save.
    if (! PatternBankFile::save (*read, file))
        return "an accepted bank could not be saved over its file";
    const auto again = PatternBankFile::load (file);
    if (! again || *again != *read)
        return "an accepted bank did not save and load unchanged";
    // The reference is the text of the first save and not the input, which may spell the same bank
    // in another way. From the first save on, writing must give the same text again.
    const auto firstSave = file.loadFileAsString();
    if (! PatternBankFile::save (*again, file) || file.loadFileAsString() != firstSave)
        return "a second save of a bank changed its file";
    return {};
}

juce::String checkControllerBindings (BrelvanixProcessor& processor, const uint8_t* data, size_t size)
{
    static const auto folder = juce::File::createTempFile ("controllers");
    folder.createDirectory();
    const auto file = ControllerState::userFileBeside (folder.getChildFile ("Presets"));

    // What the reader makes of the bytes, judged once through the parser and the element reader.
    ControllerMap parsed;
    const auto xml = safe_xml::parseText (reinterpret_cast<const char*> (data), size);
    const auto element = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    const bool taken = element.isValid() && ControllerState::fromTree (element, parsed);

    // Runs after a refusal as well, so fromTree may not leave an invalid binding behind in either
    // case.
    for (const auto& binding : parsed)
        if (! binding.isValidFor (ParamIDs::count))
            return "a binding that is not valid was taken";

    if (! file.replaceWithData (data, size))
        return "the input could not be written";

    const auto read = ControllerState::readUserFile (file);

    // A refused file must give the default map, neither an empty one nor the part that was read
    // before the refusal.
    if (read != (taken ? parsed : ControllerState::defaultMap()))
        return taken ? "the file read differently from its element" : "a refused file did not give the default bindings";

    if (taken)
    {
        if (! ControllerState::writeUserFile (read, file))
            return "the bindings could not be written";
        if (ControllerState::readUserFile (file) != read)
            return "the bindings did not read back as they were written";

        // What this build does not take is written back, and only once: a second write of the
        // same bindings leaves the file as it was.
        const auto written = ControllerState::readUserElement (file);
        for (const auto& child : element)
        {
            // These entries are covered by the comparison of the maps above; the search below is
            // for the other children.
            if (child.hasType ("BINDING"))
                continue;
            const auto named = child.getProperty ("parameter").toString();
            // A name longer than 64 characters is not looked up and counts as unknown. An entry
            // for a known parameter that has a binding in the map is skipped, as that binding
            // speaks for the parameter now.
            const int parameter = named.length() <= 64 ? ParamIDs::indexOf (named.toStdString()) : -1;
            if (parameter >= 0 && read.find (parameter) != nullptr)
                continue;
            // isEquivalentTo compares type, properties and children. The == of ValueTree asks
            // whether two handles share one object, which trees from separate reads do not.
            bool kept = false;
            for (const auto& w : written)
                kept = kept || w.isEquivalentTo (child);
            if (! kept)
                return "an entry this build does not take was not written back";
        }
        // Taken after the first write, so it already includes the entries carried over; a second
        // write that added them again would show here.
        const auto once = bytesOf (file);
        if (! ControllerState::writeUserFile (read, file) || bytesOf (file) != once)
            return "writing the same bindings again changed the file";
    }

    // The same element inside a state block from the baseline setting.
    if (xml == nullptr)
        return {};

    applyBaseline (processor);
    ControllerMap before;
    // One known binding, controller 3 to parameter 7, marks the map in force. If the element is
    // refused, this map must still be there afterwards.
    ControllerBinding marker;
    marker.controller = 3;
    marker.parameter = 7;
    before.bind (marker, ParamIDs::count);
    processor.getControllers().setMap (before);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Through the instrument's own reader: the bindings element an earlier input left in force may
    // keep names (non-ASCII letters, say) that JUCE's parser does not take.
    auto state = safe_xml::readStateBlock (block.getData(), (int) block.getSize());
    if (state == nullptr)
        return "the baseline state did not read";
    // The block's own bindings go first, so that the input is the only element that can supply
    // any.
    state->deleteAllChildElementsWithTagName (ControllerState::elementType.toString());
    state->addChildElement (new juce::XmlElement (*xml));
    // The baseline is named "Before", so finding "Project" afterwards shows that the state around
    // the bindings was really applied.
    state->setAttribute ("presetName", "Project");
    juce::MemoryBlock withElement;
    juce::AudioProcessor::copyXmlToBinary (*state, withElement);

    // Taken while the live setting is still the baseline that the block was saved from, which
    // makes it the setting the restore must give.
    const auto expected = settingOf (processor);
    // The rest of the state must stand, so the block must be one the instrument takes.
    if (safe_xml::readStateBlock (withElement.getData(), (int) withElement.getSize()) == nullptr)
        return {};

    processor.setStateInformation (withElement.getData(), (int) withElement.getSize());

    if (auto fault = checkParametersInRange (processor); fault.isNotEmpty())
        return "after a state with bindings, " + fault;

    auto after = settingOf (processor);
    if (after.presetName != "Project")
        return "the state's preset name was lost with its bindings";
    // The name has just been checked and differs on purpose, so it is evened out to leave only the
    // parameter values to compare.
    after.presetName = expected.presetName;
    if (auto change = describeChange (processor, expected, after, true); change.isNotEmpty())
        return "the bindings element changed the rest of the state: " + change;

    // Inside a state the element is found by its tag. An input whose root has another tag must
    // leave the marker map in force, even if fromTree took its contents above.
    const bool takenInState = xml->hasTagName (ControllerState::elementType.toString()) && taken;
    if (processor.getControllers().getMap() != (takenInState ? parsed : before))
        return takenInState ? "a readable bindings element was not restored" : "a refused bindings element changed the bindings";

    return {};
}
} // namespace hostile_input
