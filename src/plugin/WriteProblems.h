#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Writes of the user's own files that failed: the MIDI controller bindings and the settings (zoom,
// quality default, pickup, own tempo). They fail on the instrument's side, often with no editor
// open (a binding learned, then the window closed before the write; a full disk), so they are kept
// here until an editor shows them: the editor looks on its timer, at once when it opens, and takes
// what it shows. One entry per thing written: a repeated failure updates it, and a later write of
// the same thing that works removes it, as there is nothing left to tell.
//
// What the instrument keeps meanwhile is said in each message: the change applies in the session
// (and, for bindings, travels with the project), and the file keeps what it held before.
//
// Any thread but the audio thread (every write is file I/O already).
class WriteProblems
{
public:
    enum class Kind
    {
        controllerBindings,
        setting,
    };

    // `what` names the setting for Kind::setting ("the editor's zoom"); unused for bindings.
    void failed (Kind kind, const juce::File& file, const juce::String& what = {});
    void succeeded (Kind kind, const juce::String& what = {});
    // Either of the two, by the write's result; returns it.
    bool record (bool written, Kind kind, const juce::File& file, const juce::String& what = {})
    {
        if (written)
            succeeded (kind, what);
        else
            failed (kind, file, what);
        return written;
    }

    // Whether anything waits to be shown.
    bool hasPending() const;
    // The messages waiting, oldest first; they are forgotten once taken.
    juce::StringArray take();

    static juce::String messageFor (Kind kind, const juce::File& file, const juce::String& what);

private:
    struct Entry
    {
        Kind kind;
        juce::String what;
        juce::File file;
    };
    mutable juce::CriticalSection lock;
    std::vector<Entry> pending;
};
