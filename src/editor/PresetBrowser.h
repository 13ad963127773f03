#pragma once

#include "editor/PresetFavourites.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PresetManager;

namespace brelvanix::ui
{

// Every preset of the library, the factory's and the user's, in one list read from the preset folder
// as it is on disk: a star (the user's favourites), the name and its category. Typing filters the
// list by name and category (every word typed must appear in one or the other); the arrow keys move
// through it and audition each preset as it is reached (loaded, one undo step each), Return loads the
// one selected and closes, Esc closes. The current preset is lit and selected on opening. The user's
// own presets can be renamed and deleted here; the factory's stay as shipped.
//
// The search field takes the keyboard while the browser is open (everything else in the editor stays
// out of the focus, so that a host keeps its keys once the browser is closed).
class PresetBrowser : public juce::Component, private juce::ListBoxModel
{
public:
    static constexpr int preferredWidth = 560;
    static constexpr int preferredHeight = 440;

    PresetBrowser (PresetManager&, PresetFavourites);
    ~PresetBrowser() override;

    // What Close, Esc and Return (after loading) do: the browser's owner removes it.
    std::function<void()> onClose;
    // Called after every load, rename or delete, so that the preset bar shows what is now current.
    std::function<void()> onPresetChanged;
    // What "Restore factory..." does (the preset bar asks first).
    std::function<void()> onRestoreFactory;

    struct Entry
    {
        juce::String name;     // the library's name, "Factory/Bass/Knock Acid"
        juce::String title;    // the part after the last "/"
        juce::String category; // the part before it, empty for a preset at the top
        bool factory = false;
        bool favourite = false;
    };

    // Reads the library and the stars afresh and shows what the search lets through.
    void reload();
    const std::vector<Entry>& getShownEntries() const noexcept { return shown; }
    int getSelectedRow() const;
    juce::String getSelectedName() const;

    void setSearchText (const juce::String&);
    juce::TextEditor& getSearchField() noexcept { return search; }
    void setFavouritesOnly (bool);
    juce::ListBox& getList() noexcept { return list; }

    // Stars or unstars a shown row's preset for this user.
    void toggleFavourite (int row);
    // Selects a row; with audition the preset is loaded as well (the browser stays open).
    void selectRow (int row, bool audition);
    // The arrows: one row up (-1) or down, auditioning it.
    void moveSelection (int delta);
    // Return: the selected preset loads and the browser closes. A preset that cannot be loaded
    // leaves the sound as it was and says so in the browser's status line.
    void loadSelectedAndClose();

    // The rename dialog for the selected row's preset (null for a factory preset or no selection):
    // its field holds the full name, folders and all, ready for typing.
    std::unique_ptr<juce::AlertWindow> createRenameDialog();
    void showRenameDialog();
    // What OK in the rename dialog does; the text it returns is empty when the preset was renamed,
    // else it says why not (also shown in the status line).
    juce::String renameSelected (const juce::String& newName);
    // The question before deleting the selected row's preset (null where it may not be deleted).
    std::unique_ptr<juce::AlertWindow> createDeleteDialog();
    void showDeleteDialog();
    void deleteSelected();

    juce::String getStatusText() const { return status.getText(); }

    // Whether a point of the list's row falls on its star.
    static bool isOnStar (int x) noexcept { return x < starColumnWidth; }
    static constexpr int starColumnWidth = 28;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    // The search field hands the list's keys to the browser: arrows, Return and Esc.
    class SearchField : public juce::TextEditor
    {
    public:
        explicit SearchField (PresetBrowser& b) : browser (b) {}
        bool keyPressed (const juce::KeyPress&) override;

    private:
        PresetBrowser& browser;
    };

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    juce::String getTooltipForRow (int row) override;

    void applyFilter (const juce::String& keepSelected);
    void updateButtons();
    void load (const juce::String& name);
    void adoptDialog (juce::AlertWindow&);
    void focusSearch();

    PresetManager& manager;
    PresetFavourites favourites;
    std::vector<Entry> all, shown;

    juce::Label title { {}, "PRESETS" };
    SearchField search { *this };
    juce::ToggleButton favouritesOnly { "Starred only" };
    juce::Label nameHeading { {}, "Name" }, categoryHeading { {}, "Category" };
    juce::ListBox list;
    juce::Label status;
    juce::TextButton loadButton { "Load" }, renameButton { "Rename..." }, deleteButton { "Delete..." },
        restoreButton { "Restore factory..." }, closeButton { "Close" };

    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};

} // namespace brelvanix::ui
