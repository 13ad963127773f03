/*
 * Checks a name step by step and answers true at the first hit: empty, a forbidden character, a
 * bad last character, then the part before the first dot against the device names.
 */
#include "io/WindowsFileNames.h"

namespace
{
bool isDeviceName (const juce::String& stem)
{
    for (const char* device : { "CON", "PRN", "AUX", "NUL" })
        if (stem.equalsIgnoreCase (device))
            return true;

    if (stem.length() != 4 || ! (stem.startsWithIgnoreCase ("COM") || stem.startsWithIgnoreCase ("LPT")))
        return false;

    // The stem has exactly four characters here, so this index exists. "COM10" has already failed
    // on length, and "COM0" fails on the digit.
    const auto digit = stem[3];
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}
} // namespace

bool windowsRefusesFileName (const juce::String& name)
{
    if (name.isEmpty())
        return true;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 32 || juce::CharPointer_ASCII ("<>:\"/\\|?*").indexOf (*p) >= 0)
            return true;

    const auto last = name.getLastCharacter();
    if (last == '.' || last == ' ')
        return true;

    // A device keeps its meaning whatever extension follows it ("NUL.bxpreset", "nul.tar.gz"), and
    // Windows drops spaces before the dot ("CON .txt").
    auto stem = name.upToFirstOccurrenceOf (".", false, false);
    while (stem.endsWithChar (' '))
        stem = stem.dropLastCharacters (1);

    return isDeviceName (stem);
}
