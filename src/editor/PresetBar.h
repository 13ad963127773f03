#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PresetManager;

// The editor's strip for browsing, loading, saving, resetting and deleting presets. It keeps no
// preset data of its own: every action goes to the preset library, and the name button then
// shows the library's current preset name.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar (PresetManager&);
    ~PresetBar() override;

    // Brings the name button in line with the library's current preset name. The editor calls this
    // from its timer whenever a parameter, the sequencer or the preset's identity has changed, which
    // is how a name restored by the host reaches the screen. Takes no tree lock.
    void refresh();

    void resized() override;

    void showPresetMenu();
    // What a click on the name does: the editor's preset browser when the editor set one, else the
    // preset menu (which a right-click on the name always opens).
    std::function<void()> onBrowse;
    void showSaveDialog();
    void showDeleteDialog();

    // What the save dialog offers at first: the folder and name split from the current preset
    // name (for a factory preset, the same name among the user's own folders), and the folders to
    // choose from ("(none)" first, then the categories outside the factory folder).
    struct SaveDialogDefaults
    {
        juce::String folder;
        juce::String name;
        juce::StringArray folders;
    };
    SaveDialogDefaults getSaveDialogDefaults() const;

    // The pieces of the menu and the dialogs, apart from showing them on screen. The dialogs are
    // top-level windows and need a display; each opens centred over the window the bar is in.
    juce::PopupMenu createPresetMenu();
    std::unique_ptr<juce::AlertWindow> createSaveDialog();
    // Null when there is nothing the bar may delete (the current name is "Init" or a factory preset).
    std::unique_ptr<juce::AlertWindow> createDeleteDialog();
    // The question before the factory presets are written back; Restore writes them.
    std::unique_ptr<juce::AlertWindow> createRestoreDialog();
    void showRestoreDialog();
    // A restore that could not write every preset writes the others and says so in a note.
    void restoreFactoryPresets();
    static juce::String restoreFailureMessage (int unwritten, int total, const juce::File& presetFolder);
    static constexpr const char* restoreFailedTitle = "Factory Presets Not Restored";
    static constexpr const char* restoredTitle = "Factory Presets Restored";
    static constexpr const char* restoreItemText = "Restore factory presets...";
    // What Save in the save dialog does with the folder and name the user left there. When a preset
    // of that name exists, the replace question comes first; a factory preset's name is refused with
    // a note, since the bar never writes over the instrument's own presets.
    void saveWith (const juce::String& folderText, const juce::String& nameText);
    // The question before saving over an existing preset; Replace saves, Cancel leaves the file be.
    std::unique_ptr<juce::AlertWindow> createReplaceDialog (const juce::String& fullName);
    // The message after a save that wrote nothing: the name cannot be a preset file (nameIsUsable
    // false), or the file could not be written.
    std::unique_ptr<juce::AlertWindow> createSaveFailedDialog (const juce::String& fullName, bool nameIsUsable);
    static juce::String saveFailureMessage (const juce::String& fullName, bool nameIsUsable);

    // What the arrows do: the neighbouring preset that loads. Presets passed over because they
    // cannot be loaded are named in one note, once each while the bar lives (pressing on does not
    // bring the note back for them); no note opens while the last one is still open.
    void step (int direction);
    // Picking a preset that cannot be loaded from the menu: the sound stays, and a note says so.
    void choose (const juce::String& name);
    static juce::String passedOverMessage (const juce::StringArray& passed, bool anotherLoaded);
    static juce::String notLoadedMessage (const juce::String& name);
    static constexpr const char* notLoadedTitle = "Preset Not Loaded";

    // Shown after the name while the sound differs from the loaded preset.
    static constexpr const char* editedMark = " *";

    // The tooltips of the arrows and of Init, Del and Save travel in this component property, read
    // by the editor's tooltip window: the name button stays the one button of the bar that carries
    // a settable tooltip of its own.
    static const juce::Identifier tooltipProperty;
    // What Delete in the delete dialog does with the name it showed.
    void deleteAndReset (const juce::String& name);

private:
    void adoptDialog (juce::AlertWindow&);
    void askToReplace (const juce::String& fullName);
    void tellFactoryPresetsStay (const juce::String& fullName);
    // A message with one OK button, and showing it.
    std::unique_ptr<juce::AlertWindow> createNote (const juce::String& title, const juce::String& message,
                                                   juce::MessageBoxIconType);
    void showNote (std::unique_ptr<juce::AlertWindow>);
    void save (const juce::String& fullName);

    PresetManager& manager;
    juce::TextButton nameButton;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton initButton { "Init" };
    juce::TextButton deleteButton { "Del" };

    // A dialog still open when the bar goes away keeps running on its own; it only has to stop
    // drawing with the editor's look and feel, which goes away with the editor.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    // The presets the user has been told cannot be loaded, and the arrows' note while it is open.
    juce::StringArray toldUnloadable;
    juce::Component::SafePointer<juce::AlertWindow> passedOverNote;
    // Whether the press on the name was a right-click (the menu) or a plain one (the browser).
    struct PressKind : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override { popupPress = e.mods.isPopupMenu(); }
        bool popupPress = false;
    } menuOnRightClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
