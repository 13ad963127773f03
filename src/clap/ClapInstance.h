#pragma once

#include "clap/ClapAbi.h"
#include "clap/ClapEditorWindow.h"
#include "clap/ClapHostValues.h"
#include "clap/ClapParameterEvents.h"
#include "clap/ClapPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// One instance of the instrument as a CLAP plug-in: the clap_plugin the host holds, around the
// same processor the other formats use. The parameters are whatever the processor lists, read
// through JUCE's parameter interface, so the CLAP list follows the processor by itself.
class BrelvanixProcessor;

class ClapInstance final : private juce::AudioProcessorListener
{
public:
    static const clap_plugin_descriptor_t descriptor;

    explicit ClapInstance (const clap_host_t* host);
    ~ClapInstance() override;

    const clap_plugin_t* plugin() const noexcept { return &clapPlugin; }
    // The processor behind the instance (after init), for a program built with the wrapper that
    // watches it from inside: its parameters' listeners, its editor.
    juce::AudioProcessor* audioProcessor() const noexcept { return processor.get(); }

private:
    struct Parameter
    {
        juce::RangedAudioParameter* parameter = nullptr;
        // The plain value the processor's render reads (the value-tree state's raw value).
        std::atomic<float>* heard = nullptr;
        clap_id id = CLAP_INVALID_ID;
        bool isChoice = false;

        double toPlain (float normalised) const { return (double) parameter->convertFrom0to1 (normalised); }
        float toNormalised (double plain) const
        {
            const auto& range = parameter->getNormalisableRange();
            return parameter->convertTo0to1 (juce::jlimit (range.start, range.end, (float) plain));
        }
    };

    static ClapInstance& of (const clap_plugin_t* plugin) { return *static_cast<ClapInstance*> (plugin->plugin_data); }

    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t* process);
    const void* getExtension (const char* id) const;

    // params
    bool parameterInfo (uint32_t index, clap_param_info_t* info) const;
    const Parameter* parameterById (clap_id id) const noexcept;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double* value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    // state
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    // Sets a host's value where the render reads it, lock-free, and posts it for the listeners.
    bool applyParameterEvent (const clap_event_header_t* header) noexcept;
    // Tells the parameters' listeners (main thread) of the values the host set since.
    void tellListenersOfHostValues();
    // Asks the host for a main-thread callback when nothing else will carry the news there.
    void askForListenerTurn() const noexcept;
    void addNoteEvent (const clap_event_header_t* header, int frame) noexcept;
    void sendNews (const ClapParameterNews& news, uint32_t time, const clap_output_events_t* out) noexcept;
    void sendQueuedNews (const clap_output_events_t* out) noexcept;
    void renderPiece (float* const* channels, uint32_t start, uint32_t end, const clap_output_events_t* out) noexcept;
    void sendNoteEnds (uint32_t time, const clap_output_events_t* out) noexcept;
    bool voiceInfo (clap_voice_info_t* info) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void queueFromMainThread (const ClapParameterNews& news);

    // Runs JUCE's message loop for a moment on the host's main thread: JUCE's timers (the
    // controllers' delivery, the editor), its posted messages and its window events.
    void runMessageLoop();

    void log (clap_log_severity severity, const char* message) const;
    bool onMainThread() const;

    const clap_host_t* host;
    const clap_host_log_t* hostLog = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_tail_t* hostTail = nullptr;
    // The tail in samples as the host last heard it (main thread).
    uint32_t toldTailSamples = 0;
    uint32_t tailSamples() const;
    clap_id messageTimer = CLAP_INVALID_ID;

    clap_plugin_t clapPlugin {};
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    BrelvanixProcessor* instrument = nullptr;
    // The voice mode, for voice-info: mono plays one voice, poly all of them.
    juce::RangedAudioParameter* voiceMode = nullptr;
    // The host's note-on a note came from, which its end names again. A note from the MIDI
    // dialect has no id.
    struct NoteOrigin
    {
        int32_t noteId = -1;
        int16_t port = 0;
        int16_t channel = -1;
    };
    // The latest note-on of each key (audio thread).
    std::array<NoteOrigin, 128> noteOrigins {};
    // What each voice played at the end of the last piece, so that the host hears when one ends.
    struct VoiceSeen
    {
        bool sounding = false;
        int key = -1;
        NoteOrigin origin;
    };
    std::array<VoiceSeen, 8> voicesSeen {};
    std::vector<Parameter> parameters; // in the processor's order

    // The editor while the host shows it (gui extension).
    std::unique_ptr<ClapEditorWindow> window;
    bool createWindow (const char* api, bool isFloating);

    ClapPlayHead playHead;
    juce::MidiBuffer pieceMidi;
    juce::AudioBuffer<float> pieceBuffer;
    double sampleRate = 48000.0;
    bool active = false;
    std::atomic<bool> processing { false };
    juce::Identifier stateType;

    // The host's values on their way to the parameters' listeners (made at init).
    std::unique_ptr<ClapHostValues> hostValues;
    // Changes made on the main thread (the editor, a preset), for the next process or flush.
    ClapParameterNewsQueue<2048> mainThreadNews;
    // Changes the processor makes while it renders (bound hardware controllers), sent after the
    // piece that made them. Written and read by the audio thread alone.
    std::array<ClapParameterNews, 512> pieceNews {};
    size_t pieceNewsCount = 0;
};
