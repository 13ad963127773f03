#include "presets/UserPatterns.h"

#include "presets/FormatVersion.h"
#include "io/SafeFileWriting.h"
#include "io/SafeXml.h"
#include "presets/SequencerState.h"
#include "io/WindowsFileNames.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
const juce::Identifier rootTag ("BrelvanixPattern");
const juce::Identifier versionId ("version");

// Pattern files named their version from the first; none has changed its layout yet. The first
// change adds its step here, and the version written follows.
constexpr std::array<FormatVersion::Step<juce::ValueTree>, 0> steps {};
constexpr int formatVersion = FormatVersion::current (steps);
} // namespace

UserPatterns::UserPatterns (juce::File patternFolder) : folder (std::move (patternFolder)) {}

juce::File UserPatterns::folderBeside (const juce::File& presetFolder)
{
    // With no preset folder there is nothing to be beside; the empty File given back becomes a
    // store that keeps nothing.
    if (presetFolder.getFullPathName().isEmpty())
        return {};
    return presetFolder.getSiblingFile ("Patterns");
}

// Comparing with the trimmed name rejects white space at either end. DEL (0x7f) needs its own test
// because the Windows check stops at codes below 32.
bool UserPatterns::isValidName (const juce::String& name)
{
    // On every system the rule Windows keeps, so that a pattern file can travel to any of them.
    return name.isNotEmpty() && name.length() <= maxNameLength && name == name.trim() && ! name.startsWithChar ('.')
           && ! name.containsChar (0x7f) && ! windowsRefusesFileName (name);
}

juce::File UserPatterns::fileFor (const juce::String& name) const
{
    if (folder.getFullPathName().isEmpty() || ! isValidName (name))
        return {};
    return folder.getChildFile (name + extension);
}

// Tells only that a file is there, not that it reads: a damaged one exists here yet is left out of
// names().
bool UserPatterns::exists (const juce::String& name) const
{
    const auto file = fileFor (name);
    return file != juce::File() && file.existsAsFile();
}

bool UserPatterns::remove (const juce::String& name) const
{
    return exists (name) && fileFor (name).deleteFile();
}

bool UserPatterns::rename (const juce::String& from, const juce::String& to) const
{
    if (! exists (from) || ! isValidName (to) || from == to)
        return false;
    const auto source = fileFor (from);
    const auto target = fileFor (to);
    // Another pattern of that name (on a file system that ignores letter case, the same file when
    // only the case changes) stays untouched.
    if (target.existsAsFile() && ! from.equalsIgnoreCase (to))
        return false;
    return renameFileSafely (source, target);
}

std::optional<Pattern> UserPatterns::read (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxFileBytes)
        return std::nullopt;

    const auto xml = safe_xml::parseText (static_cast<const char*> (data), numBytes);
    // Elements inside the root and attributes this build does not know are a newer build's
    // additions: skipped, like an attribute it cannot read (see SequencerState::readPattern).
    if (xml == nullptr || ! xml->hasTagName (rootTag.toString()))
        return std::nullopt;

    // An older layout is brought up to this build's first; a later one is read for what it holds.
    auto tree = juce::ValueTree::fromXml (*xml);
    FormatVersion::migrate (tree, FormatVersion::read (xml->getStringAttribute (versionId.toString())), steps);
    Pattern pattern;
    if (! tree.isValid() || ! SequencerState::readPattern (tree, pattern))
        return std::nullopt;
    return pattern;
}

bool UserPatterns::load (const juce::String& name, Pattern& pattern) const
{
    const auto file = fileFor (name);
    if (file == juce::File())
        return false;
    const auto bytes = safe_xml::readRegularFile (file, maxFileBytes);
    if (! bytes)
        return false;
    const auto read = UserPatterns::read (bytes->getData(), bytes->getSize());
    if (! read)
        return false;
    pattern = *read;
    return true;
}

bool UserPatterns::save (const juce::String& name, const Pattern& pattern) const
{
    // The folder is created last, so a refused name or an out-of-range pattern leaves nothing
    // behind on disk.
    const auto file = fileFor (name);
    if (file == juce::File() || ! pattern.isValid() || ! folder.createDirectory().wasOk())
        return false;

    juce::ValueTree element (rootTag);
    element.setProperty (versionId, formatVersion, nullptr);
    SequencerState::writePattern (element, pattern);
    const auto xml = element.createXml();
    return xml != nullptr && writeXmlFileSafely (*xml, file);
}

juce::StringArray UserPatterns::names() const
{
    juce::StringArray found;
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return found;

    // Only plain files of ours directly in the folder; a folder with thousands of files is read
    // no further than the first few hundred.
    int seen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + extension, juce::File::findFiles))
    {
        // Files that fail to load count towards the limit too: at most 4 * 256 = 1024 entries are
        // examined. The cut comes before the sort, so in a larger folder the directory's own order
        // decides which names appear.
        if (++seen > 4 * maxListed || found.size() >= maxListed)
            break;
        const auto name = entry.getFile().getFileNameWithoutExtension();
        Pattern unused;
        // Skips an extension in other letter case, such as "Lead.BXPATTERN", because fileFor only
        // ever builds the lower-case one.
        if (entry.getFile().getFileName() == name + extension && load (name, unused))
            found.add (name);
    }
    found.sort (true);
    return found;
}
