#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace brelvanix
{
// Small choices the instrument remembers for its user, whatever project is open (the editor's zoom,
// say): named text values in one file, "Brelvanix.settings" beside the preset folder.
//
// The file is outside input like any other: it is read through the safe XML reader, and a file
// that is damaged as a whole (not XML, not UTF-8), foreign (another root element) or beyond the
// limits below counts as no file at all. Every change rewrites the whole file through a temporary
// file and a rename, keeping the values it does not change; a file that counted as none is
// replaced by the first change, after its bytes (up to 1 MiB) are kept beside it as
// "Brelvanix.settings.unread" (a newer build's layout is then not lost). A change that would make the file more than the reader accepts is
// refused, so whatever is written reads back.
//
// The file may come from a newer build. Each entry this build does not take (another element, an
// entry with other attributes, a key or value beyond the rules below, a second entry for a key)
// is skipped alone: get never sees it, and every rewrite puts it back where it was, unchanged, with
// the root element's attributes. Only setting or removing that key replaces it. Such entries count
// against maxEntries and maxFileBytes like any other, so keeping them never grows the file.
//
// Files in the older binary layout (a 'PROP' header, a count, then zero-terminated keys and values)
// are read by the instrument's own bounded reader, never by JUCE's, and rewritten in the current
// form at the next change; a pair in it that this build does not take is skipped and not carried
// over (no newer build writes that layout).
//
// The file names its layout's version in an entry of its own, "formatVersion", that no caller sees
// or sets; a file without it (either layout) is version 1. An older file is brought up to this
// build's layout as it is read, a later one is read for what this build understands.
//
// One file may be shared by several instances in one process: changes are serialised by a lock of
// this class's own, which nothing else is taken under (it comes last in any order of locks). Never
// used from the audio thread: every call reads the file.
class UserSettings
{
public:
    static constexpr int maxKeyLength = 64;
    static constexpr int maxValueLength = 1024;
    static constexpr int maxEntries = 128;
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    // An empty file means there is nowhere to remember anything: every get is empty and every
    // change refused.
    explicit UserSettings (juce::File settingsFile);

    // The settings file of the user whose preset folder this is; an empty file for an empty folder.
    static juce::File fileBeside (const juce::File& presetFolder);

    // The value kept under the key, or nothing (no file, a damaged file, no such key).
    std::optional<juce::String> get (const juce::String& key) const;

    // Keeps the value under the key. False, and the file left as it was, for a key that is not an
    // identifier of up to maxKeyLength characters (letters, digits, '_', '.', '-', not starting with
    // a digit), a value longer than maxValueLength characters or holding control characters, a file
    // that would grow past the limits (the version's own entry is not counted), a write that fails,
    // or the version's own key.
    bool set (const juce::String& key, const juce::String& value) const;

    // Forgets the key; true when it is no longer kept (also when it never was).
    bool remove (const juce::String& key) const;

    // True for a key and a value that set would take.
    static bool isValidKey (const juce::String& key);
    static bool isValidValue (const juce::String& value);

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};
} // namespace brelvanix
