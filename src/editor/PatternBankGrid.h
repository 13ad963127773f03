#pragma once

#include "editor/ParameterMenu.h"
#include "editor/SequencerPage.h"
#include "sequencer/PatternBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class BrelvanixProcessor;

namespace brelvanix::ui
{

// The bank's strip on the sequencer's page: the sixteen slots in two groups of eight (A1..A8,
// B1..B8), then where a switch happens, "Select patterns by note", chain mode with its chain, and
// the bank's file menu. A slot that holds a pattern carries a mark; the one the page edits is
// outlined in white, the one heard is lit green and the one waiting for its boundary is outlined in
// pink. A click selects a slot (it plays from the next boundary); a right-click opens the slot's
// menu (copy, paste, clear, rename, a factory or user pattern into it), a double-click renames it.
// Every change goes through the processor, which makes it one undo step; the strip shows what the
// processor holds, read again whenever the bank changes and the heard slot as the audio moves on.
// Like the rest of the page nothing in it takes keyboard focus: names and the chain are typed in
// the window's typed-value dialog.
class PatternBankGrid : public juce::Component
{
public:
    static constexpr int height = 22;

    // valueMenu: the window's menu and typed-value dialog; userPatternFolder: where the user's
    // patterns and bank files are kept (none: only the factory patterns, no bank files).
    PatternBankGrid (BrelvanixProcessor&, ValueMenu& valueMenu, const juce::File& userPatternFolder);
    ~PatternBankGrid() override;

    // Shows the heard and queued slots as the processor has them now, and the bank when it changed
    // (its change count moved, or patternEdited: the sequencer's pattern, the current slot's, did).
    // The window's timer calls it with each tick; the bank is read, under its lock, only then.
    void refresh (bool patternEdited = false);

    // The slot's menu, as a right-click opens it; its items do what performSlotItem does.
    juce::PopupMenu createSlotMenu (int slot);
    void performSlotItem (int slot, int itemId);
    enum SlotItem
    {
        copyItem = 1,
        pasteItem,
        clearItem,
        renameItem,
        firstFactoryItem = 100,
        firstUserItem = 1000
    };
    // The rename dialog for the slot (OK renames; an empty name removes the slot's name).
    void askToRename (int slot);
    // The chain dialog ("A1x2,A2,B3"; a text that is no chain changes nothing).
    void askForChain();

    void saveBankTo (const juce::File& file);
    bool loadBankFrom (const juce::File& file);

    // What the strip shows (kept for tests and for painting).
    const PatternBank& shownBank() const noexcept { return bank; }
    int shownPlayingSlot() const noexcept { return playing; }
    int shownQueuedSlot() const noexcept { return queued; }

    struct Slot : juce::Component,
                  juce::SettableTooltipClient
    {
        Slot (PatternBankGrid& g, int index) : grid (g), slot (index) {}
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        PatternBankGrid& grid;
        const int slot;
    };
    std::array<std::unique_ptr<Slot>, PatternSlots::count> slots;

    FocusFree<ParameterComboBox> boundaryBox;
    using Switch = WithContextMenu<juce::TextButton>;
    Switch byNoteButton { "BY NOTE" }, chainButton { "CHAIN" };
    juce::TextButton chainText, fileButton { "FILE" };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showControls();
    void showFileMenu();
    void tell (const juce::String& title, const juce::String& message);
    juce::String tooltipFor (int slot) const;
    bool holdsPattern (int slot) const;

    BrelvanixProcessor& processor;
    ValueMenu& menus;
    std::unique_ptr<UserPatterns> userPatterns;
    juce::StringArray listedUserPatterns; // as the last slot menu listed them
    PatternBank bank;
    int playing = -1, queued = -1;
    uint32_t shownChanges = 0;
    bool bankRead = false;
    bool showing = false;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternBankGrid)
};

} // namespace brelvanix::ui
