/*
 * Reads and writes a pattern bank as an XML file whose root holds one bank element. Reading limits
 * the size, parses, checks the root, migrates the layout and counts the bank elements before
 * PatternBankState turns the element into a bank. Saving runs the same checks on the file already
 * there and writes the new element over the old one, so both paths agree on which files count as
 * bank files.
 */
#include "presets/PatternBankFile.h"

#include "io/SafeFileWriting.h"
#include "io/SafeXml.h"
#include "presets/FormatVersion.h"
#include "presets/PatternBankState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace PatternBankFile
{
namespace
{
    const juce::Identifier rootTag ("BrelvanixBank");
    const juce::Identifier versionId ("version");

    // Bank files name their version from the first; the first change of layout adds its step here.
    constexpr std::array<FormatVersion::Step<juce::ValueTree>, 0> steps {};
    // With no steps this is 1 + 0 = 1, and it rises by one with each step added.
    constexpr int formatVersion = FormatVersion::current (steps);

    // The file's tree, brought up to this build's layout; invalid when refused.
    juce::ValueTree treeOf (const void* data, size_t numBytes)
    {
        if (data == nullptr || numBytes == 0 || numBytes > maxFileBytes)
            return {};
        const auto xml = safe_xml::parseText (static_cast<const char*> (data), numBytes);
        if (xml == nullptr || ! xml->hasTagName (rootTag.toString()))
            return {};
        auto tree = juce::ValueTree::fromXml (*xml);
        if (! tree.isValid())
            return {};
        // Migration comes before the count below, so that the count sees the elements in this
        // build's form.
        FormatVersion::migrate (tree, FormatVersion::read (xml->getStringAttribute (versionId.toString())), steps);
        int banks = 0;
        for (const auto& child : tree)
            banks += child.hasType (PatternBankState::elementType) ? 1 : 0;
        return banks == 1 ? tree : juce::ValueTree();
    }

    juce::ValueTree treeOfFile (const juce::File& file)
    {
        const auto bytes = safe_xml::readRegularFile (file, maxFileBytes);
        return bytes ? treeOf (bytes->getData(), bytes->getSize()) : juce::ValueTree();
    }
} // namespace

std::optional<PatternBank> read (const void* data, size_t numBytes)
{
    const auto tree = treeOf (data, numBytes);
    PatternBank bank;
    // treeOf has made sure that there is exactly one bank element, so taking the first by name is
    // unambiguous.
    if (! tree.isValid() || ! PatternBankState::fromTree (tree.getChildWithName (PatternBankState::elementType), bank))
        return std::nullopt;
    return bank;
}

std::optional<PatternBank> load (const juce::File& file)
{
    const auto bytes = safe_xml::readRegularFile (file, maxFileBytes);
    if (! bytes)
        return std::nullopt;
    return read (bytes->getData(), bytes->getSize());
}

bool save (const PatternBank& bank, const juce::File& file)
{
    if (! bank.isValid() || file.isDirectory())
        return false;

    // Over a bank file of ours, so that a newer build's additions stay in it.
    auto tree = file.existsAsFile() ? treeOfFile (file) : juce::ValueTree();
    // A file that is absent or was refused gives no tree to build on, so the save starts from a
    // bare root and replaces whatever the file held.
    if (! tree.isValid())
        tree = juce::ValueTree (rootTag);
    const auto old = tree.getChildWithName (PatternBankState::elementType);
    const auto element = PatternBankState::toTreeOver (bank, old);
    // The old element goes before the new one is appended: with two of them, treeOf would refuse
    // the file on the next load.
    if (old.isValid())
        tree.removeChild (old, nullptr);
    tree.appendChild (element, nullptr);
    tree.setProperty (versionId, formatVersion, nullptr);

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;
    const auto xml = tree.createXml();
    return xml != nullptr && writeXmlFileSafely (*xml, file);
}
} // namespace PatternBankFile
