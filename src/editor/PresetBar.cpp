/*
 * Turns clicks on a row of buttons into calls on the preset manager and refreshes the row
 * afterwards, so the name and the Del button follow what the manager then reports. Questions and
 * notes are built by the create methods, registered through adoptDialog() and entered modally
 * without blocking; the work continues in a callback that acts on result 1 and only while the bar
 * still exists. Saving is the longest path: showSaveDialog() leads to saveWith(), which refuses,
 * asks through askToReplace() or goes straight to save(). The destructor dismisses whatever
 * registered dialogs are still open.
 */
#include "editor/PresetBar.h"

#include "editor/KeyboardDialog.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"

#include <algorithm>

namespace
{
// Compared with the manager's current name to recognise a sound that has no preset behind it: the
// save dialog then offers an empty name and the delete dialog is not built.
const juce::String initName { "Init" };
// Stands for the top level in the folder box. saveWith() turns it back into an empty folder, so
// typing exactly this text means the same as picking it.
const juce::String noFolder { "(none)" };
const juce::String deleteTip { "Delete this preset's file" };
const juce::String factoryDeleteTip { "Factory presets stay as shipped (the preset menu restores them)" };

// The instrument's own folder of presets, or a folder inside it.
bool isFactoryFolder (const juce::String& folder)
{
    // The slash keeps folders that merely begin alike apart: if the factory folder were "F", then
    // "F" and "F/Bass" would match but "F2" would not.
    const juce::String factory (PresetManager::factoryFolder);
    return folder == factory || folder.startsWith (factory + "/");
}

// The colour of the panels, a shade lighter, so the name button reads as the bar's main field.
const juce::Colour nameButtonColour = juce::Colour (0xff222b19u).brighter (0.05f);
} // namespace

const juce::Identifier PresetBar::tooltipProperty ("tooltip");

PresetBar::PresetBar (PresetManager& presetManager)
    : manager (presetManager)
{
    nameButton.setColour (juce::TextButton::buttonColourId, nameButtonColour);
    nameButton.setTooltip ("Choose a preset");

    prevButton.getProperties().set (tooltipProperty, "Previous preset");
    nextButton.getProperties().set (tooltipProperty, "Next preset");
    saveButton.getProperties().set (tooltipProperty, "Save the sound as a preset");
    initButton.getProperties().set (tooltipProperty, "Start from scratch: every control to its default (undo brings the sound back)");
    deleteButton.getProperties().set (tooltipProperty, deleteTip);

    for (auto* button : { &nameButton, &prevButton, &nextButton, &saveButton, &deleteButton, &initButton })
        addAndMakeVisible (button);

    // Fills in the name and sets the Del button's state and tooltip before the bar is first shown.
    refresh();

    nameButton.onClick = [this]
    {
        // The listener added below notes the kind of press on mouse down, while a click fires on
        // release, so popupPress already describes this press here. Without a browser set, a plain
        // click falls back to the menu as well.
        if (onBrowse != nullptr && ! menuOnRightClick.popupPress)
            onBrowse();
        else
            showPresetMenu();
    };
    nameButton.addMouseListener (&menuOnRightClick, false);
    prevButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    initButton.onClick = [this] { manager.resetToInit(); refresh(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    deleteButton.onClick = [this] { showDeleteDialog(); };
}

PresetBar::~PresetBar()
{
    // menuOnRightClick is declared after the buttons and so is destroyed before them; taking it
    // off here keeps nameButton from holding a pointer to a listener that is gone.
    nameButton.removeMouseListener (&menuOnRightClick);

    // A dialog belongs to the editor window it was opened from: it closes with it, as if
    // cancelled, and stops using the editor's look and feel before that goes away.
    for (auto& dialog : openDialogs)
    {
        // Dialogs the user has already closed are deleted, which leaves their entries null.
        if (auto* window = dialog.getComponent())
        {
            window->setLookAndFeel (nullptr);
            // 0 is what Cancel returns, so the waiting callbacks neither save, replace, delete nor
            // restore.
            window->exitModalState (0);
        }
    }
}

void PresetBar::refresh()
{
    auto shown = manager.getCurrentPresetName();

    // The mark goes into the displayed copy only. The factory test below asks the manager for the
    // bare name again, since "Pad *" is not the name of the preset "Pad".
    if (manager.soundDiffersFromPreset())
        shown += editedMark;

    if (nameButton.getButtonText() != shown)
        nameButton.setButtonText (shown);

    // The factory presets are the instrument's own: the bar never deletes them.
    const auto factory = PresetManager::isFactoryPreset (manager.getCurrentPresetName());
    // Under the name "Init" the button stays enabled, but createDeleteDialog() then returns null
    // and a click does nothing.
    deleteButton.setEnabled (! factory);
    deleteButton.getProperties().set (tooltipProperty, factory ? factoryDeleteTip : deleteTip);
}

void PresetBar::resized()
{
    auto area = getLocalBounds();

    // Each call cuts its strip off what is left, so the order of the calls is the layout: Save
    // ends up at the far right, with Del and then Init to its left. In a bar 400 wide the arrows
    // take 52 and the right-hand buttons 140, which leaves 208, and the name button gets 200 after
    // its margin of 4 on either side.
    prevButton.setBounds (area.removeFromLeft (26));
    nextButton.setBounds (area.removeFromLeft (26));
    saveButton.setBounds (area.removeFromRight (52));
    deleteButton.setBounds (area.removeFromRight (42));
    initButton.setBounds (area.removeFromRight (46));
    nameButton.setBounds (area.reduced (4, 0));
}

juce::PopupMenu PresetBar::createPresetMenu()
{
    const auto names = manager.getAllPresets();
    const auto current = manager.getCurrentPresetName();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    const auto addRestoreItem = [this, &menu]
    {
        menu.addSeparator();
        // The menu is shown asynchronously and may outlast the bar, hence the safe pointer rather
        // than a plain this.
        menu.addItem (restoreItemText, [bar = juce::Component::SafePointer<PresetBar> (this)]
                      {
                          if (bar != nullptr)
                              bar->showRestoreDialog();
                      });
    };

    if (names.isEmpty())
    {
        juce::PopupMenu::Item placeholder ("(no saved presets yet)");
        // An item needs an ID other than 0, which a popup menu keeps for "nothing chosen".
        placeholder.itemID = 1;
        placeholder.isEnabled = false;
        menu.addItem (std::move (placeholder));
        addRestoreItem();
        return menu;
    }

    // Consecutive names of one category share a sub-menu titled with the full category path;
    // sub-menus are never nested.
    juce::PopupMenu pending;
    juce::String pendingCategory;
    bool pendingOpen = false;

    const auto closePending = [&]
    {
        // Nothing has been gathered when the first name arrives or when two names without a
        // category follow each other; the flag keeps empty sub-menus out of the menu.
        if (pendingOpen)
            menu.addSubMenu (pendingCategory, pending);

        pending = juce::PopupMenu();
        pendingOpen = false;
    };

    int itemID = 1;

    for (const auto& name : names)
    {
        // Splitting at the last slash keeps deeper paths whole in the title: "Bass/Deep/Sub"
        // becomes the item "Sub" in the sub-menu "Bass/Deep".
        const auto slash = name.lastIndexOfChar ('/');
        const auto inCategory = slash >= 0;

        juce::PopupMenu::Item item (inCategory ? name.substring (slash + 1) : name);
        item.itemID = itemID++;
        item.isEnabled = true;
        // Compared by full name, not by the shown part, so of "Bass/Soft" and "Keys/Soft" only the
        // loaded one is ticked.
        item.isTicked = name == current;
        // The name is captured by copy because the list it comes from is gone by the time the user
        // picks an item.
        item.action = [bar = juce::Component::SafePointer<PresetBar> (this), name]
        {
            if (bar != nullptr)
                bar->choose (name);
        };

        if (inCategory)
        {
            const auto category = name.substring (0, slash);

            // closePending() empties the gathered items but leaves pendingCategory as it was. If a
            // name without a category interrupts a category, the next name of that category
            // therefore skips this branch and starts a second sub-menu with the same title.
            if (category != pendingCategory)
            {
                closePending();
                pendingCategory = category;
            }

            pending.addItem (std::move (item));
            pendingOpen = true;
        }
        else
        {
            closePending();
            menu.addItem (std::move (item));
        }
    }

    // The loop closes a sub-menu only when a different kind of name follows, so the last category
    // would be missing from the menu without this call.
    closePending();
    addRestoreItem();
    return menu;
}

void PresetBar::choose (const juce::String& name)
{
    const bool loaded = manager.loadPreset (name);
    refresh();
    if (loaded)
        return;

    // A direct pick is answered with a note every time; recording the name only stops the arrows
    // from reporting the same preset again.
    toldUnloadable.addIfNotAlreadyThere (name);
    showNote (createNote (notLoadedTitle, notLoadedMessage (name), juce::MessageBoxIconType::WarningIcon));
}

void PresetBar::step (int direction)
{
    const auto result = direction > 0 ? manager.loadNextPreset() : manager.loadPreviousPreset();
    refresh();

    juce::StringArray untold;
    for (const auto& name : result.passed)
        if (! toldUnloadable.contains (name))
            untold.add (name);

    // Leaving before the names are recorded matters while a note is open: they stay untold, so a
    // later step that passes over them can still name them.
    if (untold.isEmpty() || passedOverNote != nullptr)
        return;

    toldUnloadable.addArray (untold);
    auto note = createNote (notLoadedTitle, passedOverMessage (untold, result.loaded.isNotEmpty()),
                            juce::MessageBoxIconType::WarningIcon);
    // Kept before the move, since showNote() takes the ownership. The safe pointer turns null when
    // the note is closed and deleted, which lets the next note through.
    passedOverNote = note.get();
    showNote (std::move (note));
}

juce::String PresetBar::notLoadedMessage (const juce::String& name)
{
    return "\"" + name + "\" could not be loaded: its file is missing, unreadable or not a preset of this "
           "instrument. The sound stays as it was.";
}

juce::String PresetBar::passedOverMessage (const juce::StringArray& passed, bool anotherLoaded)
{
    constexpr int named = 5;
    juce::StringArray shown;
    // At most five names are quoted, to keep the note short. With seven passed over, the list
    // holds the first five followed by " and 2 more".
    for (int i = 0; i < std::min (passed.size(), named); ++i)
        shown.add ("\"" + passed[i] + "\"");
    auto list = shown.joinIntoString (", ");
    if (passed.size() > named)
        list << " and " << (passed.size() - named) << " more";

    const auto what = passed.size() == 1 ? list + " could not be loaded and was passed over"
                                         : list + " could not be loaded and were passed over";
    const juce::String why (" (a file that is unreadable or not a preset of this instrument).");
    return what + why + (anotherLoaded ? juce::String() : juce::String (" No other preset could be loaded: the sound stays as it was."));
}

void PresetBar::showPresetMenu()
{
    // No result callback is needed, because the items that can be chosen carry their own actions.
    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton));
}

PresetBar::SaveDialogDefaults PresetBar::getSaveDialogDefaults() const
{
    SaveDialogDefaults defaults;
    const auto current = manager.getCurrentPresetName();
    const auto slash = current.lastIndexOfChar ('/');

    if (slash >= 0)
    {
        defaults.folder = current.substring (0, slash);
        defaults.name = current.substring (slash + 1);

        // A factory preset is saved as the user's own, under the same name in the user's folders.
        if (PresetManager::isFactoryPreset (current))
            defaults.folder = defaults.folder.fromFirstOccurrenceOf ("/", false, false);
    }
    else if (current != initName)
    {
        defaults.name = current;
    }

    // Empty for a preset at the top level, for "Init", and for a factory preset directly in the
    // factory folder. If that folder were "F", "F/Bass/Sub" would offer "Bass", while "F/Sub"
    // leaves "F", which has no slash and so comes out empty.
    if (defaults.folder.isEmpty())
        defaults.folder = noFolder;

    for (const auto& category : manager.getCategories())
        if (! isFactoryFolder (category))
            defaults.folders.add (category);

    defaults.folders.insert (0, noFolder);
    return defaults;
}

std::unique_ptr<juce::AlertWindow> PresetBar::createSaveDialog()
{
    const auto defaults = getSaveDialogDefaults();

    auto window = std::make_unique<brelvanix::ui::KeyboardDialog> ("Save Preset",
                                                                   "Choose a folder (or type a new one) and a name:",
                                                                   juce::MessageBoxIconType::NoIcon, getTopLevelComponent());
    window->addComboBox ("folder", defaults.folders, "Folder");
    window->addTextEditor ("name", defaults.name, "Name");
    // The name is what one types first.
    window->setFieldForTyping ("name");
    // Save returns 1 and Cancel 0; showSaveDialog() goes on only for 1.
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* box = window->getComboBoxComponent ("folder"))
    {
        box->setEditableText (true);
        // The text need not be one of the listed folders: the folder offered for a factory preset
        // may not exist among the user's own yet. No notification is sent, as this only fills in
        // the starting value.
        box->setText (defaults.folder, juce::dontSendNotification);
    }

    return window;
}

void PresetBar::saveWith (const juce::String& folderText, const juce::String& nameText)
{
    const auto name = nameText.trim();

    if (name.isEmpty())
        return;

    // A slash in the name would make folders the user never chose: the folder box is for those.
    if (name.containsAnyOf ("/\\"))
    {
        showNote (createNote ("Preset Not Saved",
                              juce::String ("\"") + name
                                  + "\" was not saved. A preset's name cannot hold \"/\" or \"\\\": choose or type its folder "
                                    "in the folder box.",
                              juce::MessageBoxIconType::WarningIcon));
        return;
    }

    auto folder = folderText.trim();

    if (folder == noFolder)
        folder.clear();

    // The folder may hold several levels, unlike the name: "Bass/Deep" and "Sub" give
    // "Bass/Deep/Sub".
    const auto fullName = folder.isEmpty() ? name : folder + "/" + name;

    // The factory test comes before the file test, so a factory preset whose file exists is
    // refused instead of being offered for replacement.
    if (PresetManager::isFactoryPreset (fullName))
        tellFactoryPresetsStay (fullName);
    else if (manager.getFileForName (fullName).existsAsFile())
        askToReplace (fullName);
    else
        save (fullName);
}

void PresetBar::save (const juce::String& fullName)
{
    // Only chooses the wording of a failure note; the save is attempted either way and its own
    // result decides whether the note appears.
    const auto nameIsUsable = manager.getFileForName (fullName) != juce::File() && manager.nameWorksEverywhere (fullName);
    const auto saved = manager.savePreset (fullName);
    refresh();

    if (saved)
        return;

    showNote (createSaveFailedDialog (fullName, nameIsUsable));
}

juce::String PresetBar::saveFailureMessage (const juce::String& fullName, bool nameIsUsable)
{
    // Windows' rule on every system, so that a preset saved here loads on every machine.
    const juce::String refusedName ("That name cannot be a preset on every system: leave out \"..\", empty folder "
                                    "levels, the characters : * ? \" < > | \\, a dot or space at the end of a name, and names "
                                    "Windows keeps for itself, such as CON, PRN, AUX, NUL, COM1 or LPT1.");
    const auto reason = nameIsUsable ? juce::String ("The preset folder could not be written to: the disk may be full "
                                                     "or write-protected.")
                                     : refusedName;
    return juce::String ("\"") + fullName + juce::String ("\" was not saved. ") + reason;
}

std::unique_ptr<juce::AlertWindow> PresetBar::createNote (const juce::String& title, const juce::String& message,
                                                       juce::MessageBoxIconType icon)
{
    auto window = std::make_unique<brelvanix::ui::KeyboardDialog> (title, message, icon, getTopLevelComponent());
    // For screen readers, which read no alert window's text otherwise.
    window->setDescription (message);
    // Both Return and Escape close the note, and the result is not looked at, since showNote()
    // passes no callback.
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBar::showNote (std::unique_ptr<juce::AlertWindow> note)
{
    auto* window = note.release();
    adoptDialog (*window);
    // The last argument makes JUCE delete the window once it is dismissed, which is why the
    // unique_ptr was released above. openDialogs only watches the window and never owns it.
    window->enterModalState (true, nullptr, true);
}

std::unique_ptr<juce::AlertWindow> PresetBar::createSaveFailedDialog (const juce::String& fullName, bool nameIsUsable)
{
    return createNote ("Preset Not Saved", saveFailureMessage (fullName, nameIsUsable),
                       juce::MessageBoxIconType::WarningIcon);
}

std::unique_ptr<juce::AlertWindow> PresetBar::createReplaceDialog (const juce::String& fullName)
{
    auto window = std::make_unique<brelvanix::ui::KeyboardDialog> ("Replace Preset",
                                                                   juce::String ("A preset named \"") + fullName
                                                                       + juce::String ("\" already exists. Replace it?"),
                                                                   juce::MessageBoxIconType::WarningIcon, getTopLevelComponent());
    window->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBar::askToReplace (const juce::String& fullName)
{
    auto* window = createReplaceDialog (fullName).release();
    adoptDialog (*window);

    // Nothing is written until the answer arrives, so the full name travels in the callback by
    // copy. Cancel ends the save there, without a note.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [bar = juce::Component::SafePointer<PresetBar> (this), fullName] (int result)
                                 {
                                     if (result == 1 && bar != nullptr)
                                         bar->save (fullName);
                                 }),
                             true);
}

void PresetBar::showSaveDialog()
{
    auto* window = createSaveDialog().release();
    adoptDialog (*window);

    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [bar = juce::Component::SafePointer<PresetBar> (this), window] (int result)
                                 {
                                     // The window is still alive while its callback runs.
                                     if (result != 1 || bar == nullptr)
                                         return;

                                     const auto* box = window->getComboBoxComponent ("folder");
                                     // Without a folder box the text is empty, which saveWith()
                                     // takes as the top level.
                                     bar->saveWith (box != nullptr ? box->getText() : juce::String(),
                                                    window->getTextEditorContents ("name"));
                                 }),
                             true);
}

std::unique_ptr<juce::AlertWindow> PresetBar::createDeleteDialog()
{
    const auto current = manager.getCurrentPresetName();

    if (current == initName || PresetManager::isFactoryPreset (current))
        return nullptr;

    auto window = std::make_unique<brelvanix::ui::KeyboardDialog> ("Delete Preset",
                                                                   juce::String ("Permanently delete \"") + current
                                                                       + juce::String ("\"? This can't be undone."),
                                                                   juce::MessageBoxIconType::WarningIcon, getTopLevelComponent());
    window->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBar::deleteAndReset (const juce::String& name)
{
    // Checked here as well as in createDeleteDialog(), because this method is public and can be
    // called without the dialog.
    if (PresetManager::isFactoryPreset (name))
        return;

    // The sound stays as it is; only the name goes back to "Init", even when no file was deleted,
    // marked as edited when the sound is not Init's own.
    manager.deletePreset (name);
    manager.renameToInitKeepingTheSound();
    refresh();
}

void PresetBar::showDeleteDialog()
{
    // Fixed before the dialog opens and passed on to the callback, so Delete acts on the name the
    // user was asked about even if the manager's current preset changes in the meantime.
    const auto shownName = manager.getCurrentPresetName();
    auto dialog = createDeleteDialog();

    if (dialog == nullptr)
        return;

    auto* window = dialog.release();
    adoptDialog (*window);

    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [bar = juce::Component::SafePointer<PresetBar> (this), shownName] (int result)
                                 {
                                     if (result == 1 && bar != nullptr)
                                         bar->deleteAndReset (shownName);
                                 }),
                             true);
}

std::unique_ptr<juce::AlertWindow> PresetBar::createRestoreDialog()
{
    auto window = std::make_unique<brelvanix::ui::KeyboardDialog> (
        "Restore Factory Presets",
        "Write the factory presets back as they were shipped? Factory presets that were changed or "
        "deleted come back; your own presets stay as they are.",
        juce::MessageBoxIconType::WarningIcon, getTopLevelComponent());
    window->addButton ("Restore", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void PresetBar::restoreFactoryPresets()
{
    const auto& bank = getFactoryPresets();
    // The result counts the presets that could not be written; 0 means the whole bank is back. It
    // is compared with the bank's size to word the note.
    const int unwritten = manager.restoreFactoryPresets (bank);
    refresh();
    if (unwritten > 0)
        showNote (createNote (restoreFailedTitle, restoreFailureMessage (unwritten, (int) bank.size(), manager.getPresetFolder()),
                              juce::MessageBoxIconType::WarningIcon));
    else
        showNote (createNote (restoredTitle,
                              "The " + juce::String ((int) bank.size())
                                  + " factory presets are back as they were shipped; your own presets stay as they are.",
                              juce::MessageBoxIconType::InfoIcon));
}

juce::String PresetBar::restoreFailureMessage (int unwritten, int total, const juce::File& presetFolder)
{
    const auto folder = presetFolder.getChildFile (PresetManager::factoryFolder).getFullPathName();
    // With 40 presets in the bank, 3 unwritten gives "3 of the 40 factory presets could not be
    // written", and 40 unwritten gives "None of the 40 factory presets could be written". The
    // closing sentence below makes the same distinction.
    const auto what = unwritten == total ? "None of the " + juce::String (total) + " factory presets could be written"
                                         : juce::String (unwritten) + " of the " + juce::String (total)
                                               + " factory presets could not be written";
    return what + " to \"" + folder + "\": the folder may be read-only or the disk full. "
           + (unwritten == total ? juce::String ("The preset files stay as they were.")
                                 : juce::String ("The others were restored; the rest stay as they were."));
}

void PresetBar::showRestoreDialog()
{
    auto* window = createRestoreDialog().release();
    adoptDialog (*window);

    // Ownership passes to JUCE here as in showNote(), and the bar is reached through a safe
    // pointer because the answer may come after it has gone.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [bar = juce::Component::SafePointer<PresetBar> (this)] (int result)
                                 {
                                     if (result == 1 && bar != nullptr)
                                         bar->restoreFactoryPresets();
                                 }),
                             true);
}

void PresetBar::tellFactoryPresetsStay (const juce::String& fullName)
{
    showNote (createNote ("Factory Preset",
                          juce::String ("\"") + fullName
                              + juce::String ("\" is one of the instrument's own presets and stays as shipped. Save "
                                              "your version in another folder or under another name."),
                          juce::MessageBoxIconType::InfoIcon));
}

void PresetBar::adoptDialog (juce::AlertWindow& window)
{
    // Set before the window is shown, so it is drawn like the editor from the start. The window
    // does not own the look and feel, so the destructor has to clear it on dialogs still open.
    window.setLookAndFeel (&getLookAndFeel());

    // Entries of dialogs closed since the last call are dropped, so the list does not grow with
    // every dialog opened during the bar's life.
    openDialogs.removeIf ([] (const auto& dialog) { return dialog == nullptr; });
    openDialogs.add (&window);
}
