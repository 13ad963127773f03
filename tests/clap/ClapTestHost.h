#pragma once

// A small CLAP host of the project's own, for tests: it loads a module with dlopen, finds its
// factory through clap_entry and drives instances the way a DAW does (init, activate, process with
// events, state through memory streams). It uses no JUCE, so it shares no code with the plug-in.
#include "clap/ClapAbi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clap_test
{
// A loaded .clap module; deinit and dlclose when it goes.
class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    bool isLoaded() const noexcept { return factory != nullptr; }
    const std::string& error() const noexcept { return problem; }
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    void* handle = nullptr;
    bool initialised = false;
    std::string problem;
};

// Events the host sends into one process or flush call, kept in time order by the caller.
class EventList
{
public:
    EventList();
    void clear() { events.clear(); }
    void noteOn (uint32_t time, int16_t key, double velocity, int16_t channel = 0, int32_t noteId = -1);
    void noteOff (uint32_t time, int16_t key, int16_t channel = 0);
    void choke (uint32_t time, int16_t key, int16_t channel = 0);
    void midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void parameter (uint32_t time, clap_id id, double value);
    size_t size() const noexcept { return events.size(); }
    const clap_input_events_t* input() const noexcept { return &in; }

private:
    struct Blob
    {
        alignas (8) unsigned char bytes[64];
    };
    template <typename Event>
    void add (const Event& event);
    std::vector<Blob> events;
    clap_input_events_t in {};
};

// What the plug-in sends back: copies of its output events.
struct OutputEvent
{
    uint16_t type = 0;
    uint32_t time = 0;
    clap_id paramId = CLAP_INVALID_ID;
    double value = 0.0;
    int key = -1; // of a note event, with its id, port and channel
    int32_t noteId = -1;
    int port = -1, channel = -1;
};

class Host
{
public:
    Host();
    const clap_host_t* clapHost() const noexcept { return &host; }

    // What the plug-in asked for or reported, counted.
    std::vector<std::string> logMessages;
    int flushRequests = 0, rescans = 0, restartRequests = 0, processRequests = 0, latencyChanges = 0, tailChanges = 0;
    std::atomic<int> callbackRequests { 0 };
    // Set by a test to call the plug-in as if from the audio thread. The thread an Instance
    // processes on counts as the audio thread by itself, so that a test may process on a thread of
    // its own while the main thread runs the host's timers.
    bool insideAudioThread = false;
    // Descriptors the plug-ins registered (posix-fd-support), with their flags.
    std::vector<std::pair<int, clap_posix_fd_flags_t>> descriptors;
    // Sizes the plug-in asked its window to take (gui).
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // Timers the plug-ins registered (timer-support); Instance::runTimers calls them.
    std::vector<clap_id> timers;
    clap_id nextTimer = 1;
    // Extensions the host offers; a test may withdraw one.
    bool offersThreadCheck = true, offersTimers = true;

private:
    clap_host_t host {};
};

// One instance of a plug-in, with a stereo (or wider) output and, for effects, an input of the
// same width.
class Instance
{
public:
    Instance (const Module& module, const char* pluginId, Host& host);
    // A plug-in made by the caller (not initialised yet), for a wrapper built into the test program.
    Instance (const clap_plugin_t* created, Host& host);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const noexcept { return plugin != nullptr; }
    const clap_plugin_t* plugin = nullptr;

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    // Channels per port: the plug-in's main port first, then any others (a side chain).
    bool activate (double sampleRate, uint32_t maxFrames, std::vector<uint32_t> inputPorts = {},
                   std::vector<uint32_t> outputPorts = { 2 });
    void deactivate();

    // Processes one block of `frames` frames; the output lands in `output` (one vector per channel,
    // the ports' channels one after the other). The input, if any, is taken from `input`.
    clap_process_status process (uint32_t frames, const EventList& events, const clap_event_transport_t* transport = nullptr);
    std::vector<std::vector<float>> output, input;
    std::vector<OutputEvent> outputEvents;

    // Runs the params flush outside processing.
    void flush (const EventList& events);

    // State through memory streams; the reader hands over at most readChunk bytes per call.
    bool save (std::vector<uint8_t>& bytes) const;
    bool load (const std::vector<uint8_t>& bytes, size_t readChunk = 4096, bool failAfterFirstRead = false) const;

    double parameterValue (clap_id id) const;

    // Calls the plug-in's on_timer once for every timer the host holds, as a host's main loop does
    // (on Windows after dispatching the thread's waiting messages).
    void runTimers() const;
    // Calls on_fd for every registered descriptor that is ready now.
    void runDescriptors() const;

private:
    Host& host;
    bool active = false, processing = false;
    uint32_t maxFrames = 0;
    std::vector<uint32_t> inputPorts, outputPorts;
    int64_t steadyTime = 0;
    std::vector<float*> outputPointers, inputPointers;
    std::vector<clap_audio_buffer_t> inputBuffers, outputBuffers;
};
} // namespace clap_test
