/*
 * Converts a pattern bank to its tree element and back. fromTree fills a bank of defaults piece by
 * piece and hands it out only once the whole is valid; toTree writes a fresh element. toTreeOver
 * combines the two: it reads the old element again, compares that bank with the new one and
 * rewrites only what differs. Slot children are matched by the slot they name, not by their
 * position, and the patterns inside them are left to SequencerState.
 */
#include "presets/PatternBankState.h"

#include "presets/SequencerState.h"

#include <array>

namespace PatternBankState
{
const juce::Identifier elementType ("PATTERNBANK");

namespace
{
    const juce::Identifier slotType ("SLOT");
    const juce::Identifier nameId ("name");
    const juce::Identifier labelId ("label");
    const juce::Identifier currentId ("current");
    const juce::Identifier boundaryId ("boundary");
    const juce::Identifier selectByNoteId ("selectByNote");
    const juce::Identifier chainOnId ("chainOn");
    const juce::Identifier chainId ("chain");

    // Indexed by the SwitchBoundary value in both directions, so the order here must follow the
    // enum.
    constexpr std::array<const char*, numSwitchBoundaries> boundaryNames { "step", "beat", "bar", "patternEnd" };

    // Any text but 0 or 1 leaves out as it was, which in fromTree is the bank's default.
    void readSwitch (const juce::ValueTree& element, const juce::Identifier& id, bool& out)
    {
        const auto text = element.getProperty (id).toString().trim();
        if (text == "0" || text == "1")
            out = text == "1";
    }

    // A label that is too long or holds a control character leaves out untouched. fromTree passes
    // in an empty string, so such a slot still loads with its pattern, only without a label.
    bool readLabel (const juce::ValueTree& slot, std::string& out)
    {
        if (! slot.hasProperty (labelId))
            return true;
        const auto text = slot.getProperty (labelId).toString();
        if (text.length() > PatternBank::maxLabelLength)
            return false;
        for (const auto c : text)
            if (c < 0x20 || c == 0x7f)
                return false;
        out = text.toStdString();
        return true;
    }

    // The slot a child stands for, or -1.
    int slotOf (const juce::ValueTree& child)
    {
        if (! child.hasType (slotType))
            return -1;
        const auto slot = PatternSlots::fromName (child.getProperty (nameId).toString().toStdString());
        return slot ? *slot : -1;
    }

    // Sets attributes on the child it is given and clears none but an empty label, which is what
    // lets toTreeOver write over an existing child.
    void writeSlot (juce::ValueTree& child, const PatternBank& bank, int slot)
    {
        child.setProperty (nameId, juce::String (PatternSlots::nameOf (slot)), nullptr);
        const auto& label = bank.labels[static_cast<size_t> (slot)];
        if (label.empty())
            child.removeProperty (labelId, nullptr);
        else
            child.setProperty (labelId, juce::String::fromUTF8 (label.c_str()), nullptr);
        SequencerState::writePattern (child, bank.slots[static_cast<size_t> (slot)]);
    }

    // toTreeOver also runs this on two scratch elements to compare banks, so an attribute added
    // here is covered there too.
    void writeAttributes (juce::ValueTree& element, const PatternBank& bank)
    {
        element.setProperty (currentId, juce::String (PatternSlots::nameOf (bank.current)), nullptr);
        element.setProperty (boundaryId, boundaryNames[static_cast<size_t> (bank.boundary)], nullptr);
        element.setProperty (selectByNoteId, bank.selectByNote ? 1 : 0, nullptr);
        element.setProperty (chainOnId, bank.chainOn ? 1 : 0, nullptr);
        element.setProperty (chainId, juce::String (bank.chain.format()), nullptr);
    }
} // namespace

juce::ValueTree toTree (const PatternBank& bank)
{
    juce::ValueTree element (elementType);
    writeAttributes (element, bank);
    // Only slots that hold something, or have a label, take room.
    const Pattern empty;
    for (int slot = 0; slot < PatternSlots::count; ++slot)
    {
        if (bank.slots[static_cast<size_t> (slot)] == empty && bank.labels[static_cast<size_t> (slot)].empty())
            continue;
        juce::ValueTree child (slotType);
        writeSlot (child, bank, slot);
        element.appendChild (child, nullptr);
    }
    return element;
}

bool fromTree (const juce::ValueTree& element, PatternBank& out)
{
    if (! element.hasType (elementType))
        return false;

    // Everything is read into a local bank, so that a refusal at the end leaves the caller's bank
    // untouched.
    PatternBank bank;
    if (const auto current = PatternSlots::fromName (element.getProperty (currentId).toString().trim().toStdString()))
        bank.current = *current;
    const auto boundary = element.getProperty (boundaryId).toString().trim();
    // A text that matches no name leaves the default boundary in place.
    for (size_t i = 0; i < boundaryNames.size(); ++i)
        if (boundary == boundaryNames[i])
            bank.boundary = static_cast<SwitchBoundary> (i);
    readSwitch (element, selectByNoteId, bank.selectByNote);
    readSwitch (element, chainOnId, bank.chainOn);
    if (element.hasProperty (chainId))
        if (const auto chain = PatternChain::parse (element.getProperty (chainId).toString().toStdString()))
            bank.chain = *chain;

    // A slot named twice is no slot of ours: every child that names it is refused.
    std::array<int, PatternSlots::count> named {};
    // Counted in a pass of its own, because the first of two children with the same name must be
    // refused as well, and a single pass would already have taken it.
    for (const auto& child : element)
        if (const auto slot = slotOf (child); slot >= 0)
            ++named[static_cast<size_t> (slot)];

    for (const auto& child : element)
    {
        const auto slot = slotOf (child);
        if (slot < 0 || named[static_cast<size_t> (slot)] != 1)
            continue;
        Pattern pattern;
        std::string label;
        if (! SequencerState::readPattern (child, pattern))
            continue;
        readLabel (child, label);
        bank.slots[static_cast<size_t> (slot)] = pattern;
        bank.labels[static_cast<size_t> (slot)] = label;
    }

    // The pieces were each checked alone; this checks the bank they make together.
    if (! bank.isValid())
        return false;
    out = bank;
    return true;
}

juce::ValueTree toTreeOver (const PatternBank& bank, const juce::ValueTree& old)
{
    PatternBank was;
    if (! old.isValid() || ! fromTree (old, was))
        return toTree (bank);

    // A deep copy, so the edits below never reach the caller's old element.
    auto element = old.createCopy();
    // An attribute keeps its old text while the bank still reads as it did.
    juce::ValueTree written (elementType), before (elementType);
    writeAttributes (written, bank);
    writeAttributes (before, was);
    // Both scratch elements hold only the attributes this build writes, so unknown ones on the
    // copy are never visited. For example, an old boundary of " bar " reads as bar; if the new
    // bank has bar too, both scratch texts are equal and the old text stays, spaces included.
    for (int i = 0; i < written.getNumProperties(); ++i)
    {
        const auto id = written.getPropertyName (i);
        if (! old.hasProperty (id) || written.getProperty (id) != before.getProperty (id))
            element.setProperty (id, written.getProperty (id), nullptr);
    }

    // The same count as in fromTree, so that a slot named twice is recognised below as one that
    // was not read.
    std::array<int, PatternSlots::count> named {};
    for (const auto& child : element)
        if (const auto slot = slotOf (child); slot >= 0)
            ++named[static_cast<size_t> (slot)];

    const Pattern empty;
    for (int slot = 0; slot < PatternSlots::count; ++slot)
    {
        const auto s = static_cast<size_t> (slot);
        const bool same = bank.slots[s] == was.slots[s] && bank.labels[s] == was.labels[s];
        if (same)
            continue; // as it was read: kept as it was written, refused children included

        // Children this build refused for the slot go; the slot is written afresh over the one it read.
        juce::ValueTree kept;
        // Runs backwards, so that removing a child does not shift the ones still to be visited.
        for (int i = element.getNumChildren(); --i >= 0;)
        {
            const auto child = element.getChild (i);
            if (slotOf (child) != slot)
                continue;
            // A slot's only child is reused, even if its pattern was unreadable. If two children
            // name the slot, named is 2, both are removed and a single new one is appended below.
            if (named[s] == 1 && ! kept.isValid())
                kept = child;
            else
                element.removeChild (i, nullptr);
        }
        // An empty slot without a label has no child, as in toTree.
        if (bank.slots[s] == empty && bank.labels[s].empty())
        {
            if (kept.isValid())
                element.removeChild (kept, nullptr);
            continue;
        }
        if (! kept.isValid())
        {
            kept = juce::ValueTree (slotType);
            // Appending before writing works because a ValueTree is a handle to shared data: what
            // writeSlot sets on kept shows up in the element.
            element.appendChild (kept, nullptr);
        }
        // Over the old child, so that its attributes this build does not know stay.
        writeSlot (kept, bank, slot);
    }
    return element;
}
} // namespace PatternBankState
