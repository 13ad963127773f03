/*
 * Pure string helpers for names: a ranking that suggests near misses, a cleaner that turns a
 * preset name into a file name, and an escaper for messages. The cleaner and the escaper share one
 * test for control characters, so what the first drops the second shows as an escape. Nothing here
 * keeps state or touches the disk.
 */
#include "Naming.h"

#include <algorithm>
#include <vector>

namespace
{
// Levenshtein distance kept in a single row: before pass i, row[j] holds the distance from the
// first i - 1 characters of x to the first j of y. "bas" to "bass" gives 1.
int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase();
    const auto y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    std::vector<int> row ((size_t) m + 1);
    for (int j = 0; j <= m; ++j)
        row[(size_t) j] = j;

    for (int i = 1; i <= n; ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= m; ++j)
        {
            const int above = row[(size_t) j];
            const int substitution = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[(size_t) j] = std::min ({ above + 1, row[(size_t) j - 1] + 1, substitution });
            // The old row[j] is the upper-left neighbour of the next column, and the line above
            // has just overwritten it.
            diagonal = above;
        }
    }
    return row[(size_t) m];
}

bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }
} // namespace

juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& candidates, int count)
{
    std::vector<std::pair<int, int>> scored; // distance, index
    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto& name = candidates[i];
        const auto leaf = name.fromLastOccurrenceOf ("/", false, false);
        // Typing only the last level is a near miss, not a far one.
        scored.emplace_back (std::min (editDistance (typed, name), editDistance (typed, leaf) + 1), i);
    }
    // Pairs compare by distance, then by index, so equally near names keep the order of the
    // candidates.
    std::stable_sort (scored.begin(), scored.end());

    juce::StringArray nearest;
    for (size_t i = 0; i < scored.size() && nearest.size() < count; ++i)
        nearest.add (candidates[scored[i].second]);
    return nearest;
}

juce::String fileNameForPreset (const juce::String& presetName)
{
    juce::StringArray levels;
    levels.addTokens (presetName, "/\\", {});
    levels.removeEmptyStrings();

    const auto joined = levels.joinIntoString (" - ");
    juce::String name;
    for (auto p = joined.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (! isControl (c))
            name += juce::String::charToString (c);
    }

    // One pass is not enough: "..." first becomes ".." and only the next pass leaves ".".
    while (name.contains (".."))
        name = name.replace ("..", ".");
    name = name.trim();
    // Removing one of the three can bare another, as in ". -x", which takes three rounds to become
    // "x".
    while (name.startsWithChar ('.') || name.startsWithChar (' ') || name.startsWithChar ('-'))
        name = name.substring (1);
    name = name.trimEnd();

    // Leave room for ".wav" and a " (2)" within the usual 255-byte limit of a file name.
    while (name.getNumBytesAsUTF8() > 200)
        name = name.dropLastCharacters (1);

    return name.isEmpty() ? juce::String ("Preset") : name;
}

juce::String printableName (const juce::String& name)
{
    juce::String shown;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isControl (c))
            shown << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown += juce::String::charToString (c);
    }
    return shown;
}
