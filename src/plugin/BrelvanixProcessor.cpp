#include "plugin/BrelvanixProcessor.h"
#include "plugin/HostTransport.h"

#include "plugin/Lv2ValueReport.h"
#include "plugin/QualityPreference.h"
#include "presets/ControllerState.h"
#include "presets/FactoryPresets.h"
#include "presets/PluginState.h"

#include <algorithm>
#include <cmath>

namespace
{
using P = ParamIndex;
constexpr double smootherSeconds = 0.02;

bool isOn (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed) >= 0.5f; }
float valueOf (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }

// Choice values are rounded to the nearest index (ties to even) and clamped to the legal indices.
int choiceOf (const std::atomic<float>* value, int lastIndex) noexcept
{
    return juce::jlimit (0, lastIndex, (int) std::nearbyint (valueOf (value)));
}
} // namespace

namespace
{
const juce::Identifier editorZoomId ("editorZoom");
const juce::Identifier qualityId ("quality");
} // namespace

BrelvanixProcessor::BrelvanixProcessor (EditorFactory makeEditor)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Brelvanix", createParameterLayout()),
      presetManager (*this, apvts, "Brelvanix", ".bxpreset"),
      controllerLink (apvts, ControllerState::readUserFile (ControllerState::userFileBeside (presetManager.getPresetFolder()))),
      editorFactory (makeEditor)
{
    // The sound's sequencer part as the link keeps it, so that the editor's edited mark never
    // needs the tree lock.
    presetManager.readSequencerFrom ([this] { return sequencerLink.get(); });
    startControllers();
    presetManager.installFactoryPresetsOnce (getFactoryPresets());
    setOscillatorQuality (brelvanix::QualityPreference (presetManager).load());
    if (wrapperType == wrapperType_LV2)
        lv2ValueReport = std::make_unique<Lv2ValueReport> (*this);
    tailReport = std::make_unique<TailReport> (*this, [this] { return getTailSettings(); });
    // Last, so that the random sequence starts the same in every instance.
    lfo.randomState = 335015;
}

BrelvanixProcessor::~BrelvanixProcessor() = default;

const juce::String BrelvanixProcessor::getName() const { return "Brelvanix"; }

void BrelvanixProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    controllerLink.beginBlock();
    sampleRate = newSampleRate;
    voiceManager.prepare (sampleRate);
    // The voices are silent now: the sequencer forgets its note without sending it anywhere.
    struct NoNotes
    {
        void noteOn (int, int) noexcept {}
        void noteOff (int) noexcept {}
    } nowhere;
    sequencerEngine.stop (nowhere);

    const auto rampSamples = (int) std::floor (smootherSeconds * sampleRate);
    cutoffSmoother.reset (rampSamples);
    resonanceSmoother.reset (rampSamples);
    cutoffSmoother.setCurrentAndTargetValue (std::log2 (valueOf (raw[P::cutoff])));
    resonanceSmoother.setCurrentAndTargetValue (valueOf (raw[P::resonance]));

    effects.prepare (sampleRate, maximumBlockSize, valueOf (raw[P::output]));
    if (effects.lookahead() != getLatencySamples())
        setLatencySamples (effects.lookahead());

    performance.reset();
    lfo.prepare (sampleRate, maximumBlockSize);
    // An LV2 host learns the values it starts with from the instrument.
    if (lv2ValueReport != nullptr)
        lv2ValueReport->reportAll();
}

void BrelvanixProcessor::releaseResources() {}

void BrelvanixProcessor::readBlockParameters()
{
    auto& p = voiceParams;
    p.squareWave = choiceOf (raw[P::wave], 1) == 1 ? 1 : 0;
    p.pitchOffset = (float) ((int) std::nearbyint (valueOf (raw[P::octave])) - 2) * 12.0f + valueOf (raw[P::tune])
                    + valueOf (raw[P::fine]) / 100.0f;
    p.envOctaves = valueOf (raw[P::envAmount]) * 6.0f;
    p.keyTrackAmount = valueOf (raw[P::keyTrack]);
    p.accentAmount = valueOf (raw[P::accent]);
    p.filterModeIndex = choiceOf (raw[P::filterMode], 4);
    p.filterAttack = valueOf (raw[P::fAttack]);
    p.filterDecay = valueOf (raw[P::fDecay]);
    p.filterSustain = valueOf (raw[P::fSustain]);
    p.filterRelease = valueOf (raw[P::fRelease]);
    p.ampAttack = valueOf (raw[P::aAttack]);
    p.ampDecay = valueOf (raw[P::aDecay]);
    p.ampSustain = valueOf (raw[P::aSustain]);
    p.ampRelease = valueOf (raw[P::aRelease]);
    p.velocityToLevel = valueOf (raw[P::ampVel]);
    p.glideSeconds = valueOf (raw[P::glideTime]) / 1000.0f;
    p.bendSemitones = valueOf (raw[P::bendRange]) * p.bendPosition;
    p.wheelOctaves = valueOf (raw[P::wheelCutoff]) * p.wheelPosition * 4.0f;
    p.subWaveIndex = choiceOf (raw[P::subWave], 4);
    p.subRatio = (int) std::nearbyint (valueOf (raw[P::subOctave])) == 1 ? 0.25f : 0.5f;
    p.subGain = valueOf (raw[P::subLevel]);
    p.subFmDepth = valueOf (raw[P::subFm]);
    p.subFmEnvAmount = valueOf (raw[P::subFmEnv]);
}

void BrelvanixProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();
    if (lv2ValueReport != nullptr)
        lv2ValueReport->blockRendered();

    // Transport, read once per block. The tempo is worked out in full before it is published: the
    // editor and Export MIDI read it on the message thread at any moment. A piece of a split block
    // starts later in the host's block.
    const auto transport = HostTransport::read (getPlayHead(), ownTempo.get(), pieceStart, sampleRate);
    tempoBpm = transport.tempoBpm;
    blockTempo.store (tempoBpm, std::memory_order_relaxed);
    hostTempoGiven.store (transport.hasTempo, std::memory_order_relaxed);

    readBlockParameters();
    cutoffSmoother.setTargetValue (std::log2 (valueOf (raw[P::cutoff])));
    resonanceSmoother.setTargetValue (valueOf (raw[P::resonance]));

    const auto quality = getOscillatorQuality();
    if (quality != voiceManager.getQuality())
        voiceManager.setQuality (quality);
    effects.setQuality (quality);

    const int mode = choiceOf (raw[P::voiceMode], 1);
    if (mode != voiceManager.voiceModeIndex)
    {
        voiceManager.reset();
        voiceManager.voiceModeIndex = mode;
    }
    voiceManager.glideModeIndex = choiceOf (raw[P::glideMode], 3);
    voiceManager.legatoSlide = isOn (raw[P::legato]);

    voiceManager.setEnvelopeParameters (voiceParams);

    LfoBlockSettings lfoSettings;
    lfoSettings.wave = (int) std::nearbyint (valueOf (raw[P::lfoWave]));
    lfoSettings.rateHz = (double) valueOf (raw[P::lfoRate]);
    lfoSettings.sync = isOn (raw[P::lfoSync]);
    lfoSettings.cycleBeats = LfoState::cycleBeatsFor (choiceOf (raw[P::lfoDivision], 11));
    lfoSettings.tempoBpm = tempoBpm;
    lfoSettings.hostPositionBeats = transport.positionBeats;
    lfoSettings.hostPlaying = transport.playing;
    lfo.beginBlock (lfoSettings);
    const auto routing = LfoRouting::fromControls (valueOf (raw[P::lfoDepth]), isOn (raw[P::lfoToCutoff]),
                                                   isOn (raw[P::lfoInvCutoff]), isOn (raw[P::lfoToReso]),
                                                   isOn (raw[P::lfoInvReso]), isOn (raw[P::lfoToDrive]),
                                                   isOn (raw[P::lfoInvDrive]));

    auto* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    auditionNotes.drain ([this] (const juce::uint8* data, int numBytes) { handleMidiMessage (data, numBytes); });

    auto event = midi.cbegin();
    const auto end = midi.cend();
    // The sequencer plays through the same note handling as MIDI, on its own exact samples.
    SequencerNotes sequencerNotes { *this };
    sequencerEngine.beginBlock (transport.hasPosition, transport.playing, transport.positionBeats,
                                tempoBpm / 60.0 / sampleRate, numSamples, sequencerNotes);

    const bool silentBlock = skipsSilence && midi.isEmpty() && sequencerEngine.nextEventSample() >= numSamples
                             && voiceManager.countSounding() == 0;
    if (silentBlock)
        advanceSilentSamples (numSamples, routing);
    for (int i = 0; ! silentBlock && i < numSamples;)
    {
        sequencerEngine.eventsAt (i);
        for (; event != end && (*event).samplePosition <= i; ++event)
            handleMidiMessage ((*event).data, (*event).numBytes);
        if (sequencerEngine.nextEventSample() <= i)
            sequencerEngine.advanceTo (i, sequencerNotes);

        // The voices render runs of samples up to the next note event, so that the engine can
        // work on a stretch of cutoff and resonance values at once.
        int runEnd = std::min ({ numSamples, i + VoiceLanes::chunk, sequencerEngine.nextEventSample() });
        if (event != end)
            runEnd = std::min (runEnd, (*event).samplePosition);
        const int run = runEnd - i;

        float cutoffLog2[VoiceLanes::chunk], resonance[VoiceLanes::chunk], voices[VoiceLanes::chunk];
        for (int j = 0; j < run; ++j)
        {
            const float lfoValue = lfo.step();
            cutoffLog2[j] = cutoffSmoother.getNextValue() + routing.cutoffDepth * lfoValue;
            resonance[j] = juce::jlimit (0.0f, 1.0f, resonanceSmoother.getNextValue() + routing.resoDepth * lfoValue);
        }

        // Voice 0 alone in Mono; in Poly the eight voices summed.
        voiceManager.renderBlock (voiceParams, cutoffLog2, resonance, voices, run);

        for (int j = 0; j < run; ++j)
        {
            if (left != nullptr)
                left[i + j] = voices[j] * 0.5f;
            if (right != nullptr)
                right[i + j] = voices[j] * 0.5f;
        }
        i = runEnd;
    }
    for (; event != end; ++event)
        handleMidiMessage ((*event).data, (*event).numBytes);

    activeVoiceCount.exchange (voiceManager.countSounding());
    lfoDisplayValue.exchange (lfo.lfoOut);

    if (left != nullptr && right != nullptr)
        runEffects (left, right, numSamples, routing.driveOffset (lfo.blockMean()));
}

void BrelvanixProcessor::runEffects (float* left, float* right, int numSamples, float lfoDriveOffset) noexcept
{
    EffectsSettings settings;
    auto& distortionSettings = settings.distortion;
    distortionSettings.mode = (int) std::nearbyint (valueOf (raw[P::distMode]));
    distortionSettings.drive = valueOf (raw[P::distDrive]);
    distortionSettings.driveOffset = lfoDriveOffset;
    distortionSettings.tone = valueOf (raw[P::distTone]);
    distortionSettings.mix = valueOf (raw[P::distMix]);

    settings.tilt = { valueOf (raw[P::tilt]), valueOf (raw[P::tiltFreq]) };

    auto& delaySettings = settings.delay;
    delaySettings.sync = isOn (raw[P::delaySync]);
    delaySettings.division = (int) std::nearbyint (valueOf (raw[P::delayDivision]));
    delaySettings.timeMs = valueOf (raw[P::delayTime]);
    delaySettings.feedback = valueOf (raw[P::delayFeedback]);
    delaySettings.toneHz = valueOf (raw[P::delayTone]);
    delaySettings.pingPong = isOn (raw[P::delayPingPong]);
    delaySettings.mix = valueOf (raw[P::delayMix]);
    delaySettings.tempoBpm = tempoBpm;

    settings.outputDb = valueOf (raw[P::output]);

    // A non-finite sample has been silenced at the limiter's input and the effects have started
    // again from rest; the voices that could keep producing it start again too.
    if (effects.process (left, right, numSamples, settings, meterPeak, scopeBuffer, scopeWritePos))
        voiceManager.reset();
}

// No voice sounds and no event can start one: every voice would return 0 at once, so the cleared
// buffer already holds the block. The LFO and the smoothers move on exactly as the sample loop
// moves them, and the parameters the voices read end as the loop leaves them.
void BrelvanixProcessor::advanceSilentSamples (int numSamples, const LfoRouting& routing) noexcept
{
    if (numSamples > 0 && ! cutoffSmoother.isSmoothing() && ! resonanceSmoother.isSmoothing())
    {
        // Resting smoothers give their targets and stay put.
        lfo.advance (numSamples);
        voiceParams.cutoffLog2 = cutoffSmoother.getNextValue() + routing.cutoffDepth * lfo.lfoOut;
        voiceParams.filterResonance =
            juce::jlimit (0.0f, 1.0f, resonanceSmoother.getNextValue() + routing.resoDepth * lfo.lfoOut);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float lfoValue = lfo.step();
        const float cutoffLog2 = cutoffSmoother.getNextValue();
        const float resonance = resonanceSmoother.getNextValue();
        if (i == numSamples - 1)
        {
            voiceParams.cutoffLog2 = cutoffLog2 + routing.cutoffDepth * lfoValue;
            voiceParams.filterResonance = juce::jlimit (0.0f, 1.0f, resonance + routing.resoDepth * lfoValue);
        }
    }
}

void BrelvanixProcessor::setUsePlainForms (bool plain) noexcept
{
    effects.setUsePlainForms (plain);
    voiceManager.setUsePlainForms (plain);
}

void BrelvanixProcessor::setSkipsSilence (bool skip) noexcept
{
    skipsSilence = skip;
    effects.setSkipsSilence (skip);
}

// Reads the event's own bytes: a juce::MidiMessage of more than a few bytes (a host's SysEx, say)
// would allocate on the audio thread. Only whole channel messages mean anything here; SysEx, meta
// events, system messages, running status and truncated messages are passed over.
void BrelvanixProcessor::handleMidiMessage (const juce::uint8* data, int numBytes)
{
    if (data == nullptr || numBytes < 3)
        return;

    const int kind = data[0] & 0xf0;
    const int first = data[1], second = data[2];
    const bool noteOn = kind == 0x90 && second != 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && second == 0);

    // A malformed event can carry a note number of 128 or more, which would index past the key
    // tables.
    if ((noteOn || noteOff) && first > 127)
        return;

    // While the sequencer plays, keys transpose its line instead of sounding.
    if (noteOn)
    {
        if (! sequencerEngine.takeNoteOn (first))
            playNoteOn (first, (float) second / 127.0f);
    }
    else if (noteOff)
    {
        if (! sequencerEngine.takeNoteOff (first))
            playNoteOff (first);
    }
    else if (kind == 0xb0)
    {
        // A controller bound to a parameter means that alone (the pedal and the wheel too, when
        // the user bound them); one with data bytes out of range means nothing at all.
        if (first > 127 || second > 127)
            return;
        if (const auto controller = ControllerMessage::read (data, 3); controller && controllerLink.moves (*controller))
            return;

        performance.controllerMoved (first, second, valueOf (raw[P::wheelCutoff]));
    }
    else if (kind == 0xe0)
    {
        performance.pitchBendMoved (first, second, valueOf (raw[P::bendRange]));
    }
}

void BrelvanixProcessor::playNoteOn (int note, float velocity) noexcept
{
    if (isOn (raw[P::lfoRetrig]))
        lfo.requestRetrigger();
    voiceManager.noteOn (note, velocity);
}

void BrelvanixProcessor::playNoteOff (int note) noexcept { performance.noteOff (note); }

void BrelvanixProcessor::chokeNote (int note) noexcept
{
    if (note < 0 || note > 127 || sequencerEngine.takeNoteOff (note))
        return;
    voiceManager.chokeNote (note);
}

TailLength::Settings BrelvanixProcessor::getTailSettings() const noexcept
{
    const auto& t = tailSources;
    TailLength::Settings s;
    s.ampReleaseSeconds = valueOf (t[P::aRelease]);
    s.delay.sync = isOn (t[P::delaySync]);
    s.delay.division = (int) std::nearbyint (valueOf (t[P::delayDivision]));
    s.delay.timeMs = valueOf (t[P::delayTime]);
    s.delay.feedback = valueOf (t[P::delayFeedback]);
    s.delay.mix = valueOf (t[P::delayMix]);
    s.delay.tempoBpm = getTempoBpm();
    s.outputDb = valueOf (t[P::output]);
    return s;
}

double BrelvanixProcessor::getTailLengthSeconds() const { return TailLength::secondsAfterLastNote (getTailSettings()); }
bool BrelvanixProcessor::acceptsMidi() const { return true; }
bool BrelvanixProcessor::producesMidi() const { return false; }
bool BrelvanixProcessor::isMidiEffect() const { return false; }
bool BrelvanixProcessor::supportsMPE() const { return false; }

juce::AudioProcessorEditor* BrelvanixProcessor::createEditor() { return editorFactory != nullptr ? editorFactory (*this) : nullptr; }
bool BrelvanixProcessor::hasEditor() const { return editorFactory != nullptr; }

// Presets live in the instrument's own library, so the host sees a single, nameless program.
int BrelvanixProcessor::getNumPrograms() { return 1; }
int BrelvanixProcessor::getCurrentProgram() { return 0; }
void BrelvanixProcessor::setCurrentProgram (int) {}
const juce::String BrelvanixProcessor::getProgramName (int) { return {}; }
void BrelvanixProcessor::changeProgramName (int, const juce::String&) {}

void BrelvanixProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A zoom or a quality the project had that this build did not take goes back as it came while
    // the instance still has what it made of it (no zoom, Standard).
    const auto zoom = editorZoomPercent.load();
    const bool high = getOscillatorQuality() == OscillatorQuality::high;
    juce::NamedValueSet kept;
    {
        const juce::ScopedLock hold (projectRootLock);
        kept = projectRootTexts;
    }
    if (zoom > 0)
        kept.remove (editorZoomId);
    if (high)
        kept.remove (qualityId);

    writePluginState (apvts, presetManager, destData, zoom, high, controllersForState(), kept,
                      patternBankLink.elementForState());
}

void BrelvanixProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    int zoom = EditorZoom::none;
    bool high = false;
    juce::ValueTree controllers;
    juce::NamedValueSet texts;
    juce::ValueTree bank;
    if (readPluginState (apvts, presetManager, data, sizeInBytes, &zoom, &high, &controllers, &texts, &bank))
    {
        patternBankLink.restore (bank);
        editorZoomPercent.store (EditorZoom::isStep (zoom) ? zoom : EditorZoom::none);
        setOscillatorQuality (high ? OscillatorQuality::high : OscillatorQuality::standard);
        restoreControllers (controllers);

        if (EditorZoom::isStep (zoom))
            texts.remove (editorZoomId);
        if (const auto quality = texts[qualityId].toString(); quality == "high" || quality == "standard")
            texts.remove (qualityId);
        const juce::ScopedLock hold (projectRootLock);
        projectRootTexts = texts;
    }

    // Refused or not, an LV2 host hears every value as it now stands.
    if (lv2ValueReport != nullptr)
        lv2ValueReport->reportAll();
}

bool BrelvanixProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}
