/*
 * Renders BrelvanixProcessor block by block against a hand-driven play head and checks which notes
 * the sequencer starts, when it stops, and how its settings travel through states, presets and
 * user settings. The fixture owns the processor, the play head and a running sample count, so a
 * note-on can be pinned to an exact sample. Tests set the sequencer first and then render, since
 * notes and releases are seen in the voice manager only after a block has run. The state tests
 * work on processors of their own and compare whole settings before and after a load.
 */
#include "plugin/BrelvanixProcessor.h"
#include "sequencer/FactoryPatterns.h"
#include "sequencer/PatternText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// A host transport that moves on by itself as blocks are rendered.
struct RunningPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    // Counted in quarter notes, so one sixteenth step is 0.25.
    double ppq = 0.0;
    bool playing = true;
    // False stands for a host that reports no position at all, which is a different case from a
    // transport that reports itself stopped.
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

// Leaves the run switch at its default, so with this alone the steps play only under a moving host
// transport.
SequencerSettings sequencerPlaying (const char* steps)
{
    SequencerSettings s;
    s.enabled = true;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so can't
    // be used in a function that returns one.
    EXPECT_TRUE (PatternText::parse (steps, s.pattern));
    return s;
}

struct SequencedProcessor : ::testing::Test
{
    BrelvanixProcessor processor;
    RunningPlayHead head;
    juce::AudioBuffer<float> buffer { 2, 4096 };
    // Advances with each block even while the transport stands, unlike the play head's ppq, so
    // it's the time base for the expected note positions.
    long samplesDone = 0;

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 4096);
        processor.setPlayHead (&head);
    }
    // The play head is declared after the processor and so is destroyed before it; the pointer has
    // to be cleared while both still exist.
    void TearDown() override { processor.setPlayHead (nullptr); }

    const VoiceManager& voices() const { return processor.getVoiceManager(); }

    // One block; the play head then moves on as a host's does while playing.
    void block (int n, juce::MidiBuffer midi = {})
    {
        // The last argument keeps the allocation when it is large enough, so one-sample blocks
        // don't allocate each time. Old samples are not cleared.
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        // At 120 BPM a block of 6000 samples adds 6000 * 120 / 60 / 48000 = 0.25, exactly one
        // sixteenth.
        if (head.playing)
            head.ppq += n * head.bpm / 60.0 / 48000.0;
        samplesDone += n;
    }

    // The samples at which the voice engine took a note-on, found with one-sample blocks.
    std::vector<long> noteStartsOver (long samples)
    {
        std::vector<long> starts;
        for (long i = 0; i < samples; ++i)
        {
            const auto before = voices().noteCounter;
            block (1);
            if (voices().noteCounter != before)
                starts.push_back (samplesDone - 1);
        }
        return starts;
    }
};
} // namespace

TEST_F (SequencedProcessor, WithTheTransportPlayingNotesStartOnTheSixteenthGrid)
{
    processor.setSequencerSettings (sequencerPlaying ("C C C C"));
    // A sixteenth at 120 BPM and 48 kHz lasts 6000 samples. The ten extra samples take in the
    // fifth start at 24000, where the four-step pattern begins again.
    EXPECT_EQ (noteStartsOver (4 * 6000 + 10), (std::vector<long> { 0, 6000, 12000, 18000, 24000 }));
    EXPECT_EQ (voices().voices[0].targetNote, 48);

    // Blocks of any size land the same notes: the count of note-ons per block follows the grid.
    for (const int size : { 7, 512, 4096, 333 })
    {
        const auto before = voices().noteCounter;
        const long from = samplesDone;
        block (size);
        // Rounding up the division counts the grid points before a position: for 24010 it is 30009
        // / 6000 = 5, the starts 0 to 24000. The difference between the block's end and its start
        // is the number of notes due inside it.
        const auto expected = (samplesDone + 5999) / 6000 - (from + 5999) / 6000;
        EXPECT_EQ ((long) (voices().noteCounter - before), expected) << "block of " << size;
    }
}

TEST_F (SequencedProcessor, StoppingTheTransportReleasesTheSequencersNote)
{
    processor.setSequencerSettings (sequencerPlaying ("C _ _ _"));
    block (1000);
    // The note must still be held here, or the Release stage found after the stop would prove
    // nothing about the stop.
    ASSERT_NE (voices().voices[0].ampEnv.stage, EnvelopeStage::Release);
    ASSERT_NE (voices().voices[0].ampEnv.stage, EnvelopeStage::Idle);
    head.playing = false;
    block (256);
    EXPECT_EQ (voices().voices[0].ampEnv.stage, EnvelopeStage::Release);
    const auto count = voices().noteCounter;
    for (int i = 0; i < 20; ++i)
        block (512);
    EXPECT_EQ (voices().noteCounter, count) << "nothing plays while the transport stands";
}

TEST_F (SequencedProcessor, AHeldKeyTransposesInsteadOfSounding)
{
    // The blocks are sized so that each check falls on a known step: the first two end at sample
    // 200, the third crosses 6000 where D# starts, and the last crosses 12000 where the pattern is
    // back at C.
    processor.setSequencerSettings (sequencerPlaying ("C D#"));
    block (100);
    juce::MidiBuffer keys;
    keys.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 0);
    block (100, keys);
    EXPECT_EQ (voices().voices[0].targetNote, 48) << "the key itself plays no note";
    block (6000);
    // D# is written as 51, and the key 65 lies 5 above 60, which gives 56. The shift shows at the
    // next step; the note already sounding kept its 48.
    EXPECT_EQ (voices().voices[0].targetNote, 51 + 5) << "D# moved up a fourth by F3";

    juce::MidiBuffer release;
    release.addEvent (juce::MidiMessage::noteOff (1, 65), 0);
    // The key is let go at the start of this block, well before the step at 12000, so that step is
    // already untransposed.
    block (6000, release);
    EXPECT_EQ (voices().voices[0].targetNote, 48) << "back as written";
}

TEST_F (SequencedProcessor, WithNothingPlayingTheLineKeysSoundAsWithTheSequencerOff)
{
    // The transport stopped in a host, and the run switch off with no host position: keys play.
    for (const bool hostPosition : { true, false })
    {
        BrelvanixProcessor fresh;
        RunningPlayHead stopped;
        stopped.playing = false;
        stopped.hasPosition = hostPosition;
        fresh.prepareToPlay (48000.0, 512);
        fresh.setPlayHead (&stopped);
        fresh.setSequencerSettings (sequencerPlaying ("C D#"));
        juce::AudioBuffer<float> out (2, 512);
        juce::MidiBuffer none;
        fresh.processBlock (out, none);
        // A block without keys comes first, to show that the sequencer itself starts nothing in
        // this condition; the count of 1 below then belongs to the key.
        ASSERT_EQ (fresh.getVoiceManager().noteCounter, 0u);

        juce::MidiBuffer keys;
        keys.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 10);
        fresh.processBlock (out, keys);
        EXPECT_EQ (fresh.getVoiceManager().noteCounter, 1u) << "host position " << hostPosition;
        EXPECT_EQ (fresh.getVoiceManager().voices[0].targetNote, 65) << "host position " << hostPosition;
        for (int i = 0; i < 8; ++i)
            fresh.processBlock (out, none);
        // The buffer holds just the last of the eight blocks, so this asks whether the key still
        // sounds after about 4000 samples, not merely whether it started.
        EXPECT_GT (out.getMagnitude (0, 0, 512), 0.01f) << "the held key sounds, host position " << hostPosition;

        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, 65), 0);
        fresh.processBlock (out, release);
        EXPECT_EQ (fresh.getVoiceManager().voices[0].ampEnv.stage, EnvelopeStage::Release)
            << "its release ends it, host position " << hostPosition;
        // The play head goes out of scope before the processor, so it is detached first.
        fresh.setPlayHead (nullptr);
    }
}

TEST_F (SequencedProcessor, WithNoHostPositionTheRunSwitchPlaysFromItsOwnClock)
{
    head.hasPosition = false;
    auto settings = sequencerPlaying ("C C");
    processor.setSequencerSettings (settings);
    // This silent stretch moves the sample count to 12000, so the starts below show that the own
    // clock begins at its first step when switched on, on the very next sample.
    block (12000);
    EXPECT_EQ (voices().noteCounter, 0u) << "switched on but not running";
    settings.running = true;
    processor.setSequencerSettings (settings);
    // 6001 samples reach just past the second step, one sixteenth of 6000 samples later.
    EXPECT_EQ (noteStartsOver (6001), (std::vector<long> { 12000, 18000 }));
}

TEST_F (SequencedProcessor, OffItLeavesMidiAsAlwaysAndEndsItsOwnNote)
{
    auto settings = sequencerPlaying ("C _ _ _");
    processor.setSequencerSettings (settings);
    block (1000);
    // Switched off in the middle of a held note, whose own end is still steps away; the processor
    // has to release it by itself.
    settings.enabled = false;
    processor.setSequencerSettings (settings);
    block (64);
    EXPECT_EQ (voices().voices[0].ampEnv.stage, EnvelopeStage::Release);

    juce::MidiBuffer keys;
    keys.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 0);
    block (64, keys);
    // With the sequencer off the key sounds at its own pitch, where the same key only transposed
    // the pattern while it was on.
    EXPECT_EQ (voices().voices[0].targetNote, 65);
}

TEST (SequencerProcessorState, TheSequencerTravelsInTheStateAndAStateWithoutItTurnsItOff)
{
    BrelvanixProcessor a;
    SequencerSettings s;
    s.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", s.pattern));
    s.generator.seed = 1234;
    a.setSequencerSettings (s);
    juce::MemoryBlock withSequencer;
    a.getStateInformation (withSequencer);

    BrelvanixProcessor b;
    juce::MemoryBlock without;
    // Taken while this processor is still at its defaults; after the load below it would carry the
    // pattern too.
    b.getStateInformation (without);
    b.setStateInformation (withSequencer.getData(), (int) withSequencer.getSize());
    EXPECT_EQ (b.getSequencerSettings(), s);

    b.setStateInformation (without.getData(), (int) without.getSize());
    EXPECT_EQ (b.getSequencerSettings(), SequencerSettings {});
}

// A state or a preset that is not one of ours (an attribute of the sequencer's element given twice,
// two sequencer elements) is refused whole: nothing changes.
TEST (SequencerProcessorState, AMalformedSequencerElementRefusesTheWholeStateOrPreset)
{
    BrelvanixProcessor p;
    SequencerSettings s;
    s.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Acid Rain", s.pattern));
    p.setSequencerSettings (s);
    juce::MemoryBlock good;
    p.getStateInformation (good);
    const auto text = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize())->toString();
    // Without this element the replacements below would change nothing, and a valid state would be
    // loaded in place of a damaged one.
    ASSERT_TRUE (text.contains ("<SEQUENCER"));

    auto* cutoff = p.apvts.getParameter ("cutoff");
    // Moved after the good state was captured, so the damaged states hold the older cutoff. If one
    // were applied even in part, the parameter would jump back and be noticed.
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (2500.0f));
    const auto cutoffBefore = cutoff->getValue();

    // Each pair edits the text of a good state: the first two put a second swing or steps
    // attribute ahead of the existing one, the third puts an empty element before the real one.
    for (const auto& [from, to] : std::vector<std::pair<juce::String, juce::String>> {
             { "<SEQUENCER ", "<SEQUENCER swing=\"0.9\" " },
             { "<SEQUENCER ", "<SEQUENCER steps=\"C H\" " },
             { "<SEQUENCER ", "<SEQUENCER/><SEQUENCER " } })
    {
        auto xml = juce::parseXML (text.replaceFirstOccurrenceOf (from, to));
        ASSERT_NE (xml, nullptr);
        // A name to recognise: it would show up as the current preset if the state were taken in
        // before being refused.
        xml->setAttribute ("presetName", "Bad");
        juce::MemoryBlock bad;
        juce::AudioProcessor::copyXmlToBinary (*xml, bad);
        p.setStateInformation (bad.getData(), (int) bad.getSize());
        EXPECT_EQ (cutoff->getValue(), cutoffBefore) << to;
        EXPECT_EQ (p.getSequencerSettings(), s) << to;
        EXPECT_NE (p.presetManager.getCurrentPresetName(), "Bad") << to;

        // The same element in a preset file.
        const auto file = p.presetManager.getFileForName ("Mine/Broken");
        // The file is written directly, without savePreset, so its folder has to be made here.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (xml->toString()));
        EXPECT_FALSE (p.presetManager.loadPreset ("Mine/Broken")) << to;
        EXPECT_EQ (p.getSequencerSettings(), s) << to;
    }

    // A preset saved with the sequencer brings it back; one without it leaves the one there.
    p.presetManager.savePreset ("Mine/With Pattern");
    ASSERT_TRUE (p.presetManager.getFileForName ("Mine/With Pattern").existsAsFile());
    p.presetManager.resetToInit();
    EXPECT_EQ (p.getSequencerSettings(), s) << "Init resets the sound and leaves the pattern";
    // A different pattern takes the place of the saved one, so that "left alone" and "brought
    // back" give different results in the two loads that follow.
    SequencerSettings other;
    ASSERT_TRUE (makeFactoryPattern ("Slide City", other.pattern));
    p.setSequencerSettings (other);
    ASSERT_TRUE (p.presetManager.loadPreset ("Factory/Bass/Knock Acid"));
    EXPECT_EQ (p.getSequencerSettings(), other);
    ASSERT_TRUE (p.presetManager.loadPreset ("Mine/With Pattern"));
    EXPECT_EQ (p.getSequencerSettings(), s);
}

// A newer build's step that this build cannot read plays as a rest: the state's parameters and the
// rest of its pattern load, and the step's text stays in the state and in a preset saved from it,
// through an edit of another step.
TEST (SequencerProcessorState, AStepThisBuildCannotReadIsARestAndKeepsItsText)
{
    BrelvanixProcessor source;
    SequencerSettings s;
    s.enabled = true;
    ASSERT_TRUE (makeFactoryPattern ("Acid Rain", s.pattern));
    source.setSequencerSettings (s);
    auto* cutoff = source.apvts.getParameter ("cutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (2500.0f));
    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    auto* element = xml->getChildByName ("SEQUENCER");
    ASSERT_NE (element, nullptr);
    auto tokens = juce::StringArray::fromTokens (element->getStringAttribute ("steps"), " ", {});
    // More than two steps, so that there is still a readable step after the one replaced.
    ASSERT_GT (tokens.size(), 2);
    tokens.set (1, "D#v");
    element->setAttribute ("steps", tokens.joinIntoString (" "));
    xml->setAttribute ("presetName", "Newer");
    juce::MemoryBlock newer;
    juce::AudioProcessor::copyXmlToBinary (*xml, newer);

    BrelvanixProcessor p;
    p.setStateInformation (newer.getData(), (int) newer.getSize());
    EXPECT_EQ (p.presetManager.getCurrentPresetName(), "Newer");
    // A fresh processor is used, so a cutoff near 2500 must have come from the state. The
    // tolerance allows for the trip through the parameter's 0 to 1 range.
    EXPECT_NEAR (p.apvts.getRawParameterValue ("cutoff")->load(), 2500.0f, 0.5f);
    auto expected = s;
    // Only this step differs from the source pattern; the comparison also proves that the steps
    // around it kept their places.
    expected.pattern.steps[1] = PatternStep { 0, 0, StepGate::rest, false, false };
    EXPECT_EQ (p.getSequencerSettings(), expected);

    // The user accents the first step.
    auto edited = p.getSequencerSettings();
    edited.pattern.steps[0].accent = ! edited.pattern.steps[0].accent;
    p.setSequencerSettings (edited);
    EXPECT_EQ (p.getSequencerSettings(), edited);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    const auto savedSteps = juce::StringArray::fromTokens (savedXml->getChildByName ("SEQUENCER")->getStringAttribute ("steps"), " ", {});
    EXPECT_EQ (savedSteps[1], "D#v");
    // The first step's text has changed, so the steps were written anew with the edit and not just
    // copied from the loaded state.
    EXPECT_NE (savedSteps[0], tokens[0]);

    ASSERT_TRUE (p.presetManager.savePreset ("Mine/Newer Pattern"));
    EXPECT_TRUE (p.presetManager.getFileForName ("Mine/Newer Pattern").loadFileAsString().contains ("D#v"));
    p.presetManager.deletePreset ("Mine/Newer Pattern");
}

TEST_F (SequencedProcessor, WithNoHostTempoTheOwnTempoClocksTheSequencerAndTheSync)
{
    head.hasPosition = false;
    // The false keeps this tempo out of the stored user settings, so it holds for this processor
    // alone.
    ASSERT_TRUE (processor.setOwnTempo (90.0, false));
    auto settings = sequencerPlaying ("C C");
    settings.running = true;
    processor.setSequencerSettings (settings);
    // Sixteenths at 90 BPM: a sixth of a second, 8000 samples at 48 kHz.
    EXPECT_EQ (noteStartsOver (8001), (std::vector<long> { 0, 8000 }));
    EXPECT_DOUBLE_EQ (processor.getTempoBpm(), 90.0) << "the tempo the LFO and the delay sync to";
    EXPECT_FALSE (processor.hostGivesTempo());
    // A new own tempo is the one shown and exported at once, before a block has run at it (the
    // Standalone's Export MIDI wrote the tempo of the last block, 120 where the user had typed 169.9).
    ASSERT_TRUE (processor.setOwnTempo (169.9, false));
    EXPECT_DOUBLE_EQ (processor.getTempoBpm(), 169.9);

    // A host's tempo wins wherever there is one.
    head.hasPosition = true;
    head.bpm = 133.0;
    // A play head may only be asked for its position during processBlock, so a block has to run
    // before the host's tempo can be known.
    block (16);
    EXPECT_DOUBLE_EQ (processor.getTempoBpm(), 133.0);
    EXPECT_TRUE (processor.hostGivesTempo());
    ASSERT_TRUE (processor.setOwnTempo (100.0, false));
    EXPECT_DOUBLE_EQ (processor.getTempoBpm(), 133.0) << "the own tempo does not cover the host's";
}

TEST (OwnTempo, IsClampedAndRememberedForTheUserAndADamagedValueIsRefused)
{
    // A temporary processor is made just to learn the preset folder, beside which the user
    // settings are kept.
    const auto settingsFile = brelvanix::UserSettings::fileBeside (BrelvanixProcessor().presetManager.getPresetFolder());
    {
        BrelvanixProcessor p;
        EXPECT_DOUBLE_EQ (p.getOwnTempo(), OwnTempo::defaultBpm);
        ASSERT_TRUE (p.setOwnTempo (97.5, true));
        // Not remembered, so the stored value stays 97.5 while this processor runs at the maximum.
        // The check after the scope relies on that difference.
        EXPECT_TRUE (p.setOwnTempo (1000.0, false)) << "clamped, not refused";
        EXPECT_DOUBLE_EQ (p.getOwnTempo(), OwnTempo::maxBpm);
        // Refused even though remembering is asked for: neither the current tempo nor the stored
        // one may change.
        EXPECT_FALSE (p.setOwnTempo (std::numeric_limits<double>::quiet_NaN(), true));
        EXPECT_DOUBLE_EQ (p.getOwnTempo(), OwnTempo::maxBpm);
    }
    EXPECT_DOUBLE_EQ (BrelvanixProcessor().getOwnTempo(), 97.5) << "the last tempo remembered";

    const brelvanix::UserSettings settings (settingsFile);
    // Stored text is judged more strictly than a call to setOwnTempo: 301 falls back to the
    // default and is not clamped. Text that amounts to a usable number in another notation, such
    // as 1e2 for 100, is refused too.
    for (const char* damaged : { "fast", "20", "301", "120bpm", " 120", "nan", "inf", "1e2", "0x78", "-120", "" })
    {
        ASSERT_TRUE (settings.set (OwnTempo::settingsKey, damaged)) << damaged;
        // A new processor each time, because what matters is the tempo one starts with after
        // finding this text.
        EXPECT_DOUBLE_EQ (BrelvanixProcessor().getOwnTempo(), OwnTempo::defaultBpm) << damaged;
    }
    ASSERT_TRUE (settings.remove (OwnTempo::settingsKey));
    EXPECT_DOUBLE_EQ (BrelvanixProcessor().getOwnTempo(), OwnTempo::defaultBpm) << "nothing remembered";
    // The counterpart of the refused 301: 300 itself is still accepted.
    ASSERT_TRUE (settings.set (OwnTempo::settingsKey, "300"));
    EXPECT_DOUBLE_EQ (BrelvanixProcessor().getOwnTempo(), 300.0);
}
