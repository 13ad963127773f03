#include "Naming.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// A name as lower-case code points, read once front to back: juce::String reaches a character by
// position only by walking its UTF-8 from the start, which made every comparison quadratic.
std::u32string lowerCodePoints (const juce::String& s)
{
    std::u32string points;
    points.reserve ((size_t) s.length());
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
        points.push_back ((char32_t) juce::CharacterFunctions::toLowerCase (*p));
    return points;
}

// Levenshtein distance, one row kept; `row` is reused between calls so that a search allocates
// once per candidate length at most.
int editDistance (std::u32string_view x, std::u32string_view y, std::vector<int>& row)
{
    const size_t n = x.size(), m = y.size();
    row.resize (m + 1);
    for (size_t j = 0; j <= m; ++j)
        row[j] = (int) j;

    for (size_t i = 1; i <= n; ++i)
    {
        int diagonal = row[0];
        row[0] = (int) i;
        for (size_t j = 1; j <= m; ++j)
        {
            const int above = row[j];
            const int substitution = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[j] = std::min ({ above + 1, row[j - 1] + 1, substitution });
            diagonal = above;
        }
    }
    return row[m];
}

int lengthGap (size_t a, size_t b) { return (int) (a > b ? a - b : b - a); }

bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }
} // namespace

juce::String refusalOfLongName (const juce::String& typed, const juce::String& what)
{
    const int length = typed.length();
    if (length <= longestSearchedName)
        return {};
    return "unknown " + what + " of " + juce::String (length) + " characters (names over "
           + juce::String (longestSearchedName) + " characters are not searched for a near one)";
}

juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& candidates, int count)
{
    if (count <= 0 || typed.length() > longestSearchedName)
        return {};

    // The cost is the typed length (bounded above) times the candidates' total length. A candidate
    // whose length alone puts it further than the current last of the `count` best is not compared.
    const auto x = lowerCodePoints (typed);
    std::vector<std::pair<int, int>> best; // distance, index; sorted, at most `count`
    std::vector<int> row;
    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto name = lowerCodePoints (candidates[i]);
        const std::u32string_view whole (name);
        // Typing only the last level is a near miss, not a far one.
        const auto slash = whole.find_last_of (U'/');
        const auto leaf = slash == std::u32string_view::npos ? whole : whole.substr (slash + 1);

        const bool full = (int) best.size() == count;
        const int bound = full ? best.back().first : std::numeric_limits<int>::max();
        int distance = std::numeric_limits<int>::max();
        if (lengthGap (x.size(), whole.size()) < bound)
            distance = editDistance (x, whole, row);
        if (lengthGap (x.size(), leaf.size()) + 1 < std::min (bound, distance))
            distance = std::min (distance, editDistance (x, leaf, row) + 1);
        if (full && distance >= bound)
            continue; // ties keep the earlier candidate, as a stable sort of all would

        const auto at = std::upper_bound (best.begin(), best.end(), std::make_pair (distance, i));
        best.insert (at, { distance, i });
        if ((int) best.size() > count)
            best.pop_back();
    }

    juce::StringArray nearest;
    for (const auto& [distance, index] : best)
        nearest.add (candidates[index]);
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
