#pragma once

#include "clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>
#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <memory>
#include <set>

class BrelvanixEditor;

// The instrument's editor embedded in a CLAP host's window (X11 on Linux). CLAP sizes are physical
// pixels: the editor's own size times the scale the host sets. A host may resize the window, and
// each size it offers is taken to the largest of the editor's zoom steps that fits, so the design
// is always shown whole and sharp; a zoom the user picks in the editor asks the host for its size.
// JUCE's message loop runs from the host's timer, and from the host's file-descriptor callbacks
// where it offers them (posix-fd-support), so that window events come at once.
class ClapEditorWindow final : private juce::ComponentListener
#if JUCE_LINUX || JUCE_BSD
    ,
                               private juce::LinuxEventLoopInternal::Listener
#endif
{
public:
    ClapEditorWindow (juce::AudioProcessor& processor, const clap_host_t* host);
    ~ClapEditorWindow() override;

    static bool isSupported (const char* api, bool isFloating);
    bool isValid() const noexcept { return editor != nullptr; }

    bool setScale (double scale);
    bool getSize (uint32_t* width, uint32_t* height) const;
    bool adjustSize (uint32_t* width, uint32_t* height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t* window);
    bool show();
    bool hide();

    // The host's posix-fd-support calls this for a descriptor JUCE registered.
    void descriptorReady (int fd);

private:
    juce::Point<int> physicalSizeAtZoom (int percent) const;
    int zoomFitting (uint32_t width, uint32_t height) const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void fdCallbacksChanged()
#if JUCE_LINUX || JUCE_BSD
        override
#endif
        ;

    juce::AudioProcessor& processor;
    const clap_host_t* host;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_posix_fd_support_t* hostDescriptors = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    BrelvanixEditor* brelvanixEditor = nullptr;
    double scale = 1.0;
    bool resizingForHost = false;
    std::set<int> registeredDescriptors;
};
