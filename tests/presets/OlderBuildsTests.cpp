// Files that earlier builds wrote (tests/presets/fixtures, see its README) load into this build as
// those builds had them: every parameter, the sequencer, the bindings and the quality they carry,
// and the sound rendered from them, within the engine's accuracy bound.
#include "PresetTestSupport.h"

#include "plugin/BrelvanixProcessor.h"
#include "params/ParameterIDs.h"
#include "presets/ControllerState.h"
#include "settings/UserSettings.h"

#include <cmath>

using presets_test::FreshHomeTest;

namespace
{
const juce::File fixtureRoot { BRELVANIX_OLDER_BUILD_FILES };

// The render the fixtures were made with: 0.25 s at 48 kHz in blocks of 256, a host transport
// playing at 150 BPM from bar 1, two overlapping notes and a controller.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int frames = 12000;
constexpr double bpm = 150.0;

// The accuracy bound the engine keeps against its reference.
constexpr double maxRmsDifferenceDb = -100.0;
constexpr float maxPeakDifference = 1.0e-4f;

struct PlayingTransport final : juce::AudioPlayHead
{
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        const double beat = (double) samplePosition / sampleRate * bpm / 60.0;
        info.setPpqPosition (beat);
        info.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
        info.setIsPlaying (true);
        return info;
    }
};

juce::MidiBuffer eventsIn (juce::int64 start, int count)
{
    struct Event
    {
        int at;
        juce::MidiMessage message;
    };
    static const Event sequence[] = {
        { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
        { 2400, juce::MidiMessage::controllerEvent (1, 20, 90) },
        { 4800, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 127) },
        { 5760, juce::MidiMessage::noteOff (1, 48) },
        { 9600, juce::MidiMessage::noteOff (1, 55) },
    };
    juce::MidiBuffer events;
    for (const auto& e : sequence)
        if (e.at >= start && e.at < start + count)
            events.addEvent (e.message, (int) (e.at - start));
    return events;
}

// As the render tool does: the limiter's look-ahead is rendered past and cut off the front.
juce::AudioBuffer<float> render (BrelvanixProcessor& processor)
{
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    PlayingTransport transport;
    processor.setPlayHead (&transport);
    const int latency = processor.getLatencySamples();

    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    for (juce::int64 done = 0; done < frames + latency;)
    {
        const int n = (int) std::min<juce::int64> (blockSize, frames + latency - done);
        block.setSize (2, n, false, false, true);
        block.clear();
        auto events = eventsIn (done, n);
        transport.samplePosition = done;
        processor.processBlock (block, events);
        for (int i = 0; i < n; ++i)
            if (const auto at = done + i - latency; at >= 0 && at < frames)
                for (int c = 0; c < 2; ++c)
                    out.setSample (c, (int) at, block.getSample (c, i));
        done += n;
    }
    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return out;
}

// Interleaved stereo, little-endian float32, as the fixtures store it.
std::optional<juce::AudioBuffer<float>> readRender (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() != (size_t) frames * 2 * sizeof (float))
        return std::nullopt;
    juce::MemoryInputStream in (bytes, false);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, in.readFloat());
    return audio;
}

void expectSameSound (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    double sumOfSquares = 0.0, expectedSquares = 0.0;
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float d = actual.getSample (c, i) - expected.getSample (c, i);
            sumOfSquares += (double) d * d;
            expectedSquares += (double) expected.getSample (c, i) * expected.getSample (c, i);
            peak = std::max (peak, std::abs (d));
        }
    // The stored render is no silence: a comparison against one would prove nothing.
    EXPECT_GT (std::sqrt (expectedSquares / (2.0 * frames)), 0.01);

    const double rms = std::sqrt (sumOfSquares / (2.0 * frames));
    EXPECT_LT (20.0 * std::log10 (std::max (rms, 1.0e-30)), maxRmsDifferenceDb);
    EXPECT_LE (peak, maxPeakDifference);
}

// The normalised value of every parameter as the earlier build had it after loading its state:
// one "id value" line each, the value with nine significant digits (a float read back exactly).
std::map<juce::String, float> valuesListedIn (const juce::File& file)
{
    std::map<juce::String, float> values;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (const auto& line : lines)
        if (const auto space = line.indexOfChar (' '); space > 0)
            values[line.substring (0, space)] = (float) line.substring (space + 1).getDoubleValue();
    return values;
}

struct OlderBuild
{
    const char* commit;
    bool hadSequencer;
    bool hadControllers; // and the quality switch
};

void PrintTo (const OlderBuild& build, std::ostream* out)
{
    *out << build.commit;
}

const OlderBuild olderBuilds[] = {
    { "34ca27c", false, false }, // before the sequencer
    { "03a2f9e", true, false },  // the sequencer, before controllers and the quality switch
    { "a1efd5e", true, true },
};

class OlderBuildFilesTest : public FreshHomeTest, public ::testing::WithParamInterface<OlderBuild>
{
protected:
    juce::File fixture (const char* name) const { return fixtureRoot.getChildFile (GetParam().commit).getChildFile (name); }

    // High's sound has changed on purpose since those builds (its filter runs oversampled now), and
    // Standard's stays bit for bit: a state in High is heard in Standard beside that build's render
    // of the same state in Standard, once its quality has been read as High.
    void expectSameSoundAsThatBuild (BrelvanixProcessor& processor, const juce::AudioBuffer<float>& expected)
    {
        if (processor.getOscillatorQuality() != OscillatorQuality::high)
        {
            expectSameSound (render (processor), expected);
            return;
        }

        const auto inStandard = readRender (fixture ("state.standard.f32"));
        ASSERT_TRUE (inStandard.has_value()) << "no Standard render of that build's state in High";
        processor.setOscillatorQuality (OscillatorQuality::standard);
        expectSameSound (render (processor), *inStandard);
    }

    void expectEveryParameterAsListed (BrelvanixProcessor& processor)
    {
        const auto listed = valuesListedIn (fixture ("parameters.txt"));
        ASSERT_EQ (listed.size(), (size_t) ParamIDs::count);
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto found = listed.find (ranged->paramID);
            ASSERT_NE (found, listed.end()) << ranged->paramID;
            EXPECT_EQ (ranged->getValue(), found->second) << ranged->paramID;
        }
    }

    void expectSequencerAsWritten (BrelvanixProcessor& processor)
    {
        const auto settings = processor.getSequencerSettings();
        EXPECT_EQ (settings.enabled, GetParam().hadSequencer);
        if (GetParam().hadSequencer)
        {
            EXPECT_EQ (settings.pattern.length, 8);
            EXPECT_EQ (settings.pattern.rootNote, 36);
        }
    }
};
} // namespace

TEST_P (OlderBuildFilesTest, AStateLoadsWithEveryParameterAndSoundsAsThatBuildRenderedIt)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (fixture ("state.bin").loadFileAsData (state));
    const auto expected = readRender (fixture ("state.f32"));
    ASSERT_TRUE (expected.has_value());

    BrelvanixProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Fixture");
    expectEveryParameterAsListed (processor);
    expectSequencerAsWritten (processor);
    EXPECT_EQ (processor.getOscillatorQuality(),
               GetParam().hadControllers ? OscillatorQuality::high : OscillatorQuality::standard);

    // A project of a build with controllers brings its own bindings; one from before keeps the
    // instance's (the default map, which binds neither of the project's controllers).
    const auto map = processor.getControllers().getMap();
    const auto* drive = map.find (ParamIDs::indexOf ("distDrive"));
    const auto* resonance = map.find (ParamIDs::indexOf ("resonance"));
    if (GetParam().hadControllers)
    {
        ASSERT_NE (drive, nullptr);
        EXPECT_EQ (drive->controller, 20);
        EXPECT_FLOAT_EQ (drive->rangeMin, 0.2f);
        EXPECT_FLOAT_EQ (drive->rangeMax, 0.9f);
        ASSERT_NE (resonance, nullptr);
        EXPECT_EQ (resonance->controller, 21);
        EXPECT_EQ (resonance->channel, 2);
        EXPECT_TRUE (resonance->inverted);
    }
    else
    {
        EXPECT_EQ (drive, nullptr);
        const auto* cutoff = map.find (ParamIDs::indexOf ("cutoff"));
        ASSERT_NE (cutoff, nullptr);
        EXPECT_EQ (cutoff->controller, 74);
    }

    expectSameSoundAsThatBuild (processor, *expected);
}

TEST_P (OlderBuildFilesTest, APresetLoadsWithEveryParameterAndSoundsAsThatBuildRenderedIt)
{
    const auto expected = readRender (fixture ("preset.f32"));
    ASSERT_TRUE (expected.has_value());

    BrelvanixProcessor processor;
    ASSERT_TRUE (fixture ("preset.bxpreset").copyFileTo (presetFolder.getChildFile ("Fixture.bxpreset")));
    ASSERT_TRUE (processor.presetManager.loadPreset ("Fixture"));

    expectEveryParameterAsListed (processor);
    expectSequencerAsWritten (processor);
    // Presets carry neither the quality nor bindings: the instance keeps its own.
    EXPECT_EQ (processor.getOscillatorQuality(), OscillatorQuality::standard);

    expectSameSound (render (processor), *expected);
}

// What this build writes of an older file names its own version and keeps the sound.
TEST_P (OlderBuildFilesTest, AStateSavedAgainNamesThisBuildsVersionAndKeepsTheSound)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (fixture ("state.bin").loadFileAsData (state));
    const auto expected = readRender (fixture ("state.f32"));
    ASSERT_TRUE (expected.has_value());

    juce::MemoryBlock again;
    {
        BrelvanixProcessor first;
        first.setStateInformation (state.getData(), (int) state.getSize());
        first.getStateInformation (again);
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "2");

    BrelvanixProcessor second;
    second.setStateInformation (again.getData(), (int) again.getSize());
    expectEveryParameterAsListed (second);
    EXPECT_EQ (second.getOscillatorQuality(), GetParam().hadControllers ? OscillatorQuality::high : OscillatorQuality::standard);
    expectSameSoundAsThatBuild (second, *expected);
}

INSTANTIATE_TEST_SUITE_P (Builds, OlderBuildFilesTest, ::testing::ValuesIn (olderBuilds),
                          [] (const auto& built) { return std::string ("build_") + built.param.commit; });

// The user's own files of the last build without versions: every setting and binding reads, and a
// change by this build keeps them all in a form that build still reads (a root without
// attributes, entries with only a name and a value).
TEST_F (FreshHomeTest, UserFilesOfAnEarlierBuildReadAndStayReadableByIt)
{
    const auto settingsFile = home.getChildFile ("Brelvanix.settings");
    ASSERT_TRUE (fixtureRoot.getChildFile ("a1efd5e/Brelvanix.settings").copyFileTo (settingsFile));
    const brelvanix::UserSettings settings (settingsFile);
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("150"));
    EXPECT_EQ (settings.get ("quality"), juce::String ("high"));
    EXPECT_EQ (settings.get ("controllerPickup"), juce::String ("on"));

    ASSERT_TRUE (settings.set ("editorZoom", "125"));
    EXPECT_EQ (settings.get ("editorZoom"), juce::String ("125"));
    EXPECT_EQ (settings.get ("quality"), juce::String ("high"));
    EXPECT_EQ (settings.get ("controllerPickup"), juce::String ("on"));
    const auto rewritten = juce::parseXML (settingsFile);
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getNumAttributes(), 0);
    for (const auto* entry : rewritten->getChildIterator())
    {
        EXPECT_EQ (entry->getTagName(), "VALUE");
        EXPECT_EQ (entry->getNumAttributes(), 2);
        EXPECT_TRUE (entry->hasAttribute ("name") && entry->hasAttribute ("val"));
    }
    EXPECT_EQ (rewritten->getNumChildElements(), 4) << "three settings and the version";

    const auto map = ControllerState::readUserFile (fixtureRoot.getChildFile ("a1efd5e/Brelvanix.controllers"));
    EXPECT_EQ (map.size(), 2);
    const auto* wheel = map.find (ParamIDs::indexOf ("wheelCutoff"));
    ASSERT_NE (wheel, nullptr);
    EXPECT_EQ (wheel->controller, 1);
    const auto* cutoff = map.find (ParamIDs::indexOf ("cutoff"));
    ASSERT_NE (cutoff, nullptr);
    EXPECT_EQ (cutoff->controller, 74);
    EXPECT_EQ (cutoff->channel, 10);
    EXPECT_FLOAT_EQ (cutoff->rangeMin, 0.25f);
    EXPECT_FLOAT_EQ (cutoff->rangeMax, 0.75f);
    EXPECT_TRUE (cutoff->inverted);
}
