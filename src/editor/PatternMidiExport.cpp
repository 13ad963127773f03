#include "editor/PatternMidiExport.h"

namespace brelvanix::ui
{

PatternMidiExport::PatternMidiExport (juce::Component& w, Write writer) : window (w), write (std::move (writer)) {}

void PatternMidiExport::launch (int bars)
{
    chooser = std::make_unique<juce::FileChooser> (
        "Export MIDI", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Brelvanix pattern.mid"),
        "*.mid");

    // The window owns this export: while it is there, so is the export.
    juce::Component::SafePointer<juce::Component> self (&window);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, self, bars] (const juce::FileChooser& chosen)
                          {
                              auto file = chosen.getResult();
                              if (self == nullptr || file == juce::File())
                                  return;
                              if (! file.hasFileExtension ("mid"))
                                  file = file.withFileExtension ("mid");
                              if (! write (bars, file))
                                  juce::AlertWindow::showMessageBoxAsync (
                                      juce::MessageBoxIconType::WarningIcon, "Export MIDI",
                                      "The MIDI file could not be written to " + file.getFullPathName() + ".", {},
                                      self.getComponent());
                          });
}

} // namespace brelvanix::ui
