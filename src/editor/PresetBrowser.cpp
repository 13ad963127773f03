/*
 * Shows the preset library as a filtered list and turns keys, clicks and dialog answers into
 * loads, stars, renames and deletes. reload() reads names and stars into all, and applyFilter()
 * copies what the search lets through into shown, which every row number here indexes. Selection
 * is carried across a rebuild by name, since rows shift. Sounds change through load(), and
 * onPresetChanged tells the owner. applyFilter() writes the count into the status line, so a
 * method with its own message sets it after the last refresh.
 */
#include "editor/PresetBrowser.h"

#include "editor/KeyboardDialog.h"
#include "editor/Palette.h"
#include "presets/PresetManager.h"

namespace brelvanix::ui
{
namespace
{
constexpr int margin = 10;
// Both the list and resized() use this height; resized() cuts the list to a multiple of it.
constexpr int rowHeight = 22;
// Measured from the right edge, both for the category text in a row and for its heading, so that
// the two stay in line.
constexpr int categoryColumnWidth = 170;

const juce::String starGlyph = juce::String::charToString ((juce::juce_wchar) 0x2605);  // filled star
const juce::String emptyStar = juce::String::charToString ((juce::juce_wchar) 0x2606);  // outlined star

// Gives an empty text for renamed and for unchanged alike, so a caller that must tell those two
// apart has to look at the result itself.
juce::String renameRefusal (PresetManager::RenameResult result, const juce::String& to)
{
    using R = PresetManager::RenameResult;
    switch (result)
    {
        case R::renamed:
        case R::unchanged: return {};
        case R::missing: return "That preset's file is gone: the list was read again.";
        case R::factory: return "Factory presets stay as shipped, and their folder holds only them: choose another name.";
        case R::refusedName:
            return "\"" + to + "\" cannot be a preset name on every system: leave out the characters \\ : * ? \" < > |, "
                   "empty folder levels, \".\" and \"..\", a dot or space at the end of a level, and names Windows keeps "
                   "for itself (CON, PRN, AUX, NUL, COM1, LPT1 ...).";
        case R::taken: return "A preset named \"" + to + "\" exists already: choose another name.";
        case R::failed: return "The preset folder could not be changed: the disk may be full or write-protected.";
    }
    return {};
}
} // namespace

bool PresetBrowser::SearchField::keyPressed (const juce::KeyPress& key)
{
    // The keys handled here return true even when nothing could be moved or loaded, so they go
    // neither to the text editor nor to a parent.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        browser.moveSelection (key == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        browser.loadSelectedAndClose();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        // The owner may remove the browser in this call, and this field with it: nothing after it
        // may touch a member.
        if (browser.onClose != nullptr)
            browser.onClose();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

PresetBrowser::PresetBrowser (PresetManager& presets, PresetFavourites stars)
    : manager (presets), favourites (std::move (stars))
{
    title.setFont (juce::Font (15.0f, juce::Font::bold | juce::Font::italic));
    title.setColour (juce::Label::textColourId, Palette::accent.brighter (0.2f));
    addAndMakeVisible (title);

    search.setTextToShowWhenEmpty ("Type to search names and categories", Palette::textDim);
    search.setTooltip ("Type to filter by name and category; Up and Down audition, Return loads, Esc closes");
    search.setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    search.setColour (juce::TextEditor::outlineColourId, Palette::outline);
    search.setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    search.setColour (juce::TextEditor::textColourId, Palette::text);
    search.setEscapeAndReturnKeysConsumed (false);
    // getSelectedName() hands over a copy made before applyFilter() clears shown, so the name
    // outlives the row it came from.
    search.onTextChange = [this] { applyFilter (getSelectedName()); };
    addAndMakeVisible (search);

    favouritesOnly.setTooltip ("Show only the presets you starred");
    favouritesOnly.onClick = [this] { applyFilter (getSelectedName()); };
    addAndMakeVisible (favouritesOnly);

    for (auto* heading : { &nameHeading, &categoryHeading })
    {
        heading->setFont (juce::Font (10.5f, juce::Font::bold));
        heading->setColour (juce::Label::textColourId, Palette::textDim);
        addAndMakeVisible (heading);
    }

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, Palette::panel.darker (0.35f));
    list.setColour (juce::ListBox::outlineColourId, Palette::outline);
    list.setOutlineThickness (1);
    list.setTitle ("Presets");
    addAndMakeVisible (list);

    status.setColour (juce::Label::textColourId, Palette::textDim);
    status.setFont (juce::Font (11.5f));
    // A scale of 1 keeps long messages at their normal letter width: they are cut short rather
    // than squeezed.
    status.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (status);

    loadButton.setTooltip ("Load the selected preset (Return)");
    renameButton.setTooltip ("Rename or move the selected preset of yours");
    deleteButton.setTooltip ("Delete the selected preset of yours");
    restoreButton.setTooltip ("Write the factory presets back as shipped (asks first)");
    closeButton.setTooltip ("Close the browser (Esc)");
    loadButton.onClick = [this] { loadSelectedAndClose(); };
    renameButton.onClick = [this] { showRenameDialog(); };
    deleteButton.onClick = [this] { showDeleteDialog(); };
    restoreButton.onClick = [this] { if (onRestoreFactory != nullptr) onRestoreFactory(); };
    closeButton.onClick = [this] { if (onClose != nullptr) onClose(); };
    for (auto* button : { &loadButton, &renameButton, &deleteButton, &restoreButton, &closeButton })
        addAndMakeVisible (button);

    // Only the search field takes the keyboard: a click on a row or a button leaves it there.
    for (auto* child : getChildren())
    {
        // This covers the direct children only; the list's own viewport and children are dealt
        // with below.
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
    list.getViewport()->setWantsKeyboardFocus (false);
    for (auto* child : list.getChildren())
        child->setMouseClickGrabsKeyboardFocus (false);
    // The loop over the children switched the search field off as well, so these two calls must
    // come after it.
    search.setWantsKeyboardFocus (true);
    search.setMouseClickGrabsKeyboardFocus (true);

    // Comes last because it fills the list, the status line and the buttons set up above. Nothing
    // is selected yet, so the manager's current preset becomes the selected row.
    reload();
}

PresetBrowser::~PresetBrowser()
{
    // A dialog is a window of its own and can still be open when the browser goes. Dialogs already
    // closed have left a null pointer here and are passed over.
    for (auto& dialog : openDialogs)
        if (auto* window = dialog.getComponent())
        {
            window->setLookAndFeel (nullptr);
            // Result 0 is the same as Cancel, and the dialog's callback finds its pointer to the
            // browser null and does nothing.
            window->exitModalState (0);
        }
    // The list is a member and is destroyed after this body, so it must not keep calling a browser
    // that is already half gone.
    list.setModel (nullptr);
}

void PresetBrowser::reload()
{
    const auto stars = favourites.load();
    all.clear();

    for (const auto& name : manager.getAllPresets())
    {
        Entry entry;
        entry.name = name;
        // Splits at the last slash: in "Factory/Bass/Knock Acid" it is at index 12, which gives
        // the title "Knock Acid" and the category "Factory/Bass". Without a slash the index is -1
        // and the whole name is the title.
        const auto slash = name.lastIndexOfChar ('/');
        entry.title = slash >= 0 ? name.substring (slash + 1) : name;
        entry.category = slash >= 0 ? name.substring (0, slash) : juce::String();
        entry.factory = PresetManager::isFactoryPreset (name);
        entry.favourite = stars.contains (name);
        all.push_back (std::move (entry));
    }

    // Only all has been rebuilt so far; shown still holds the old rows, so the selected row can
    // still be turned into its name. Calling applyFilter() first would lose it.
    const auto selected = getSelectedName();
    applyFilter (selected.isNotEmpty() ? selected : manager.getCurrentPresetName());
}

// Rebuilds shown in the order of all and selects keepSelected again if it is still let through. It
// selects without loading, so typing never changes the sound.
void PresetBrowser::applyFilter (const juce::String& keepSelected)
{
    // Two spaces in a row yield an empty word, which the test below skips. "bass acid" finds
    // "Knock Acid" in "Factory/Bass": one word is in the category, the other in the title.
    const auto words = juce::StringArray::fromTokens (search.getText().trim(), " ", {});
    const auto starredOnly = favouritesOnly.getToggleState();
    shown.clear();

    for (const auto& entry : all)
    {
        if (starredOnly && ! entry.favourite)
            continue;

        bool matches = true;
        for (const auto& word : words)
            if (word.isNotEmpty() && ! entry.title.containsIgnoreCase (word) && ! entry.category.containsIgnoreCase (word))
                matches = false;

        if (matches)
            shown.push_back (entry);
    }

    // The list must learn the new row count before a row is selected, because it ignores rows
    // beyond the count it knows.
    list.updateContent();

    // Stays -1 when the filter has dropped the preset. With words typed, row 0 then takes its
    // place; with none, nothing is selected and the buttons that need a row go grey.
    int row = -1;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].name == keepSelected)
            row = (int) i;

    // While typing, the first match is the one Return loads.
    if (row < 0 && ! shown.empty() && words.size() > 0)
        row = 0;

    if (row >= 0)
    {
        list.selectRow (row, false, true);
        list.scrollToEnsureRowIsOnscreen (row);
    }
    else
    {
        list.deselectAllRows();
    }

    status.setText (juce::String ((int) shown.size()) + " of " + juce::String ((int) all.size()) + " presets",
                    juce::dontSendNotification);
    updateButtons();
    list.repaint();
}

int PresetBrowser::getSelectedRow() const
{
    // The list can briefly hold a row from before shown was rebuilt. Such a row counts as no
    // selection, so callers may index shown with any result that is not negative.
    const auto row = list.getSelectedRow();
    return juce::isPositiveAndBelow (row, (int) shown.size()) ? row : -1;
}

juce::String PresetBrowser::getSelectedName() const
{
    const auto row = getSelectedRow();
    return row >= 0 ? shown[(size_t) row].name : juce::String();
}

void PresetBrowser::setSearchText (const juce::String& text)
{
    // No change message is sent, so the filter runs once, by the direct call below, and the rows
    // are up to date on return.
    search.setText (text, false);
    applyFilter (getSelectedName());
}

void PresetBrowser::setFavouritesOnly (bool only)
{
    // The synchronous notification runs the button's onClick, which applies the filter before this
    // returns. If the state is already the one asked for, nothing is filtered.
    favouritesOnly.setToggleState (only, juce::sendNotificationSync);
}

void PresetBrowser::updateButtons()
{
    const auto row = getSelectedRow();
    // The row is tested first, as -1 must not reach the index.
    const auto own = row >= 0 && ! shown[(size_t) row].factory;
    loadButton.setEnabled (row >= 0);
    renameButton.setEnabled (own);
    deleteButton.setEnabled (own);
}

void PresetBrowser::toggleFavourite (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto name = shown[(size_t) row].name;
    const auto star = ! shown[(size_t) row].favourite;

    // Written to the settings before the lists change, so that a star that could not be kept does
    // not appear in the row.
    if (! favourites.set (name, star))
    {
        status.setText ("The star could not be kept: the settings file could not be written.", juce::dontSendNotification);
        return;
    }

    // all and shown hold separate copies of each entry: shown is what gets painted, all is what
    // the next filter reads. Changing only one would make the star flip back or show late.
    for (auto* entries : { &all, &shown })
        for (auto& entry : *entries)
            if (entry.name == name)
                entry.favourite = star;

    // With the starred-only filter on, a preset just unstarred has to leave the list at once.
    if (favouritesOnly.getToggleState())
        applyFilter (getSelectedName());
    list.repaintRow (row);
}

void PresetBrowser::selectRow (int row, bool audition)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    list.selectRow (row, false, true);
    list.scrollToEnsureRowIsOnscreen (row);
    updateButtons();

    if (audition)
        load (shown[(size_t) row].name);
}

void PresetBrowser::moveSelection (int delta)
{
    if (shown.empty())
        return;

    // With 5 rows and none selected, Down goes to row 0 and Up to row 4. From row 4, Down gives 5,
    // which is limited to 4.
    const auto row = getSelectedRow();
    const auto next = row < 0 ? (delta > 0 ? 0 : (int) shown.size() - 1)
                              : juce::jlimit (0, (int) shown.size() - 1, row + delta);

    // At either end the row does not change, so holding an arrow key there does not load the same
    // preset over and over.
    if (next != row)
        selectRow (next, true);
}

void PresetBrowser::load (const juce::String& name)
{
    if (manager.loadPreset (name))
        status.setText ("Loaded \"" + name + "\"", juce::dontSendNotification);
    else
        status.setText ("\"" + name + "\" could not be loaded (not a preset of this instrument): the sound stays.",
                        juce::dontSendNotification);

    // Called after a failed load too, so the owner must not take it as proof that the preset
    // changed.
    if (onPresetChanged != nullptr)
        onPresetChanged();
    // The whole list, because the mark of the current preset leaves one row and appears on
    // another.
    list.repaint();
}

void PresetBrowser::loadSelectedAndClose()
{
    const auto name = getSelectedName();
    if (name.isEmpty())
        return;

    // A preset already auditioned is current: Return keeps it rather than loading it once more.
    if (manager.getCurrentPresetName() != name || manager.soundDiffersFromPreset())
        load (name);

    // If another preset is still current, the load did not go through: the browser stays open and
    // its status line tells why. Closing comes last, since the owner may remove the browser.
    if (manager.getCurrentPresetName() == name && onClose != nullptr)
        onClose();
}

//==============================================================================
std::unique_ptr<juce::AlertWindow> PresetBrowser::createRenameDialog()
{
    // Checked here as well as in updateButtons(), because this can be called without going through
    // the button.
    const auto row = getSelectedRow();
    if (row < 0 || shown[(size_t) row].factory)
        return nullptr;

    auto window = std::make_unique<KeyboardDialog> ("Rename Preset",
                                                    "A new name for \"" + shown[(size_t) row].name
                                                        + "\" (\"/\" between folders moves it):",
                                                    juce::MessageBoxIconType::NoIcon, getTopLevelComponent());
    window->addTextEditor ("name", shown[(size_t) row].name, "Name");
    window->setFieldForTyping ("name");
    // The values 1 and 0 are the results that the callback in showRenameDialog() receives; only 1
    // renames.
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBrowser::showRenameDialog()
{
    auto dialog = createRenameDialog();
    if (dialog == nullptr)
        return;

    // From here the window belongs to the modal state: the last argument of enterModalState() has
    // it deleted once dismissed. That happens after the callback, which can therefore still read
    // the text field.
    auto* window = dialog.release();
    adoptDialog (*window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [browser = juce::Component::SafePointer<PresetBrowser> (this), window] (int result)
                                 {
                                     if (browser == nullptr)
                                         return;
                                     if (result == 1)
                                         browser->renameSelected (window->getTextEditorContents ("name"));
                                     // Runs after Cancel too, so that the keyboard returns to the
                                     // search field whatever the answer.
                                     browser->focusSearch();
                                 }),
                             true);
}

// The text returned is also empty when nothing is selected, when the new name is blank and when it
// equals the old one; in those cases the list and the status line stay as they are.
juce::String PresetBrowser::renameSelected (const juce::String& newName)
{
    const auto from = getSelectedName();
    const auto to = newName.trim();
    if (from.isEmpty() || to.isEmpty())
        return {};

    const auto result = manager.renamePreset (from, to);
    const auto refusal = renameRefusal (result, to);

    if (result == PresetManager::RenameResult::renamed)
    {
        // Stars are kept by name, so the star has to move before reload() reads the settings
        // again.
        favourites.rename (from, to);
        // The search that found the old name may not find the new one: the whole list shows again,
        // the renamed preset selected.
        search.setText ({}, false);
        list.deselectAllRows();
        reload();
        // reload() went by the manager's current preset, which need not be the renamed one; this
        // second pass selects the new name. The starred-only filter still applies.
        applyFilter (to);
        status.setText ("Renamed \"" + from + "\" to \"" + to + "\"", juce::dontSendNotification);
        if (onPresetChanged != nullptr)
            onPresetChanged();
    }
    else if (refusal.isNotEmpty())
    {
        // The row stands for a file that no longer exists, so the list is read again, and before
        // the message is set, as reload() overwrites the status line.
        if (result == PresetManager::RenameResult::missing)
            reload();
        status.setText (refusal, juce::dontSendNotification);
    }

    return refusal;
}

std::unique_ptr<juce::AlertWindow> PresetBrowser::createDeleteDialog()
{
    const auto row = getSelectedRow();
    if (row < 0 || shown[(size_t) row].factory)
        return nullptr;

    auto window = std::make_unique<KeyboardDialog> ("Delete Preset",
                                                    "Permanently delete \"" + shown[(size_t) row].name
                                                        + "\"? This can't be undone.",
                                                    juce::MessageBoxIconType::WarningIcon, getTopLevelComponent());
    window->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBrowser::showDeleteDialog()
{
    auto dialog = createDeleteDialog();
    if (dialog == nullptr)
        return;

    auto* window = dialog.release();
    adoptDialog (*window);
    // The callback holds no name: deleteSelected() takes the row selected when the answer comes,
    // so the selection must not move while the question is open.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [browser = juce::Component::SafePointer<PresetBrowser> (this)] (int result)
                                 {
                                     if (browser == nullptr)
                                         return;
                                     if (result == 1)
                                         browser->deleteSelected();
                                     browser->focusSearch();
                                 }),
                             true);
}

void PresetBrowser::deleteSelected()
{
    // Both are taken before anything changes: the name is needed after its entry has gone, and the
    // row decides what is selected next.
    const auto name = getSelectedName();
    const auto row = getSelectedRow();
    if (name.isEmpty() || PresetManager::isFactoryPreset (name))
        return;

    if (! manager.deletePreset (name))
    {
        status.setText ("\"" + name + "\" could not be deleted.", juce::dontSendNotification);
        return;
    }

    // As the preset bar's Del: the sound stays, under the name Init.
    if (manager.getCurrentPresetName() == name)
        manager.renameToInitKeepingTheSound();

    favourites.set (name, false);
    // With no selection left, reload() does not look for the deleted name.
    list.deselectAllRows();
    reload();
    // Keeps the place in the list: after deleting row 1 the preset that moved up into row 1 is
    // selected, and after deleting row 4 of 5 it is row 3, the new last one. It is not auditioned,
    // so the sound stays.
    if (! shown.empty())
        selectRow (juce::jmin (row, (int) shown.size() - 1), false);
    status.setText ("Deleted \"" + name + "\"", juce::dontSendNotification);
    if (onPresetChanged != nullptr)
        onPresetChanged();
}

void PresetBrowser::adoptDialog (juce::AlertWindow& window)
{
    // Set before the window is shown. The destructor takes it off again if the dialog is still
    // open.
    window.setLookAndFeel (&getLookAndFeel());
    // Dismissed dialogs have been deleted and left null pointers; dropping them here keeps the
    // array from growing with each dialog.
    openDialogs.removeIf ([] (const auto& dialog) { return dialog == nullptr; });
    openDialogs.add (&window);
}

//==============================================================================
int PresetBrowser::getNumRows()
{
    return (int) shown.size();
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the end of its content, so the index is checked before use.
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto& entry = shown[(size_t) row];
    // Current and selected are separate: typing selects the first match without loading it, so the
    // lit row and the highlighted row can differ.
    const auto current = entry.name == manager.getCurrentPresetName();

    if (selected)
    {
        g.setColour (Palette::accent.withAlpha (0.22f));
        g.fillRect (0, 0, width, height);
    }
    else if (row % 2 == 1)
    {
        g.setColour (Palette::panel.withAlpha (0.5f));
        g.fillRect (0, 0, width, height);
    }

    // The current preset: a bar at the left edge and its name in the accent colour.
    if (current)
    {
        g.setColour (Palette::accent);
        g.fillRect (0, 2, 3, height - 4);
    }

    g.setFont (juce::Font ((float) height * 0.72f));
    g.setColour (entry.favourite ? Palette::osc : Palette::textDim.withAlpha (0.55f));
    // Drawn from x 4 to 26, within the 28 pixels that isOnStar() accepts as a click on the star.
    g.drawText (entry.favourite ? starGlyph : emptyStar, 4, 0, starColumnWidth - 6, height, juce::Justification::centred);

    // In a row 500 wide the category starts at 330; the title starts at 28 and is 296 wide, ending
    // at 324, so 6 pixels stay free between them.
    const auto categoryX = width - categoryColumnWidth;
    g.setFont (juce::Font ((float) height * 0.6f, current ? juce::Font::bold : juce::Font::plain));
    g.setColour (current ? Palette::accent : Palette::text);
    g.drawText (entry.title, starColumnWidth, 0, categoryX - starColumnWidth - 6, height, juce::Justification::centredLeft, true);

    g.setFont (juce::Font ((float) height * 0.55f));
    g.setColour (entry.factory ? Palette::textDim : Palette::voice.withAlpha (0.85f));
    g.drawText (entry.category.isEmpty() ? juce::String ("-") : entry.category, categoryX, 0, categoryColumnWidth - 6, height,
                juce::Justification::centredLeft, true);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // The event's x is relative to the row, the same origin the star is painted from.
    if (isOnStar (e.x))
        toggleFavourite (row);
    else
        selectRow (row, true);
    focusSearch();
}

void PresetBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (isOnStar (e.x))
        return;
    // The first click of the pair has already auditioned the preset, so this only selects;
    // loadSelectedAndClose() then finds it current and closes without another load.
    selectRow (row, false);
    loadSelectedAndClose();
}

void PresetBrowser::returnKeyPressed (int)
{
    // The row passed in is not needed, since the selection decides what is loaded.
    loadSelectedAndClose();
}

juce::String PresetBrowser::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return {};
    return shown[(size_t) row].name + (shown[(size_t) row].factory ? " (factory)" : "")
           + ": click to audition, double-click to load; click the star to keep it among your favourites";
}

//==============================================================================
void PresetBrowser::focusSearch()
{
    // A component that is not on screen cannot take the keyboard, and the two callbacks below can
    // arrive before it is.
    if (! isShowing())
        return;

    // The click that opened the browser went to the editor's window; where the window system has
    // not handed that window the keyboard (a plug-in window inside a host's), it is asked for.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    search.grabKeyboardFocus();
}

void PresetBrowser::visibilityChanged()
{
    focusSearch();
}

// Together with visibilityChanged() this covers both orders, shown and then added or added and
// then shown: the later of the two finds the browser on screen.
void PresetBrowser::parentHierarchyChanged()
{
    focusSearch();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Palette::popup);
    g.setColour (Palette::accent.withAlpha (0.5f));
    g.drawRect (getLocalBounds(), 1);
}

void PresetBrowser::resized()
{
    // Each strip is cut off what the previous ones left of r, so the order of the cuts is the
    // layout and the list gets the rest.
    auto r = getLocalBounds().reduced (margin);

    auto top = r.removeFromTop (26);
    title.setBounds (top.removeFromLeft (90));
    favouritesOnly.setBounds (top.removeFromRight (110));
    top.removeFromRight (8);
    search.setBounds (top);
    r.removeFromTop (6);

    auto headings = r.removeFromTop (16);
    // Starts 4 pixels before the title column, because a label draws its text a little inside its
    // bounds.
    nameHeading.setBounds (headings.withTrimmedLeft (starColumnWidth - 4).withWidth (120));
    categoryHeading.setBounds (headings.withTrimmedLeft (headings.getWidth() - categoryColumnWidth - 4));

    auto bottom = r.removeFromBottom (26);
    r.removeFromBottom (4);
    status.setBounds (r.removeFromBottom (20));
    // At the preferred height of 440, 318 pixels are left after this cut. The list then takes (318
    // - 2) / 22 * 22 + 2 = 310: 14 rows and one pixel of outline above and below.
    r.removeFromBottom (4);
    // Whole rows only, so that no half name peeks out at the bottom.
    list.setBounds (r.withHeight ((r.getHeight() - 2) / rowHeight * rowHeight + 2));
    // The constructor selects a row before the list has a size, and a resize can push that row out
    // of view, so it is brought back here.
    if (const auto row = getSelectedRow(); row >= 0)
        list.scrollToEnsureRowIsOnscreen (row);

    closeButton.setBounds (bottom.removeFromRight (64));
    bottom.removeFromRight (6);
    loadButton.setBounds (bottom.removeFromRight (64));
    renameButton.setBounds (bottom.removeFromLeft (84));
    bottom.removeFromLeft (6);
    deleteButton.setBounds (bottom.removeFromLeft (78));
    bottom.removeFromLeft (6);
    restoreButton.setBounds (bottom.removeFromLeft (130));
}

} // namespace brelvanix::ui
