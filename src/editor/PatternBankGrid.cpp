/*
 * Draws the pattern bank's strip and turns clicks, menus, typed text and files into calls on the
 * processor. The strip works from its own copy of the bank: a handler changes the processor, then
 * calls refresh(), which copies the bank back when it has changed and repaints the slots. Controls
 * are therefore set from what the processor holds, not from the click itself. Menus, dialogs and
 * the file chooser answer later, so the slot, chain and file callbacks check through a SafePointer
 * that the strip still exists.
 */
#include "editor/PatternBankGrid.h"

#include "editor/Palette.h"
#include "plugin/BrelvanixProcessor.h"
#include "presets/PatternBankFile.h"
#include "sequencer/FactoryPatterns.h"

namespace brelvanix::ui
{

namespace
{
// An index into this list is cast straight to SwitchBoundary and back, so the names must stay in
// the order of that enum.
const juce::StringArray boundaryNames { "Next step", "Next beat", "Next bar", "Pattern end" };

juce::String slotName (int slot) { return juce::String (PatternSlots::nameOf (slot)); }
} // namespace

PatternBankGrid::PatternBankGrid (BrelvanixProcessor& p, ValueMenu& valueMenu, const juce::File& userPatternFolder)
    : processor (p), menus (valueMenu)
{
    // A default File means no folder. userPatterns then stays null, which the slot menu and the
    // file menu both test before they offer anything from disk.
    if (userPatternFolder != juce::File())
        userPatterns = std::make_unique<UserPatterns> (userPatternFolder);

    for (int i = 0; i < PatternSlots::count; ++i)
    {
        slots[static_cast<size_t> (i)] = std::make_unique<Slot> (*this, i);
        addAndMakeVisible (*slots[static_cast<size_t> (i)]);
    }

    // Item ids start at 1 because a ComboBox keeps id 0 for "nothing selected". The handlers below
    // use indices, which start at 0.
    boundaryBox.addItemList (boundaryNames, 1);
    boundaryBox.setTooltip ("Where a selected slot takes over: at the next step, beat or bar, or where the playing "
                            "pattern ends");
    boundaryBox.onChange = [this] {
        const int index = boundaryBox.getSelectedItemIndex();
        // The index is -1 when nothing is selected. While showing is set, the box is being filled
        // from the bank, and writing that back would turn a display update into an edit.
        if (! showing && index >= 0 && index < numSwitchBoundaries)
            processor.setSwitchBoundary (static_cast<SwitchBoundary> (index));
        refresh();
    };
    boundaryBox.onContextMenu = [this] {
        const EditableValue value { "Switch at",
                                    [this] { return boundaryBox.getText(); },
                                    [this] { processor.setSwitchBoundary (SwitchBoundary::bar); refresh(); },
                                    [this] (const juce::String& text) {
                                        // Case and outer spaces are ignored: " next bar " gives
                                        // index 2, which is cast to the enum. A text not in the
                                        // list gives -1 and leaves the boundary alone.
                                        const int index = boundaryNames.indexOf (text.trim(), true);
                                        if (index >= 0)
                                            processor.setSwitchBoundary (static_cast<SwitchBoundary> (index));
                                        refresh();
                                    } };
        // The menu item takes its own copy of value, since the menu is answered after this handler
        // has returned.
        menus.create (value, [this, value] { menus.showTypeValueDialog (value); })
            .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&boundaryBox));
    };
    addAndMakeVisible (boundaryBox);

    // A click must not flip the light by itself. The handler asks the processor for the opposite
    // of the value last read, and refresh() then lights the button from the bank.
    byNoteButton.setClickingTogglesState (false);
    byNoteButton.setTooltip ("Select patterns by note: the keys C-1 to D#0 (MIDI notes 12 to 27) select A1 to B8 "
                             "instead of transposing");
    byNoteButton.onClick = [this] {
        processor.setSelectPatternsByNote (! bank.selectByNote);
        refresh();
    };
    chainButton.setTooltip ("Chain mode: the chain plays through with the transport and loops");
    chainButton.onClick = [this] {
        processor.setChainMode (! bank.chainOn);
        refresh();
    };
    for (auto* b : { &byNoteButton, &chainButton })
    {
        // One handler serves both buttons. isChain is worked out when the menu opens and copied
        // into the callbacks, so each of them still knows its button when it runs later.
        b->onContextMenu = [this, b] {
            const bool isChain = b == &chainButton;
            const EditableValue value {
                isChain ? "Chain mode" : "Select patterns by note",
                [this, isChain] { return (isChain ? bank.chainOn : bank.selectByNote) ? juce::String ("On") : "Off"; },
                [this, isChain] {
                    isChain ? processor.setChainMode (false) : processor.setSelectPatternsByNote (false);
                    refresh();
                },
                [this, isChain] (const juce::String& text) {
                    const auto t = text.trim();
                    // Only "on" and "off" count, in either case. With any other text the setting
                    // stays as it is.
                    if (t.equalsIgnoreCase ("on") || t.equalsIgnoreCase ("off"))
                        isChain ? processor.setChainMode (t.equalsIgnoreCase ("on"))
                                : processor.setSelectPatternsByNote (t.equalsIgnoreCase ("on"));
                    refresh();
                }
            };
            menus.create (value, [this, value] { menus.showTypeValueDialog (value); })
                .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (b));
        };
        addAndMakeVisible (*b);
    }

    chainText.setTooltip ("The chain: slots in order, each with an optional repeat count, such as A1x2, A2, B3. "
                          "Click to type it");
    chainText.onClick = [this] { askForChain(); };
    addAndMakeVisible (chainText);

    fileButton.setTooltip ("Save the bank as a file, or load one (kept beside your patterns)");
    fileButton.onClick = [this] { showFileMenu(); };
    addAndMakeVisible (fileButton);

    // As on the rest of the page, nothing takes keyboard focus: keys keep reaching the host.
    FocusFree<juce::Component>::keepFocusAway (*this);
    for (auto* b : { &byNoteButton, &chainButton })
        b->setClickingTogglesState (false);

    refresh();
}

PatternBankGrid::~PatternBankGrid() = default;

void PatternBankGrid::refresh (bool patternEdited)
{
    const int nextPlaying = processor.getPlayingSlot();
    const int nextQueued = processor.getQueuedSlot();
    // The count is read before the bank is copied. If it reads 7 and a change makes it 8 before
    // the copy, shownChanges keeps 7, so the next call sees a difference and reads again. The
    // other order could miss that change.
    const auto changes = processor.getPatternBankChangeCount();
    // bankRead forces the first read, since shownChanges starts at 0 and the processor's count may
    // be 0 as well.
    const bool bankChanged = patternEdited || changes != shownChanges || ! bankRead;
    // This is called on every timer tick, so it leaves without copying or repainting when nothing
    // has moved.
    if (! bankChanged && nextPlaying == playing && nextQueued == queued)
        return;

    if (bankChanged)
    {
        bank = processor.getPatternBank();
        shownChanges = changes;
        bankRead = true;
        showControls();
    }
    playing = nextPlaying;
    queued = nextQueued;
    for (auto& s : slots)
        s->repaint();
}

void PatternBankGrid::showControls()
{
    // Marks the controls as being filled until the function returns; the setter then restores the
    // old value, whichever way it is left.
    const juce::ScopedValueSetter<bool> quiet (showing, true);
    boundaryBox.setSelectedItemIndex (static_cast<int> (bank.boundary), juce::dontSendNotification);
    byNoteButton.setToggleState (bank.selectByNote, juce::dontSendNotification);
    chainButton.setToggleState (bank.chainOn, juce::dontSendNotification);
    const auto text = juce::String (bank.chain.format());
    chainText.setButtonText (text.isEmpty() ? juce::String ("no chain") : text);
    chainText.setColour (juce::TextButton::textColourOffId, text.isEmpty() ? Palette::textDim : Palette::text);
    for (int i = 0; i < PatternSlots::count; ++i)
        slots[static_cast<size_t> (i)]->setTooltip (tooltipFor (i));
}

bool PatternBankGrid::holdsPattern (int slot) const
{
    const auto i = static_cast<size_t> (slot);
    // A name alone is enough: a slot with the default pattern and a label counts as holding one,
    // so it gets the mark and its Clear item is enabled.
    return bank.slots[i] != Pattern() || ! bank.labels[i].empty();
}

juce::String PatternBankGrid::tooltipFor (int slot) const
{
    // Labels are kept as UTF-8 bytes, and reading them as plain characters would garble accented
    // names.
    const auto label = juce::String::fromUTF8 (bank.labels[static_cast<size_t> (slot)].c_str());
    auto text = slotName (slot);
    if (label.isNotEmpty())
        text << ": " << label;
    else if (! holdsPattern (slot))
        text << " (empty)";
    return text + ". Click to play it from the next boundary; right-click for its menu";
}

//==============================================================================
juce::PopupMenu PatternBankGrid::createSlotMenu (int slot)
{
    // Each item acts itself, so that the menu may outlive the strip: the page can close under it.
    juce::Component::SafePointer<PatternBankGrid> self (this);
    // Makes the action for one menu item, with the slot and id copied in. If the strip has gone by
    // the time the item is chosen, the action does nothing.
    const auto item = [self, slot] (int id) {
        return [self, slot, id] {
            if (self != nullptr)
                self->performSlotItem (slot, id);
        };
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("Slot " + slotName (slot));
    menu.addItem ("Copy", item (copyItem));
    menu.addItem ("Paste", processor.hasCopiedSlot(), false, item (pasteItem));
    menu.addItem ("Clear", holdsPattern (slot), false, item (clearItem));
    menu.addItem ("Rename...", item (renameItem));
    menu.addSeparator();

    juce::PopupMenu factory;
    // Ids carry the index: the third factory pattern gets 100 + 2 = 102, and performSlotItem
    // subtracts 100 to find it again.
    for (size_t i = 0; i < factoryPatterns.size(); ++i)
        factory.addItem (juce::String (std::string (factoryPatterns[i].name)), item (firstFactoryItem + static_cast<int> (i)));
    menu.addSubMenu ("Load factory pattern", factory);

    // The names are kept as listed, so that id 1001 still means the second name shown even if the
    // folder changes while the menu is open. Creating another slot menu replaces the list.
    listedUserPatterns = userPatterns != nullptr ? userPatterns->names() : juce::StringArray();
    juce::PopupMenu yours;
    for (int i = 0; i < listedUserPatterns.size(); ++i)
        yours.addItem (listedUserPatterns[i], item (firstUserItem + i));
    menu.addSubMenu ("Load your pattern", yours, ! listedUserPatterns.isEmpty());
    return menu;
}

void PatternBankGrid::performSlotItem (int slot, int itemId)
{
    if (slot < 0 || slot >= PatternSlots::count)
        return;

    // User ids are tested before factory ids because 1000 and up also pass the test for 100 and
    // up. An id that fits no range changes nothing.
    if (itemId == copyItem)
        processor.copySlot (slot);
    else if (itemId == pasteItem)
        processor.pasteSlot (slot);
    else if (itemId == clearItem)
        processor.clearSlot (slot);
    else if (itemId == renameItem)
        askToRename (slot);
    else if (itemId >= firstUserItem && itemId - firstUserItem < listedUserPatterns.size())
    {
        const auto name = listedUserPatterns[itemId - firstUserItem];
        Pattern p;
        // The pattern reaches the slot only after a successful load, so an unreadable file leaves
        // the slot as it was and the user is told.
        if (userPatterns != nullptr && userPatterns->load (name, p))
            processor.loadPatternIntoSlot (slot, p, name);
        else
            tell ("Load pattern", "The pattern \"" + name + "\" could not be read.");
    }
    else if (itemId >= firstFactoryItem && itemId - firstFactoryItem < static_cast<int> (factoryPatterns.size()))
    {
        const auto name = factoryPatterns[static_cast<size_t> (itemId - firstFactoryItem)].name;
        Pattern p;
        if (makeFactoryPattern (name, p))
            processor.loadPatternIntoSlot (slot, p, juce::String (std::string (name)));
    }
    // After a rename item this runs before the dialog is answered; the dialog's own callback
    // refreshes again once the name is set.
    refresh();
}

void PatternBankGrid::askToRename (int slot)
{
    if (slot < 0 || slot >= PatternSlots::count)
        return;
    juce::Component::SafePointer<PatternBankGrid> self (this);
    // The reset callback is left empty because the dialog uses just the name, the current text and
    // typed.
    menus.showTypeValueDialog ({ "Name of " + slotName (slot),
                                 [self, slot] {
                                     return self == nullptr ? juce::String()
                                                            : juce::String::fromUTF8 (self->bank.labels[static_cast<size_t> (slot)].c_str());
                                 },
                                 {},
                                 [self, slot] (const juce::String& text) {
                                     if (self == nullptr)
                                         return;
                                     self->processor.renameSlot (slot, text.trim());
                                     self->refresh();
                                 } });
}

void PatternBankGrid::askForChain()
{
    juce::Component::SafePointer<PatternBankGrid> self (this);
    menus.showTypeValueDialog ({ "Chain (such as A1x2, A2, B3)",
                                 [self] { return self == nullptr ? juce::String() : juce::String (self->bank.chain.format()); },
                                 {},
                                 [self] (const juce::String& text) {
                                     if (self == nullptr)
                                         return;
                                     // parse gives no chain for a text it cannot read; the old
                                     // chain then stays, and the refresh below is harmless.
                                     if (const auto chain = PatternChain::parse (text.toStdString()))
                                         self->processor.setPatternChain (*chain);
                                     self->refresh();
                                 } });
}

//==============================================================================
void PatternBankGrid::showFileMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const bool canFile = userPatterns != nullptr;
    menu.addItem (1, "Save bank...", canFile);
    menu.addItem (2, "Load bank...", canFile);
    juce::Component::SafePointer<PatternBankGrid> self (this);
    // Item 0 means the menu was dismissed without a choice. The strip is checked first because
    // self must not be followed once it is null.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fileButton), [self] (int item) {
        if (self == nullptr || item == 0 || self->userPatterns == nullptr)
            return;
        const bool saving = item == 1;
        const auto folder = self->userPatterns->getFolder();
        // The folder may not exist until something is saved, and the chooser should open inside
        // it.
        folder.createDirectory();
        // The chooser must live until its callback runs, and launchAsync returns at once, so it is
        // a member and not a local.
        self->chooser = std::make_unique<juce::FileChooser> (saving ? "Save bank" : "Load bank",
                                                             folder.getChildFile (saving ? juce::String ("Bank")
                                                                                                + PatternBankFile::extension
                                                                                         : juce::String()),
                                                             juce::String ("*") + PatternBankFile::extension);
        const auto modes = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting
                                  : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        self->chooser->launchAsync (modes, [self, saving] (const juce::FileChooser& chosen) {
            // A cancelled chooser gives a default File, which ends the matter here.
            auto file = chosen.getResult();
            if (self == nullptr || file == juce::File())
                return;
            // withFileExtension replaces what follows the last dot, so a typed "Bank.old" is saved
            // as "Bank" with the bank extension.
            if (saving)
                self->saveBankTo (file.hasFileExtension (PatternBankFile::extension)
                                      ? file
                                      : file.withFileExtension (PatternBankFile::extension));
            else
                self->loadBankFrom (file);
        });
    });
}

void PatternBankGrid::saveBankTo (const juce::File& file)
{
    // The bank is fetched from the processor again, not taken from the strip's copy, which may be
    // a tick behind.
    if (! PatternBankFile::save (processor.getPatternBank(), file))
        tell ("Save bank", "The bank could not be written to " + file.getFullPathName() + ".");
}

bool PatternBankGrid::loadBankFrom (const juce::File& file)
{
    // The file is read completely before the processor is touched, so a failed load leaves the
    // present bank in place and returns false.
    const auto loaded = PatternBankFile::load (file);
    if (! loaded)
    {
        tell ("Load bank", file.getFileName() + " is no bank this version can read.");
        return false;
    }
    processor.setPatternBank (*loaded, "Load bank");
    refresh();
    return true;
}

void PatternBankGrid::tell (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, this);
}

//==============================================================================
void PatternBankGrid::Slot::paint (juce::Graphics& g)
{
    // Painting uses the strip's copy and its stored slot numbers, so it makes no call to the
    // processor. A playing or queued number of -1 matches no slot.
    const auto& b = grid.bank;
    const bool isPlaying = slot == grid.playing;
    const bool isQueued = slot == grid.queued && ! isPlaying;
    const bool isCurrent = slot == b.current;
    const bool holds = grid.holdsPattern (slot);
    const auto area = getLocalBounds().toFloat().reduced (1.0f);

    // Lit green where heard, as the playing step is; otherwise the lanes' dark cell.
    g.setColour (isPlaying ? Palette::accent : Palette::panel);
    g.fillRoundedRectangle (area, 3.0f);

    // One outline is drawn, the first that applies: a slot that is both queued and current shows
    // the queued one.
    if (isQueued)
    {
        g.setColour (Palette::hot);
        g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 2.0f);
    }
    else if (isCurrent)
    {
        g.setColour (isPlaying ? Palette::popup : Palette::text);
        g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.5f);
    }
    else
    {
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }

    // A slot that holds a pattern: a short bar under its name.
    if (holds)
    {
        g.setColour (isPlaying ? Palette::popup : Palette::osc);
        // In a cell 35 wide and 22 high, area runs from 1 to 34 and from 1 to 21, so the bar spans
        // x 11.5 to 23.5 and y 17 to 19.
        g.fillRect (juce::Rectangle<float> (area.getCentreX() - 6.0f, area.getBottom() - 4.0f, 12.0f, 2.0f));
    }

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    // On the lit fill the name takes the popup colour. Otherwise it is bright for a slot that
    // holds a pattern or is current, and dim for the rest.
    g.setColour (isPlaying ? Palette::popup : holds || isCurrent ? Palette::text : Palette::textDim);
    g.drawText (slotName (slot), getLocalBounds().withTrimmedBottom (3), juce::Justification::centred);
}

void PatternBankGrid::Slot::mouseDown (const juce::MouseEvent& e)
{
    // Returns before the selection below, so opening the menu never switches patterns.
    if (e.mods.isPopupMenu())
    {
        grid.createSlotMenu (slot).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
        return;
    }
    // The second press of a double-click arrives with a count of 2 and is skipped. A double-click
    // therefore selects the slot once, on its first press, and then opens the rename dialog.
    if (e.getNumberOfClicks() == 1)
    {
        grid.processor.selectSlot (slot);
        grid.refresh();
    }
}

void PatternBankGrid::Slot::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        grid.askToRename (slot);
}

//==============================================================================
void PatternBankGrid::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (Palette::textDim);
    g.drawText ("BANK", juce::Rectangle<int> (0, 0, StepLanes::laneLabelWidth - 6, getHeight()),
                juce::Justification::centredRight);
}

void PatternBankGrid::resized()
{
    // The slots start where the step lanes do, two groups of eight with a gap between them.
    int x = StepLanes::laneLabelWidth;
    // With 16 slots in rows of 8, a row takes 8 x 36 = 288 pixels. The second group starts 296
    // pixels after the first slot's left edge, and x ends 584 past the label.
    constexpr int slotWidth = 35;
    for (int i = 0; i < PatternSlots::count; ++i)
    {
        if (i == PatternSlots::perRow)
            x += 8;
        slots[static_cast<size_t> (i)]->setBounds (x, 0, slotWidth, getHeight());
        x += slotWidth + 1;
    }

    // The controls fill the rest from the right edge in.
    auto right = getLocalBounds().withTrimmedLeft (x + 10);
    // Each call cuts its piece off the right end of what remains, so the order here is the reverse
    // of how the controls read from left to right.
    fileButton.setBounds (right.removeFromRight (56));
    right.removeFromRight (6);
    chainText.setBounds (right.removeFromRight (170));
    right.removeFromRight (4);
    chainButton.setBounds (right.removeFromRight (64));
    right.removeFromRight (6);
    byNoteButton.setBounds (right.removeFromRight (76));
    right.removeFromRight (6);
    // The box comes last and takes what is left, up to 120 pixels, so it is the first to shrink:
    // with 80 left it is 80 wide.
    boundaryBox.setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 120)));
}

} // namespace brelvanix::ui
