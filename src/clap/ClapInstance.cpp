#include "clap/ClapInstance.h"

#include "clap/ClapParameterIds.h"
#include "clap/ClapStateStreams.h"
#include "editor/PluginEntry.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/EditHistory.h"
#include "io/SafeXml.h"

#include <cstring>

namespace juce
{
// JUCE's own plug-in clients drive its message loop from the host's with this (defined in
// juce_events for each platform).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// How often the host's timer runs JUCE's message loop, in milliseconds: often enough for the
// editor's animations and the controllers' delivery.
constexpr uint32_t messageLoopPeriodMs = 15;
// At most this many messages per turn, so that a flood never holds up the host's main thread.
constexpr int messagesPerTurn = 256;
// A parameter the host keeps moving while its listeners hear of it is told again at most this many
// times in one turn; the rest waits for the next turn.
constexpr int listenerRoundsPerTurn = 8;

// Set while the wrapper itself moves a parameter for the host (an event, a state), so that the
// change is not reported back to the host as the instrument's own.
thread_local bool applyingForHost = false;
// Set while the processor renders a piece: a parameter it moves then (a bound controller) is
// reported from the audio thread.
thread_local bool insideRender = false;

struct ScopedFlag
{
    explicit ScopedFlag (bool& f) : flag (f), before (f) { flag = true; }
    ~ScopedFlag() { flag = before; }
    bool& flag;
    bool before;
};

// Room for the MIDI of one piece of a block; events beyond it in one piece are dropped rather
// than letting the buffer grow on the audio thread.
constexpr int maxEventsPerPiece = 4096;
constexpr int midiBytesPerEvent = (int) (sizeof (int32_t) + sizeof (uint16_t) + 3);

// The 1.1 descriptor takes the list without the inner const.
const char* features[] = { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                 CLAP_PLUGIN_FEATURE_STEREO, nullptr };

void copyText (char* destination, size_t size, const juce::String& text)
{
    if (size == 0)
        return;
    text.copyToUTF8 (destination, size);
    destination[size - 1] = 0;
}
} // namespace

const clap_plugin_descriptor_t ClapInstance::descriptor = {
    CLAP_VERSION_INIT,
    "works.ostrevane.brelvanix",
    "Brelvanix",
    "Ostrevane Works",
    "https://ostrevane.works/plugins/brelvanix",
    "",
    "",
    BRELVANIX_CLAP_VERSION,
    "Acid bass and lead synthesizer",
    features,
};

ClapInstance::ClapInstance (const clap_host_t* h) : host (h)
{
    clapPlugin.desc = &descriptor;
    clapPlugin.plugin_data = this;
    clapPlugin.init = [] (const clap_plugin_t* p) { return of (p).init(); };
    clapPlugin.destroy = [] (const clap_plugin_t* p) { delete &of (p); };
    clapPlugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) {
        return of (p).activate (rate, minFrames, maxFrames);
    };
    clapPlugin.deactivate = [] (const clap_plugin_t* p) { of (p).deactivate(); };
    clapPlugin.start_processing = [] (const clap_plugin_t* p) {
        of (p).processing = true;
        return true;
    };
    clapPlugin.stop_processing = [] (const clap_plugin_t* p) { of (p).processing = false; };
    clapPlugin.reset = [] (const clap_plugin_t* p) {
        if (of (p).processor != nullptr)
            of (p).processor->reset();
    };
    clapPlugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return of (p).process (process); };
    clapPlugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return of (p).getExtension (id); };
    clapPlugin.on_main_thread = [] (const clap_plugin_t* p) { of (p).runMessageLoop(); };
}

ClapInstance::~ClapInstance()
{
    window.reset();
    if (hostTimers != nullptr && messageTimer != CLAP_INVALID_ID)
        hostTimers->unregister_timer (host, messageTimer);
    if (processor != nullptr)
    {
        if (active)
            processor->releaseResources();
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
    }
    processor.reset();
}

bool ClapInstance::init()
{
    auto extension = [this] (const char* id) { return host->get_extension != nullptr ? host->get_extension (host, id) : nullptr; };
    hostLog = static_cast<const clap_host_log_t*> (extension (CLAP_EXT_LOG));
    hostThreadCheck = static_cast<const clap_host_thread_check_t*> (extension (CLAP_EXT_THREAD_CHECK));
    hostParams = static_cast<const clap_host_params_t*> (extension (CLAP_EXT_PARAMS));
    hostLatency = static_cast<const clap_host_latency_t*> (extension (CLAP_EXT_LATENCY));
    hostState = static_cast<const clap_host_state_t*> (extension (CLAP_EXT_STATE));
    hostTimers = static_cast<const clap_host_timer_support_t*> (extension (CLAP_EXT_TIMER_SUPPORT));
    hostTail = static_cast<const clap_host_tail_t*> (extension (CLAP_EXT_TAIL));
    if (hostTail != nullptr && hostTail->changed == nullptr)
        hostTail = nullptr;
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;
    if (hostThreadCheck != nullptr && (hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_audio_thread == nullptr))
        hostThreadCheck = nullptr;
    if (! onMainThread())
        log (CLAP_LOG_HOST_MISBEHAVING, "init called outside the main thread");

    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    auto made = std::make_unique<BrelvanixProcessor> (PluginEntry::openEditor);
    stateType = made->apvts.state.getType();
    instrument = made.get();
    processor = std::move (made);
    static_assert (std::tuple_size<decltype (voicesSeen)>::value == VoiceManager::numVoices);
    processor->setPlayHead (&playHead);

    const auto& all = processor->getParameters();
    parameters.reserve ((size_t) all.size());
    for (auto* p : all)
    {
        Parameter entry;
        entry.parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (entry.parameter == nullptr)
        {
            log (CLAP_LOG_ERROR, "a parameter without a range is not offered to the host");
            continue;
        }
        entry.id = clap_ids::parameterId (entry.parameter->getParameterID().toStdString());
        entry.isChoice = dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        entry.heard = instrument->apvts.getRawParameterValue (entry.parameter->getParameterID());
        if (entry.parameter->getParameterID() == ParamIDs::voiceMode)
            voiceMode = entry.parameter;
        for (const auto& other : parameters)
            if (other.id == entry.id)
            {
                log (CLAP_LOG_ERROR, "two parameter identifiers give the same CLAP id");
                return false;
            }
        parameters.push_back (entry);
    }
    hostValues = std::make_unique<ClapHostValues> (parameters.size());
    processor->addListener (this);

    if (hostTimers == nullptr || ! hostTimers->register_timer (host, messageLoopPeriodMs, &messageTimer))
    {
        messageTimer = CLAP_INVALID_ID;
        log (CLAP_LOG_WARNING, "the host offers no timer: bound controllers reach the parameters only when the host calls back");
    }
    return true;
}

bool ClapInstance::createWindow (const char* api, bool isFloating)
{
    if (window != nullptr || ! ClapEditorWindow::isSupported (api, isFloating))
        return false;
    window = std::make_unique<ClapEditorWindow> (*processor, host);
    if (! window->isValid())
    {
        window.reset();
        return false;
    }
    return true;
}

void ClapInstance::runMessageLoop()
{
    if (! onMainThread())
    {
        log (CLAP_LOG_HOST_MISBEHAVING, "a main-thread callback came on another thread");
        return;
    }
    tellListenersOfHostValues();
#if JUCE_LINUX || JUCE_BSD
    for (int i = 0; i < messagesPerTurn; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
#endif
    // Elsewhere the host's own message loop is the system's, which carries JUCE's messages.
}

bool ClapInstance::activate (double rate, uint32_t, uint32_t maxFrames)
{
    voicesSeen = {};
    noteOrigins = {};
    if (processor == nullptr || active || rate <= 0.0 || maxFrames == 0 || maxFrames > (uint32_t) std::numeric_limits<int>::max())
        return false;
    sampleRate = rate;
    const int latencyBefore = processor->getLatencySamples();
    processor->setRateAndBufferSizeDetails (rate, (int) maxFrames);
    processor->prepareToPlay (rate, (int) maxFrames);
    pieceMidi.ensureSize ((size_t) (maxEventsPerPiece * midiBytesPerEvent));
    active = true;
    toldTailSamples = tailSamples();
    if (processor->getLatencySamples() != latencyBefore && hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (host);
    return true;
}

void ClapInstance::deactivate()
{
    if (! active)
        return;
    processor->releaseResources();
    active = false;
}

const void* ClapInstance::getExtension (const char* extensionId) const
{
    static const clap_plugin_params_t params = {
        [] (const clap_plugin_t* p) { return (uint32_t) of (p).parameters.size(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return of (p).parameterInfo (index, info); },
        [] (const clap_plugin_t* p, clap_id id, double* value) {
            const auto* entry = of (p).parameterById (id);
            if (entry == nullptr || value == nullptr)
                return false;
            *value = entry->toPlain (entry->parameter->getValue());
            return true;
        },
        [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) {
            return of (p).valueToText (id, value, display, size);
        },
        [] (const clap_plugin_t* p, clap_id id, const char* display, double* value) {
            return of (p).textToValue (id, display, value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { of (p).flush (in, out); },
    };
    static const clap_plugin_state_t state = {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return of (p).saveState (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return of (p).loadState (stream); },
    };
    static const clap_plugin_audio_ports_t audioPorts = {
        [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 0 : 1; },
        [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
            if (isInput || index != 0 || info == nullptr)
                return false;
            *info = {};
            info->id = 0;
            copyText (info->name, sizeof (info->name), "Output");
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = 2;
            info->port_type = CLAP_PORT_STEREO;
            info->in_place_pair = CLAP_INVALID_ID;
            return true;
        },
    };
    static const clap_plugin_note_ports_t notePorts = {
        [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
        [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
            if (! isInput || index != 0 || info == nullptr)
                return false;
            *info = {};
            info->id = 0;
            info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
            info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
            copyText (info->name, sizeof (info->name), "Notes");
            return true;
        },
    };
    static const clap_plugin_latency_t latency = {
        [] (const clap_plugin_t* p) { return (uint32_t) juce::jmax (0, of (p).processor->getLatencySamples()); },
    };
    static const clap_plugin_tail_t tail = {
        [] (const clap_plugin_t* p) { return of (p).tailSamples(); },
    };
    static const clap_plugin_timer_support_t timers = {
        [] (const clap_plugin_t* p, clap_id timer) {
            if (timer == of (p).messageTimer)
                of (p).runMessageLoop();
        },
    };
    static const clap_plugin_gui_t gui = {
        [] (const clap_plugin_t*, const char* api, bool isFloating) { return ClapEditorWindow::isSupported (api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating) {
            if (api == nullptr || isFloating == nullptr)
                return false;
#if JUCE_WINDOWS
            *api = CLAP_WINDOW_API_WIN32;
#else
            *api = CLAP_WINDOW_API_X11;
#endif
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return of (p).createWindow (api, isFloating); },
        [] (const clap_plugin_t* p) { of (p).window.reset(); },
        [] (const clap_plugin_t* p, double scale) { return of (p).window != nullptr && of (p).window->setScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
            return of (p).window != nullptr && of (p).window->getSize (width, height);
        },
        [] (const clap_plugin_t* p) { return of (p).window != nullptr; },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
            if (of (p).window == nullptr || hints == nullptr)
                return false;
            // The zoom steps keep the design's proportions.
            hints->can_resize_horizontally = true;
            hints->can_resize_vertically = true;
            hints->preserve_aspect_ratio = true;
            hints->aspect_ratio_width = 1180;
            hints->aspect_ratio_height = 742;
            return true;
        },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
            return of (p).window != nullptr && of (p).window->adjustSize (width, height);
        },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) {
            return of (p).window != nullptr && of (p).window->setSize (width, height);
        },
        [] (const clap_plugin_t* p, const clap_window_t* parent) { return of (p).window != nullptr && of (p).window->setParent (parent); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return of (p).window != nullptr && of (p).window->show(); },
        [] (const clap_plugin_t* p) { return of (p).window != nullptr && of (p).window->hide(); },
    };
    static const clap_plugin_posix_fd_support_t descriptors = {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
            if (of (p).window != nullptr)
                of (p).window->descriptorReady (fd);
        },
    };
    static const clap_plugin_voice_info_t voices = {
        [] (const clap_plugin_t* p, clap_voice_info_t* info) { return of (p).voiceInfo (info); },
    };
    static const clap_plugin_render_t render = {
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t* p, clap_plugin_render_mode mode) {
            if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
                return false;
            of (p).processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
            return true;
        },
    };

    if (extensionId == nullptr || processor == nullptr)
        return nullptr;
    const std::string_view name (extensionId);
    if (name == CLAP_EXT_PARAMS)
        return &params;
    if (name == CLAP_EXT_STATE)
        return &state;
    if (name == CLAP_EXT_AUDIO_PORTS)
        return &audioPorts;
    if (name == CLAP_EXT_NOTE_PORTS)
        return &notePorts;
    if (name == CLAP_EXT_LATENCY)
        return &latency;
    if (name == CLAP_EXT_TAIL)
        return &tail;
    if (name == CLAP_EXT_RENDER)
        return &render;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &timers;
    if (name == CLAP_EXT_GUI)
        return &gui;
    if (name == CLAP_EXT_VOICE_INFO)
        return &voices;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT)
        return &descriptors;
    return nullptr;
}

uint32_t ClapInstance::tailSamples() const
{
    const double seconds = processor->getTailLengthSeconds();
    if (! std::isfinite (seconds) || seconds * sampleRate >= (double) INT32_MAX)
        return (uint32_t) INT32_MAX;
    return (uint32_t) juce::jmax (0.0, std::ceil (seconds * sampleRate));
}

bool ClapInstance::parameterInfo (uint32_t index, clap_param_info_t* info) const
{
    if (index >= parameters.size() || info == nullptr)
        return false;
    const auto& entry = parameters[index];
    auto& p = *entry.parameter;
    *info = {};
    info->id = entry.id;
    info->flags = 0;
    if (p.isAutomatable())
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (p.isDiscrete() || p.isBoolean())
        info->flags |= CLAP_PARAM_IS_STEPPED;
    if (entry.isChoice)
        info->flags |= CLAP_PARAM_IS_ENUM;
    info->cookie = const_cast<Parameter*> (&entry);
    copyText (info->name, sizeof (info->name), p.getName (CLAP_NAME_SIZE - 1));
    copyText (info->module, sizeof (info->module), {});
    const auto& range = p.getNormalisableRange();
    info->min_value = (double) range.start;
    info->max_value = (double) range.end;
    info->default_value = entry.toPlain (p.getDefaultValue());
    return true;
}

const ClapInstance::Parameter* ClapInstance::parameterById (clap_id id) const noexcept
{
    for (const auto& entry : parameters)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool ClapInstance::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* entry = parameterById (id);
    if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;
    copyText (display, size, entry->parameter->getText (entry->toNormalised (value), (int) size - 1));
    return true;
}

bool ClapInstance::textToValue (clap_id id, const char* display, double* value) const
{
    const auto* entry = parameterById (id);
    if (entry == nullptr || display == nullptr || value == nullptr)
        return false;
    const auto text = juce::String::fromUTF8 (display).trim();
    if (text.isEmpty())
        return false;
    const float normalised = entry->parameter->getValueForText (text);
    if (! std::isfinite (normalised))
        return false;
    *value = entry->toPlain (juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

void ClapInstance::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    bool posted = false;
    if (in != nullptr)
    {
        const auto count = in->size (in);
        for (uint32_t i = 0; i < count; ++i)
            if (const auto* header = in->get (in, i); header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID
                                                        && header->type == CLAP_EVENT_PARAM_VALUE)
                posted = applyParameterEvent (header) || posted;
    }
    // An inactive instance flushes on the main thread, where the listeners hear at once; an active
    // one on the audio thread, which leaves them to the main thread's next turn.
    if (juce::MessageManager::existsAndIsCurrentThread())
        tellListenersOfHostValues();
    else if (posted)
        askForListenerTurn();
    if (out != nullptr)
        sendQueuedNews (out);
}

bool ClapInstance::applyParameterEvent (const clap_event_header_t* header) noexcept
{
    if (header->size < sizeof (clap_event_param_value_t))
        return false;
    const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
    const auto* entry = parameterById (event->param_id);
    if (entry == nullptr || hostValues == nullptr || ! std::isfinite (event->value))
        return false;
    const float normalised = entry->toNormalised (event->value);
    // The parameter's own value is an atomic its setValue stores and nothing more (the instrument's
    // parameters add nothing to it); the plain value is the one the value-tree state would store
    // on hearing of it, so the render takes it from its next piece exactly as before.
    auto& parameter = *entry->parameter;
    parameter.setValue (normalised);
    if (entry->heard != nullptr)
        entry->heard->store (parameter.convertFrom0to1 (parameter.getValue()), std::memory_order_relaxed);
    hostValues->post ((size_t) (entry - parameters.data()), normalised);
    return true;
}

void ClapInstance::askForListenerTurn() const noexcept
{
    // The host's timer comes round anyway; without one, the host is asked for a callback.
    if (messageTimer == CLAP_INVALID_ID && host->request_callback != nullptr)
        host->request_callback (host);
}

void ClapInstance::tellListenersOfHostValues()
{
    if (hostValues == nullptr || ! hostValues->hasNews())
        return;
    const ScopedFlag forHost (applyingForHost);
    hostValues->deliverChanged ([this] (size_t index) {
        const auto& entry = parameters[index];
        auto& parameter = *entry.parameter;
        float told = 0.0f;
        for (int round = 0; round < listenerRoundsPerTurn; ++round)
        {
            const auto count = hostValues->postedCount (index);
            if (round > 0)
            {
                // The host set a newer value while the listeners heard of the one before, and the
                // value-tree state may have stored that one again on hearing of it: the newest
                // is set again, and heard of in its turn unless it is the one they just heard.
                parameter.setValue (hostValues->newest (index));
                if (entry.heard != nullptr)
                    entry.heard->store (parameter.convertFrom0to1 (parameter.getValue()), std::memory_order_relaxed);
            }
            const float normalised = parameter.getValue();
            if (round == 0 || normalised != told)
            {
                parameter.sendValueChangedMessageToListeners (normalised);
                // The value-tree state stores a value it hears of only when its own copy differs,
                // and its copy (the render's) has it already: the tree, which a saved state and a
                // preset are made from, is given it here.
                const juce::ScopedLock hold (EditHistory::treeWriteLock());
                auto value = instrument->apvts.getParameterAsValue (parameter.getParameterID());
                const float plain = parameter.convertFrom0to1 (normalised);
                if ((float) value.getValue() != plain)
                    value.setValue (plain);
                told = normalised;
            }
            hostValues->delivered (index, count);
            if (hostValues->postedCount (index) == count)
                return;
        }
        hostValues->deliverLater();
    });
}

void ClapInstance::addNoteEvent (const clap_event_header_t* header, int frame) noexcept
{
    if (pieceMidi.getNumEvents() >= maxEventsPerPiece)
        return;
    auto channelOf = [] (int16_t channel) { return (uint8_t) juce::jlimit (0, 15, (int) channel); };
    auto controller = [this, frame] (int channel, uint8_t number) {
        const uint8_t bytes[3] = { (uint8_t) (0xb0 | channel), number, 0 };
        pieceMidi.addEvent (bytes, 3, frame);
    };

    switch (header->type)
    {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        {
            if (header->size < sizeof (clap_event_note_t))
                return;
            const auto* note = reinterpret_cast<const clap_event_note_t*> (header);
            const uint8_t channel = channelOf (note->channel);
            const bool choke = header->type == CLAP_EVENT_NOTE_CHOKE;
            if (note->key < 0 || note->key > 127)
            {
                // A wildcard key ends every note (of the channel, or of all of them); a choke
                // silences them at once (all sound off), a note off lets them ring out.
                if (header->type == CLAP_EVENT_NOTE_ON)
                    return;
                for (int c = 0; c < 16; ++c)
                    if (note->channel < 0 || c == channel)
                        controller (c, choke ? 120 : 123);
                return;
            }
            if (header->type == CLAP_EVENT_NOTE_ON)
            {
                const double velocity = std::isfinite (note->velocity) ? note->velocity : 1.0;
                const auto midiVelocity = (uint8_t) juce::jlimit (1, 127, (int) std::lround (velocity * 127.0));
                const uint8_t bytes[3] = { (uint8_t) (0x90 | channel), (uint8_t) note->key, midiVelocity };
                pieceMidi.addEvent (bytes, 3, frame);
                noteOrigins[(size_t) note->key] = { note->note_id, note->port_index, note->channel };
                return;
            }
            // A choke of a key is not MIDI: process() ends its note between two pieces.
            if (choke)
                return;
            const uint8_t bytes[3] = { (uint8_t) (0x80 | channel), (uint8_t) note->key, 0 };
            pieceMidi.addEvent (bytes, 3, frame);
            return;
        }
        case CLAP_EVENT_MIDI:
        {
            if (header->size < sizeof (clap_event_midi_t))
                return;
            const auto* midi = reinterpret_cast<const clap_event_midi_t*> (header);
            // Three bytes carry only channel messages; a status-less or system byte is not one.
            if (midi->data[0] < 0x80 || midi->data[0] >= 0xf0)
                return;
            const int length = juce::MidiMessage::getMessageLengthFromFirstByte (midi->data[0]);
            for (int i = 1; i < length; ++i)
                if (midi->data[i] >= 0x80)
                    return;
            pieceMidi.addEvent (midi->data, length, frame);
            if ((midi->data[0] & 0xf0) == 0x90 && midi->data[2] > 0)
                noteOrigins[midi->data[1]] = { -1, (int16_t) midi->port_index, (int16_t) (midi->data[0] & 0x0f) };
            return;
        }
        default:
            return;
    }
}

clap_process_status ClapInstance::process (const clap_process_t* p)
{
    if (p == nullptr || ! active || p->audio_outputs_count < 1 || p->audio_outputs == nullptr)
        return CLAP_PROCESS_ERROR;
    const auto& port = p->audio_outputs[0];
    if (port.channel_count < 2 || port.data32 == nullptr || port.data32[0] == nullptr || port.data32[1] == nullptr)
        return CLAP_PROCESS_ERROR;

    const uint32_t frames = p->frames_count;
    float* channels[2] = { port.data32[0], port.data32[1] };
    playHead.setBlock (p->transport, sampleRate);
    if (p->out_events != nullptr)
        sendQueuedNews (p->out_events);

    pieceMidi.clear();
    uint32_t start = 0;
    bool posted = false;
    const auto* in = p->in_events;
    const uint32_t count = in != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        // Events come in time order; one that claims a frame before the current piece takes the
        // piece's first frame. A note beyond the block has no frame to sound at and is dropped; a
        // value beyond it still takes effect, after the block's last frame.
        const uint32_t time = juce::jlimit (start, frames, header->time);
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            if (time > start)
            {
                renderPiece (channels, start, time, p->out_events);
                start = time;
            }
            posted = applyParameterEvent (header) || posted;
        }
        else if (time < frames)
        {
            // A choke of a key ends its note at its frame, with no release: the block is split
            // there, and the piece before it is rendered with everything that came before.
            if (header->type == CLAP_EVENT_NOTE_CHOKE && header->size >= sizeof (clap_event_note_t))
                if (const auto* note = reinterpret_cast<const clap_event_note_t*> (header); note->key >= 0 && note->key <= 127)
                {
                    if (time > start || pieceMidi.getNumEvents() > 0)
                    {
                        renderPiece (channels, start, juce::jmax (time, start + 1), p->out_events);
                        start = juce::jmax (time, start + 1);
                    }
                    instrument->chokeNote (note->key);
                    continue;
                }
            addNoteEvent (header, (int) (time - start));
        }
    }
    if (start < frames)
        renderPiece (channels, start, frames, p->out_events);
    if (posted)
        askForListenerTurn();

    for (uint32_t extra = 1; extra < port.channel_count; ++extra)
        if (extra >= 2 && port.data32[extra] != nullptr)
            std::memset (port.data32[extra], 0, sizeof (float) * frames);
    return CLAP_PROCESS_CONTINUE;
}

void ClapInstance::renderPiece (float* const* channels, uint32_t start, uint32_t end, const clap_output_events_t* out) noexcept
{
    pieceBuffer.setDataToReferTo (channels, 2, (int) start, (int) (end - start));
    playHead.setPieceStart (start);
    pieceNewsCount = 0;
    {
        ScopedFlag rendering (insideRender);
        processor->processBlock (pieceBuffer, pieceMidi);
    }
    pieceMidi.clear();
    if (out != nullptr)
        for (size_t i = 0; i < pieceNewsCount; ++i)
            sendNews (pieceNews[i], start, out);
    pieceNewsCount = 0;
    sendNoteEnds (end > start ? end - 1 : start, out);
}

void ClapInstance::sendNoteEnds (uint32_t time, const clap_output_events_t* out) noexcept
{
    const auto& voices = instrument->getVoiceManager().voices;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        auto& seen = voicesSeen[i];
        const bool sounding = ! voices[i].ampEnv.isIdle();
        const int key = voices[i].targetNote;
        // A voice that falls silent, or that a mono line takes on to another key, ends its note.
        // The end names the note as the host's note-on did: its id, port and channel.
        if (seen.sounding && (! sounding || key != seen.key) && seen.key >= 0 && seen.key < 128 && out != nullptr
            && out->try_push != nullptr)
        {
            clap_event_note_t event {};
            event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_END, 0 };
            event.note_id = seen.origin.noteId;
            event.port_index = seen.origin.port;
            event.channel = seen.origin.channel;
            event.key = (int16_t) seen.key;
            event.velocity = 0.0;
            out->try_push (out, &event.header);
        }
        if (sounding && (! seen.sounding || key != seen.key))
            seen.origin = key >= 0 && key < 128 ? noteOrigins[(size_t) key] : NoteOrigin {};
        seen.sounding = sounding;
        seen.key = key;
    }
}

bool ClapInstance::voiceInfo (clap_voice_info_t* info) const
{
    if (info == nullptr)
        return false;
    const bool poly = voiceMode != nullptr && voiceMode->convertFrom0to1 (voiceMode->getValue()) >= 0.5f;
    info->voice_capacity = (uint32_t) VoiceManager::numVoices;
    info->voice_count = poly ? (uint32_t) VoiceManager::numVoices : 1u;
    info->flags = poly ? (uint64_t) CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES : 0u;
    return true;
}

void ClapInstance::sendNews (const ClapParameterNews& news, uint32_t time, const clap_output_events_t* out) noexcept
{
    if (news.index >= parameters.size() || out == nullptr || out->try_push == nullptr)
        return;
    const auto& entry = parameters[news.index];
    if (news.kind == ClapParameterNews::value)
    {
        clap_event_param_value_t event {};
        event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = entry.id;
        event.cookie = const_cast<Parameter*> (&entry);
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = news.plainValue;
        out->try_push (out, &event.header);
    }
    else
    {
        clap_event_param_gesture_t event {};
        event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID,
                         (uint16_t) (news.kind == ClapParameterNews::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                                  : CLAP_EVENT_PARAM_GESTURE_END),
                         0 };
        event.param_id = entry.id;
        out->try_push (out, &event.header);
    }
}

void ClapInstance::sendQueuedNews (const clap_output_events_t* out) noexcept
{
    mainThreadNews.drain ([this, out] (const ClapParameterNews& news) { sendNews (news, 0, out); });
}

bool ClapInstance::saveState (const clap_ostream_t* stream)
{
    if (! onMainThread())
        log (CLAP_LOG_HOST_MISBEHAVING, "state save called outside the main thread");
    // The saved tree holds every value the host set, however recently.
    if (juce::MessageManager::existsAndIsCurrentThread())
        tellListenersOfHostValues();
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    if (block.getSize() == 0)
        return false;
    return clap_state::writeAll (stream, block);
}

bool ClapInstance::loadState (const clap_istream_t* stream)
{
    if (! onMainThread())
        log (CLAP_LOG_HOST_MISBEHAVING, "state load called outside the main thread");
    // The listeners hear of the host's last values before the state, never after it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        tellListenersOfHostValues();
    juce::MemoryBlock block;
    if (! clap_state::readAll (stream, block))
    {
        log (CLAP_LOG_WARNING, "the host's state stream failed or was too large; nothing was changed");
        return false;
    }
    // The same safe reader the processor uses tells whether the block is framed as the
    // instrument's at all, so that the host hears of a refusal; the processor then checks the rest
    // and takes nothing from a block it refuses.
    const auto xml = safe_xml::readStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
    {
        log (CLAP_LOG_WARNING, "the state is not one of this instrument's; nothing was changed");
        return false;
    }
    {
        ScopedFlag forHost (applyingForHost);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

void ClapInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (applyingForHost)
        return;
    const auto& all = processor->getParameters();
    if (! juce::isPositiveAndBelow (index, all.size()))
        return;
    for (uint32_t slot = 0; slot < parameters.size(); ++slot)
    {
        if (parameters[slot].parameter != all[index])
            continue;
        const ClapParameterNews news { ClapParameterNews::value, slot, parameters[slot].toPlain (newValue) };
        if (insideRender)
        {
            if (pieceNewsCount < pieceNews.size())
                pieceNews[pieceNewsCount++] = news;
        }
        else
        {
            queueFromMainThread (news);
        }
        return;
    }
}

void ClapInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    const auto& all = processor->getParameters();
    for (uint32_t slot = 0; slot < parameters.size(); ++slot)
        if (juce::isPositiveAndBelow (index, all.size()) && parameters[slot].parameter == all[index])
            queueFromMainThread ({ ClapParameterNews::gestureBegin, slot, 0.0 });
}

void ClapInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    const auto& all = processor->getParameters();
    for (uint32_t slot = 0; slot < parameters.size(); ++slot)
        if (juce::isPositiveAndBelow (index, all.size()) && parameters[slot].parameter == all[index])
            queueFromMainThread ({ ClapParameterNews::gestureEnd, slot, 0.0 });
}

void ClapInstance::queueFromMainThread (const ClapParameterNews& news)
{
    mainThreadNews.push (news);
    // While the host processes, the next block carries the news; otherwise it asks for a flush.
    if (! processing && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The latency the host compensates is learnt at activation; a change after it needs a restart.
    if (details.latencyChanged && active && host->request_restart != nullptr)
        host->request_restart (host);
    // The processor tells of a new tail length from the main thread, among its other changes.
    if (hostTail != nullptr && onMainThread())
        if (const auto now = tailSamples(); now != toldTailSamples)
        {
            toldTailSamples = now;
            hostTail->changed (host);
        }
    // Something the project keeps that is no parameter (the editor's zoom, the quality, a pattern).
    if (details.nonParameterStateChanged && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

void ClapInstance::log (clap_log_severity severity, const char* message) const
{
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (host, severity, message);
}

bool ClapInstance::onMainThread() const
{
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread (host);
}
