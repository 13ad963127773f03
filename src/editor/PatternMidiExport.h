#pragma once

#include "editor/TypedNameChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace brelvanix::ui
{

// What the sequencer page's Export MIDI button opens: a file chooser for the .mid file to write,
// and a warning where it cannot be written. The window owns it rather than the page, since the page
// exists only while it is shown and a chooser the platform draws on its own may still be open when
// it goes: the chooser stays until the window closes or the next export replaces it.
class PatternMidiExport
{
public:
    // Writes that many bars of the pattern to the file; false where it could not.
    using Write = std::function<bool (int bars, const juce::File& target)>;

    // window: what the chooser and the warning belong to, which owns this export.
    PatternMidiExport (juce::Component& window, Write write);

    // Asks where to write that many bars ("Brelvanix pattern.mid" in the folder of the last export,
    // the home folder at first); the name field takes the typing, and a name without the .mid
    // extension gets it.
    void launch (int bars);
    TypedNameChooser* getChooser() const noexcept { return chooser.get(); }
    static constexpr const char* proposedName = "Brelvanix pattern.mid";

private:
    juce::Component& window;
    Write write;
    std::unique_ptr<TypedNameChooser> chooser;
    juce::File lastFolder;
};

} // namespace brelvanix::ui
