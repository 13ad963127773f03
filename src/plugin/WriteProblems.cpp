/*
 * Holds failed writes in a list guarded by one lock, with kind and `what` together as the key. The
 * text is composed only when the list is taken, so a message names the file of the latest failure
 * under its key.
 */
#include "plugin/WriteProblems.h"

#include <algorithm>

void WriteProblems::failed (Kind kind, const juce::File& file, const juce::String& what)
{
    const juce::ScopedLock hold (lock);
    for (auto& entry : pending)
        if (entry.kind == kind && entry.what == what)
        {
            entry.file = file;
            return;
        }
    pending.push_back ({ kind, what, file });
}

void WriteProblems::succeeded (Kind kind, const juce::String& what)
{
    const juce::ScopedLock hold (lock);
    pending.erase (std::remove_if (pending.begin(), pending.end(),
                                   [&] (const Entry& e) { return e.kind == kind && e.what == what; }),
                   pending.end());
}

// The answer can be out of date at once: another thread's success may empty the list before `take`
// runs, which then returns no messages.
bool WriteProblems::hasPending() const
{
    const juce::ScopedLock hold (lock);
    return ! pending.empty();
}

juce::StringArray WriteProblems::take()
{
    // Swapping the list out keeps the lock short: the messages are built without it, and a failure
    // reported meanwhile goes into the emptied list for the next call.
    std::vector<Entry> taken;
    {
        const juce::ScopedLock hold (lock);
        taken.swap (pending);
    }
    juce::StringArray messages;
    for (const auto& entry : taken)
        messages.add (messageFor (entry.kind, entry.file, entry.what));
    return messages;
}

juce::String WriteProblems::messageFor (Kind kind, const juce::File& file, const juce::String& what)
{
    const auto where = file == juce::File() ? juce::String ("(no folder for the user's files)")
                                            : "\"" + file.getFullPathName() + "\"";
    if (kind == Kind::controllerBindings)
        return "The MIDI controller assignments could not be saved to " + where
               + ". They work now and are kept with this project, but the next start and other projects "
                 "will not have them. The folder may be read-only or the disk full.";

    return "The choice of " + what + " could not be saved to " + where
           + ". It applies now; the file keeps the settings it held before. The folder may be read-only or "
             "the disk full.";
}
