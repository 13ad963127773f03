/*
 * Plays the host's side of CLAP for tests: it loads a plug-in library, answers the plug-in's calls
 * through C tables of callbacks, and drives an instance from init to destroy. Callbacks find their
 * C++ object through a pointer kept in the C struct, so a Host or an EventList must stay at its
 * address while a plug-in can reach it. Requests such as a restart or a resize are only counted or
 * recorded. Timers and descriptors wait in the Host's lists until a test calls runTimers or
 * runDescriptors. An Instance has to go before its Host and its Module.
 */
#include "clap/ClapTestHost.h"

#include <algorithm>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <poll.h>
#endif

namespace clap_test
{
// Goes through the steps in the order CLAP needs: load, find the entry, check its version, init,
// then ask for the factory. The first step that fails leaves its reason in problem and ends the
// attempt; a library already loaded stays so until the destructor.
Module::Module (const std::string& path)
{
#ifdef _WIN32
    handle = (void*) LoadLibraryA (path.c_str());
    if (handle == nullptr)
    {
        problem = "LoadLibrary failed with error " + std::to_string (GetLastError());
        return;
    }
    entry = reinterpret_cast<const clap_plugin_entry_t*> (GetProcAddress ((HMODULE) handle, "clap_entry"));
#else
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror may give null, which a std::string must not be assigned from.
        const char* message = dlerror();
        problem = message != nullptr ? message : "dlopen failed";
        return;
    }
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
#endif
    if (entry == nullptr)
    {
        problem = "no clap_entry";
        return;
    }
    // Checked before any function of the entry is called, since the layout behind the pointer is
    // only known for a compatible version.
    if (! clap_version_is_compatible (entry->clap_version))
    {
        problem = "incompatible CLAP version";
        return;
    }
    if (entry->init == nullptr || ! entry->init (path.c_str()))
    {
        problem = "clap_entry.init failed";
        return;
    }
    // Set before the factory is asked for, so that a library without a factory still gets the
    // deinit that matches its init.
    initialised = true;
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        problem = "no plug-in factory";
}

// deinit runs only after an init that succeeded, and before the library is unloaded, because its
// code lives in that library.
Module::~Module()
{
    if (initialised && entry->deinit != nullptr)
        entry->deinit();
#ifdef _WIN32
    if (handle != nullptr)
        FreeLibrary ((HMODULE) handle);
#else
    if (handle != nullptr)
        dlclose (handle);
#endif
}

// The C list reads straight from the events vector of this object. A copied or moved list would
// still have ctx pointing at the old one, and an event pointer handed out by get is good only
// until the next event is added or the list is cleared.
EventList::EventList()
{
    in.ctx = this;
    in.size = [] (const clap_input_events_t* list) {
        return (uint32_t) static_cast<const EventList*> (list->ctx)->events.size();
    };
    in.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
        const auto& all = static_cast<const EventList*> (list->ctx)->events;
        // An index past the end gives null rather than reading outside the vector.
        return index < all.size() ? reinterpret_cast<const clap_event_header_t*> (all[index].bytes) : nullptr;
    };
}

// Stores each event as raw bytes in a blob of one fixed size, so that events of different types
// share one vector. The header keeps the event's real size, not the blob's. Events reach the
// plug-in in the order they were added, without sorting, so a caller adds them by rising time, as
// CLAP expects.
template <typename Event>
void EventList::add (const Event& event)
{
    // An event type larger than a blob stops the build here instead of overrunning the bytes in
    // the copy below.
    static_assert (sizeof (Event) <= sizeof (Blob::bytes));
    Blob blob {};
    std::memcpy (blob.bytes, &event, sizeof (Event));
    events.push_back (blob);
}

static clap_event_header_t headerOf (uint32_t size, uint32_t time, uint16_t type)
{
    return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}

// A note id of -1 is CLAP's wildcard: a note-off or choke built without an id is matched by port,
// channel and key alone.
static clap_event_note_t noteEvent (uint16_t type, uint32_t time, int16_t key, double velocity, int16_t channel,
                                     int32_t noteId = -1)
{
    clap_event_note_t e {};
    e.header = headerOf (sizeof (e), time, type);
    e.note_id = noteId;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return e;
}

void EventList::noteOn (uint32_t time, int16_t key, double velocity, int16_t channel, int32_t noteId)
{
    add (noteEvent (CLAP_EVENT_NOTE_ON, time, key, velocity, channel, noteId));
}

void EventList::noteOff (uint32_t time, int16_t key, int16_t channel)
{
    add (noteEvent (CLAP_EVENT_NOTE_OFF, time, key, 0.0, channel));
}

void EventList::choke (uint32_t time, int16_t key, int16_t channel)
{
    add (noteEvent (CLAP_EVENT_NOTE_CHOKE, time, key, 0.0, channel));
}

void EventList::midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi_t e {};
    e.header = headerOf (sizeof (e), time, CLAP_EVENT_MIDI);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add (e);
}

// With note id, port, channel and key all at -1 the value is meant for the parameter as a whole,
// not for a single note. The null cookie makes the plug-in find the parameter by its id.
void EventList::parameter (uint32_t time, clap_id id, double value)
{
    clap_event_param_value_t e {};
    e.header = headerOf (sizeof (e), time, CLAP_EVENT_PARAM_VALUE);
    e.param_id = id;
    e.cookie = nullptr;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add (e);
}

namespace
{
// Relies on the Host constructor having put its own address into host_data.
Host& hostOf (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

// Set on the thread that is inside a plug-in's process (or start or stop processing) call.
thread_local bool processingHere = false;

// Marks the current thread as the audio thread for the length of a scope. Scopes must not be
// nested on one thread: the end of the inner one clears the mark for the outer one too.
struct AudioThreadCall
{
    AudioThreadCall() { processingHere = true; }
    ~AudioThreadCall() { processingHere = false; }
};

// The thread-local mark answers for the calling thread only, while the Host's insideAudioThread
// answers yes to whichever thread asks.
bool onAudioThread (const clap_host_t* h) { return processingHere || hostOf (h).insideAudioThread; }

const clap_host_log_t hostLog = { [] (const clap_host_t* h, clap_log_severity severity, const char* message) {
    hostOf (h).logMessages.push_back (std::to_string (severity) + ": " + (message != nullptr ? message : "(null)"));
} };
// The order follows the C struct: main thread first, then audio thread. Both have the same
// signature, so swapping them would still compile. One answer is the negation of the other, so a
// thread outside an audio call counts as the main thread, whichever it is.
const clap_host_thread_check_t hostThreadCheck = {
    [] (const clap_host_t* h) { return ! onAudioThread (h); },
    [] (const clap_host_t* h) { return onAudioThread (h); },
};
const clap_host_params_t hostParams = {
    [] (const clap_host_t* h, clap_param_rescan_flags) { ++hostOf (h).rescans; },
    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [] (const clap_host_t* h) { ++hostOf (h).flushRequests; },
};
const clap_host_latency_t hostLatency = { [] (const clap_host_t* h) { ++hostOf (h).latencyChanges; } };
const clap_host_state_t hostState = { [] (const clap_host_t*) {} };
const clap_host_audio_ports_t hostAudioPorts = {
    [] (const clap_host_t*, uint32_t) { return false; },
    [] (const clap_host_t*, uint32_t) {},
};
// Offers both CLAP notes and MIDI, so a plug-in may choose either dialect for its note ports.
const clap_host_note_ports_t hostNotePorts = {
    [] (const clap_host_t*) -> uint32_t { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; },
    [] (const clap_host_t*, uint32_t) {},
};
// The period asked for is ignored: a registered timer is due on each turn of runTimers. Ids come
// from a counter that only goes up, so the id of a removed timer is not given out again; removing
// an unknown id returns false.
const clap_host_timer_support_t hostTimers = {
    [] (const clap_host_t* h, uint32_t, clap_id* id) {
        auto& self = hostOf (h);
        *id = self.nextTimer++;
        self.timers.push_back (*id);
        return true;
    },
    [] (const clap_host_t* h, clap_id id) {
        auto& timers = hostOf (h).timers;
        const auto found = std::find (timers.begin(), timers.end(), id);
        if (found == timers.end())
            return false;
        timers.erase (found);
        return true;
    },
};
// A descriptor can be in the list once. Registering it again is refused, and modifying or removing
// one that is not there returns false.
const clap_host_posix_fd_support_t hostDescriptors = {
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        auto& all = hostOf (h).descriptors;
        for (const auto& d : all)
            if (d.first == fd)
                return false;
        all.emplace_back (fd, flags);
        return true;
    },
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        for (auto& d : hostOf (h).descriptors)
            if (d.first == fd)
            {
                d.second = flags;
                return true;
            }
        return false;
    },
    [] (const clap_host_t* h, int fd) {
        auto& all = hostOf (h).descriptors;
        const auto found = std::find_if (all.begin(), all.end(), [fd] (const auto& d) { return d.first == fd; });
        if (found == all.end())
            return false;
        all.erase (found);
        return true;
    },
};
// A resize request is accepted and noted, but no window changes here; a test reads resizeRequests
// to see whether the plug-in asked. Requests to show or hide the editor are refused.
const clap_host_gui_t hostGui = {
    [] (const clap_host_t*) {},
    [] (const clap_host_t* h, uint32_t width, uint32_t height) {
        hostOf (h).resizeRequests.emplace_back (width, height);
        return true;
    },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*, bool) {},
};
const clap_host_tail_t hostTail = { [] (const clap_host_t* h) { ++hostOf (h).tailChanges; } };
} // namespace

Host::Host()
{
    host.clap_version = CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = "Brelvanix test host";
    host.vendor = "Ostrevane Works";
    host.url = "";
    host.version = "1.0";
    // Compares the id by its text, since the plug-in passes a pointer of its own. A null id
    // becomes an empty name, which matches no extension. The offers flags are read at the time of
    // the question, so a test has to set them before the plug-in asks.
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
        const std::string name (id != nullptr ? id : "");
        if (name == CLAP_EXT_LOG)
            return &hostLog;
        if (name == CLAP_EXT_THREAD_CHECK)
            return hostOf (h).offersThreadCheck ? &hostThreadCheck : nullptr;
        if (name == CLAP_EXT_PARAMS)
            return &hostParams;
        if (name == CLAP_EXT_LATENCY)
            return &hostLatency;
        if (name == CLAP_EXT_STATE)
            return &hostState;
        if (name == CLAP_EXT_AUDIO_PORTS)
            return &hostAudioPorts;
        if (name == CLAP_EXT_NOTE_PORTS)
            return &hostNotePorts;
        if (name == CLAP_EXT_TAIL)
            return &hostTail;
        if (name == CLAP_EXT_TIMER_SUPPORT)
            return hostOf (h).offersTimers ? &hostTimers : nullptr;
        if (name == CLAP_EXT_POSIX_FD_SUPPORT)
            return &hostDescriptors;
        if (name == CLAP_EXT_GUI)
            return &hostGui;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t* h) { ++hostOf (h).restartRequests; };
    host.request_process = [] (const clap_host_t* h) { ++hostOf (h).processRequests; };
    // Only counts the request. A test that wants the callback carried out calls the plug-in's
    // on_main_thread itself.
    host.request_callback = [] (const clap_host_t* h) { ++hostOf (h).callbackRequests; };
}

// The plugin member is set only once init has succeeded. A plug-in whose init fails is destroyed
// at once and never becomes visible to the other methods.
Instance::Instance (const Module& module, const char* pluginId, Host& h) : host (h)
{
    if (! module.isLoaded())
        return;
    const auto* created = module.factory->create_plugin (module.factory, host.clapHost(), pluginId);
    if (created == nullptr)
        return;
    if (! created->init (created))
    {
        created->destroy (created);
        return;
    }
    plugin = created;
}

// Takes over a plug-in that was made without a Module: it is destroyed here if init fails, and
// otherwise by the destructor.
Instance::Instance (const clap_plugin_t* created, Host& h) : host (h)
{
    if (created == nullptr)
        return;
    if (! created->init (created))
    {
        created->destroy (created);
        return;
    }
    plugin = created;
}

// A plug-in must be inactive when it is destroyed, so processing is stopped and the plug-in
// deactivated first.
Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

// Each number in inputs and outputs is the channel count of one port. Outputs of { 2, 1 } with 512
// frames give three channel buffers of 512 samples. The buffers are made here once, at the largest
// block size, and process reuses them. Returns false without touching anything if already active.
bool Instance::activate (double sampleRate, uint32_t frames, std::vector<uint32_t> inputs, std::vector<uint32_t> outputs)
{
    if (plugin == nullptr || active)
        return false;
    maxFrames = frames;
    inputPorts = std::move (inputs);
    outputPorts = std::move (outputs);
    uint32_t inputChannels = 0, outputChannels = 0;
    for (auto n : inputPorts)
        inputChannels += n;
    for (auto n : outputPorts)
        outputChannels += n;
    output.assign (outputChannels, std::vector<float> (frames, 0.0f));
    input.assign (inputChannels, std::vector<float> (frames, 0.0f));
    if (! plugin->activate (plugin, sampleRate, 1, frames))
        return false;
    // Set before processing starts, so that if start_processing fails, deactivate still undoes the
    // activation but skips stop_processing.
    active = true;
    const AudioThreadCall audioThread;
    processing = plugin->start_processing (plugin);
    return processing;
}

void Instance::deactivate()
{
    if (! active)
        return;
    if (processing)
    {
        const AudioThreadCall audioThread;
        plugin->stop_processing (plugin);
        processing = false;
    }
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status Instance::process (uint32_t frames, const EventList& events, const clap_event_transport_t* transport)
{
    // The channel buffers hold maxFrames samples. After an activation with 512, a call for 600
    // frames processes 512.
    frames = std::min (frames, maxFrames);
    outputPointers.clear();
    for (auto& channel : output)
    {
        // Clears the whole channel, not just the frames of this block, so that samples of an
        // earlier block can't pass for new output. The input channels are left as they were
        // filled.
        std::fill (channel.begin(), channel.end(), 0.0f);
        outputPointers.push_back (channel.data());
    }
    inputPointers.clear();
    for (auto& channel : input)
        inputPointers.push_back (channel.data());

    // Cuts the flat list of channel pointers into ports. With ports { 2, 1 } the first buffer
    // starts at pointer 0 and the second at pointer 2. The buffers point into that list, so it has
    // to be complete before this runs and unchanged until the plug-in returns.
    auto makePorts = [] (const std::vector<uint32_t>& ports, std::vector<float*>& pointers, std::vector<clap_audio_buffer_t>& buffers) {
        buffers.clear();
        size_t first = 0;
        for (auto channels : ports)
        {
            clap_audio_buffer_t buffer {};
            buffer.data32 = pointers.data() + first;
            buffer.channel_count = channels;
            buffers.push_back (buffer);
            first += channels;
        }
    };
    makePorts (inputPorts, inputPointers, inputBuffers);
    makePorts (outputPorts, outputPointers, outputBuffers);

    // Holds the events of the latest process or flush call only; a test that needs them reads them
    // before the next call.
    outputEvents.clear();
    clap_output_events_t outEvents {};
    outEvents.ctx = this;
    outEvents.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) {
        auto& self = *static_cast<Instance*> (list->ctx);
        // The event belongs to the plug-in and need not outlive this call, so the fields wanted
        // are copied out of it.
        OutputEvent copy;
        copy.type = event->type;
        copy.time = event->time;
        // A type number has a meaning only within its event space, so the space is checked before
        // the header is cast to a fuller event.
        if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* value = reinterpret_cast<const clap_event_param_value_t*> (event);
            copy.paramId = value->param_id;
            copy.value = value->value;
        }
        else if (event->space_id == CLAP_CORE_EVENT_SPACE_ID
                 && (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END))
        {
            copy.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id;
        }
        else if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_NOTE_END)
        {
            const auto* note = reinterpret_cast<const clap_event_note_t*> (event);
            copy.key = note->key;
            copy.noteId = note->note_id;
            copy.port = note->port_index;
            copy.channel = note->channel;
        }
        self.outputEvents.push_back (copy);
        return true;
    };

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_inputs = inputBuffers.empty() ? nullptr : inputBuffers.data();
    process.audio_inputs_count = (uint32_t) inputBuffers.size();
    process.audio_outputs = outputBuffers.empty() ? nullptr : outputBuffers.data();
    process.audio_outputs_count = (uint32_t) outputBuffers.size();
    process.in_events = events.input();
    process.out_events = &outEvents;

    clap_process_status status;
    {
        // Ends as soon as the plug-in returns, so the thread counts as the main thread again
        // afterwards.
        const AudioThreadCall audioThread;
        status = plugin->process (plugin, &process);
    }
    // Advances by the frames really processed, after the cap above, so the next block's steady
    // time follows on without a gap.
    steadyTime += frames;
    return status;
}

// Hands over parameter events without audio. The thread is not marked as the audio thread here, so
// thread checks during the call answer main thread unless insideAudioThread is set.
void Instance::flush (const EventList& events)
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    outputEvents.clear();
    clap_output_events_t outEvents {};
    outEvents.ctx = this;
    outEvents.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) {
        auto& self = *static_cast<Instance*> (list->ctx);
        OutputEvent copy;
        copy.type = event->type;
        copy.time = event->time;
        if (event->type == CLAP_EVENT_PARAM_VALUE)
        {
            copy.paramId = reinterpret_cast<const clap_event_param_value_t*> (event)->param_id;
            copy.value = reinterpret_cast<const clap_event_param_value_t*> (event)->value;
        }
        else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            copy.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (event)->param_id;
        }
        self.outputEvents.push_back (copy);
        return true;
    };
    params->flush (plugin, events.input(), &outEvents);
}

namespace
{
// Joins the C stream to the bytes it fills. The stream's ctx points back at this struct, which
// therefore lives on the stack of save for as long as the plug-in writes.
struct WriteStream
{
    std::vector<uint8_t>* bytes;
    clap_ostream_t stream;
};
struct ReadStream
{
    const std::vector<uint8_t>* bytes;
    // The position is where the next read starts; the chunk is the most that one read gives.
    size_t position, chunk;
    bool failAfterFirst;
    int reads;
    clap_istream_t stream;
};
} // namespace

// Replaces what bytes held before, unless the plug-in has no state extension: then it returns
// false and leaves them alone. A plug-in has to go on writing until all is taken: a state of 2500
// bytes offered whole each time goes out as 1000, 1000 and 500.
bool Instance::save (std::vector<uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    bytes.clear();
    WriteStream writer { &bytes, {} };
    writer.stream.ctx = &writer;
    // A host stream that takes at most 1000 bytes per call, as a file or socket may.
    writer.stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
        auto& w = *static_cast<WriteStream*> (s->ctx);
        const auto n = std::min<uint64_t> (size, 1000);
        const auto* from = static_cast<const uint8_t*> (buffer);
        w.bytes->insert (w.bytes->end(), from, from + n);
        return (int64_t) n;
    };
    return state->save (plugin, &writer.stream);
}

// Gives the state back in pieces of at most readChunk bytes, so the plug-in has to keep reading
// until a read returns 0, the end of the stream. With 2500 bytes and a chunk of 1000 the reads
// give 1000, 1000, 500 and then 0.
bool Instance::load (const std::vector<uint8_t>& bytes, size_t readChunk, bool failAfterFirstRead) const
{
    const auto* state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    ReadStream reader { &bytes, 0, readChunk, failAfterFirstRead, 0, {} };
    reader.stream.ctx = &reader;
    reader.stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto& r = *static_cast<ReadStream*> (s->ctx);
        // The first read goes through and each later one reports an error, which shows how the
        // plug-in takes a stream that breaks midway.
        if (r.failAfterFirst && r.reads++ > 0)
            return -1;
        const auto n = std::min<uint64_t> ({ size, (uint64_t) r.chunk, (uint64_t) (r.bytes->size() - r.position) });
        if (n > 0)
            std::memcpy (buffer, r.bytes->data() + r.position, n);
        r.position += n;
        return (int64_t) n;
    };
    return state->load (plugin, &reader.stream);
}

void Instance::runTimers() const
{
#ifdef _WIN32
    // A Windows host's main loop is the system's message loop, which carries a plug-in's own
    // timers and window messages.
    MSG message;
    while (PeekMessageA (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageA (&message);
    }
#endif
    const auto* timers = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    if (timers == nullptr)
        return;
    // Goes through a copy, because on_timer may register or remove timers and so change the Host's
    // list during the loop. That list belongs to the Host: instances sharing one would be called
    // for each other's timers.
    for (const auto id : std::vector<clap_id> (host.timers))
        timers->on_timer (plugin, id);
}

void Instance::runDescriptors() const
{
#ifdef _WIN32
    // Windows has no posix-fd-support: its own message loop carries a plug-in's window events.
#else
    const auto* descriptors = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    if (descriptors == nullptr)
        return;
    // A copy again, since on_fd may change the Host's list.
    for (const auto& [fd, flags] : std::vector<std::pair<int, clap_posix_fd_flags_t>> (host.descriptors))
    {
        pollfd p { fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 };
        // A timeout of 0 makes poll return at once, so a turn never waits for a descriptor; those
        // with nothing to report are passed over.
        if (poll (&p, 1, 0) > 0)
            descriptors->on_fd (plugin, fd, (p.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : CLAP_POSIX_FD_ERROR);
    }
#endif
}

// Gives -1.0e300 when there is no params extension or the plug-in refuses the id. The failure path
// returns that number afresh, so a value written before a refusal is not passed on.
double Instance::parameterValue (clap_id id) const
{
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    double value = -1.0e300;
    if (params == nullptr || ! params->get_value (plugin, id, &value))
        return -1.0e300;
    return value;
}
} // namespace clap_test
