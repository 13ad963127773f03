#pragma once

#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The user's own sequencer patterns: one small XML file per pattern, "<name>.bxpattern", in the
// "Patterns" folder beside the preset folder. A file holds the pattern alone (its steps, length,
// rate, swing, gate and root), the way the sound's state holds it.
//
// The files are outside input: each is read through the safe XML reader, at most maxFileBytes,
// and a file that is not a pattern of ours (another root element, text that does not parse) is
// refused whole. Inside one of ours, what this build does not know is skipped and the rest taken:
// elements, unknown attributes, an attribute it cannot read (which keeps its default) and a step it
// cannot read (a rest). A file is rewritten only when the user saves a pattern under its name.
// Message thread only.
//
// The root names the layout's version ("version"); a file without one counts as the first layout,
// an older one is brought up to this build's as it is read, and a later one is read for what this
// build understands.
class UserPatterns
{
public:
    static constexpr const char* extension = ".bxpattern";
    static constexpr size_t maxFileBytes = 16 * 1024;
    static constexpr int maxNameLength = 64;
    static constexpr int maxListed = 256;

    // An empty folder keeps nothing: the list is empty and every save refused.
    explicit UserPatterns (juce::File folder);

    static juce::File folderBeside (const juce::File& presetFolder);

    // The names of the patterns that read, sorted without regard to letter case; at most maxListed.
    juce::StringArray names() const;

    // False, with the pattern left as it was, when there is no such pattern or its file is refused.
    bool load (const juce::String& name, Pattern& pattern) const;

    // Writes the pattern under the name (replacing a file of that name) through a temporary file;
    // false when the name is not one (see isValidName) or the file could not be written.
    bool save (const juce::String& name, const Pattern& pattern) const;

    bool exists (const juce::String& name) const;

    // Deletes the pattern's file; false when there is no such pattern or it could not be deleted.
    bool remove (const juce::String& name) const;
    // Gives the pattern a new name; false (and nothing changes) when there is no such pattern, the
    // new name is not one or is taken by another pattern, or the file could not be moved. A change
    // of letter case alone is a rename too.
    bool rename (const juce::String& from, const juce::String& to) const;

    // A name is plain text of 1 to maxNameLength characters, not starting with a space or a dot,
    // that Windows takes as a file name too (see windowsRefusesFileName): no folder separators,
    // reserved characters, device names or a trailing dot or space.
    static bool isValidName (const juce::String& name);

    // The bytes of a pattern file read as one: empty when refused.
    static std::optional<Pattern> read (const void* data, size_t numBytes);

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File fileFor (const juce::String& name) const;

    juce::File folder;
};
