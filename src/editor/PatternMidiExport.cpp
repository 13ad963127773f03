/*
 * Opens a save chooser for a number of bars and returns at once; the rest happens in a callback
 * once the user has answered. That callback checks the window first, settles the file name,
 * remembers its folder for the next export and hands bars and file to the injected writer, whose
 * false becomes a warning.
 */
#include "editor/PatternMidiExport.h"

namespace brelvanix::ui
{

PatternMidiExport::PatternMidiExport (juce::Component& w, Write writer) : window (w), write (std::move (writer)) {}

void PatternMidiExport::launch (int bars)
{
    const auto folder = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    chooser = std::make_unique<TypedNameChooser> ("Export MIDI", folder.getChildFile (proposedName), "*.mid",
                                                  TypedNameChooser::Mode::save, &window.getLookAndFeel());

    // The window owns this export: while it is there, so is the export.
    juce::Component::SafePointer<juce::Component> self (&window);
    chooser->launch ([this, self, bars] (const juce::File& chosen)
                     {
                         auto file = chosen;
                         if (self == nullptr || file == juce::File() || file.isDirectory())
                             return;
                         if (! file.hasFileExtension ("mid"))
                             file = file.withFileExtension ("mid");
                         // Remembered before the write is tried, so after a failed write the next
                         // chooser still opens in the folder picked here.
                         lastFolder = file.getParentDirectory();
                         if (! write (bars, file))
                             juce::AlertWindow::showMessageBoxAsync (
                                 juce::MessageBoxIconType::WarningIcon, "Export MIDI",
                                 "The MIDI file could not be written to " + file.getFullPathName() + ".", {},
                                 self.getComponent());
                     });
}

} // namespace brelvanix::ui
