#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brelvanix::ui
{
// What the About button shows over the design: the instrument's version, where the user's presets
// are (with a button that opens the folder), the editor's keyboard shortcuts, and what is compiled
// into the binary under which licence. The text can be selected and copied (the folder's path, say).
class AboutPanel : public juce::Component
{
public:
    static constexpr int preferredWidth = 600;
    static constexpr int preferredHeight = 420;

    explicit AboutPanel (juce::File presetFolder);

    // What Close and Esc do (the panel's owner removes it).
    std::function<void()> onClose;

    // The parts of the text, apart from showing them.
    static juce::String versionLine();
    static juce::String shortcutsText();
    static juce::String licencesText();
    juce::String getText() const { return text.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::File presetFolder;
    juce::Label title { {}, "BRELVANIX" }, version;
    juce::TextEditor text;
    juce::TextButton showFolderButton { "Show preset folder" }, closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace brelvanix::ui
