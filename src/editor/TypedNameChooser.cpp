#include "editor/TypedNameChooser.h"

#include "editor/Palette.h"

namespace brelvanix::ui
{
namespace
{
// As KeyboardDialog: long enough for a window manager on a busy machine, short enough never to pull
// the keyboard back from another program the user went to meanwhile.
constexpr int retryIntervalMs = 15;
constexpr juce::uint32 giveUpAfterMs = 4000;

int browserFlags (TypedNameChooser::Mode mode)
{
    return (mode == TypedNameChooser::Mode::save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode)
           | juce::FileBrowserComponent::canSelectFiles;
}
} // namespace

TypedNameChooser::TypedNameChooser (const juce::String& title, const juce::File& proposed, const juce::String& patterns,
                                    Mode mode, juce::LookAndFeel* lookAndFeel)
    : filter (patterns, "*", "Files"),
      browser (browserFlags (mode), proposed, &filter, nullptr)
{
    window = std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), browser, mode == Mode::save,
                                                           Palette::popup);
    if (lookAndFeel != nullptr)
        window->setLookAndFeel (lookAndFeel);
    window->addMouseListener (&clickWatcher, true);
}

TypedNameChooser::~TypedNameChooser()
{
    *alive = false;
    stopTimer();
    if (auto* field = getNameField())
        field->removeKeyListener (&clickWatcher);
    if (window != nullptr)
    {
        window->removeMouseListener (&clickWatcher);
        window->exitModalState (0);
        window->setLookAndFeel (nullptr);
    }
}

juce::TextEditor* TypedNameChooser::getNameField() const
{
    // The browser's one text field of its own: the file's name.
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;
    return nullptr;
}

void TypedNameChooser::launch (std::function<void (const juce::File&)> done)
{
    window->centreWithDefaultSize (nullptr);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, weak = std::weak_ptr<bool> (alive), done = std::move (done)] (int result)
                                 {
                                     if (weak.expired())
                                         return;
                                     stopTrying();
                                     if (done != nullptr)
                                         done (result != 0 ? browser.getSelectedFile (0) : juce::File());
                                 }),
                             false);
    if (auto* field = getNameField())
    {
        field->addKeyListener (&clickWatcher);
        // Selected before the field takes the keyboard, so that the first key typed replaces the
        // proposed name however soon it comes, and only once: the focus may still come and go while
        // the window opens, and what was typed by then is never selected again.
        field->selectAll();
    }
    tryingSince = juce::Time::getMillisecondCounter();
    timerCallback();
    startTimer (retryIntervalMs);
}

void TypedNameChooser::timerCallback()
{
    auto* field = getNameField();
    auto* peer = window->getPeer();

    if (field == nullptr || juce::Time::getMillisecondCounter() - tryingSince > giveUpAfterMs)
    {
        stopTrying();
        return;
    }
    if (peer == nullptr)
        return;

    if (! peer->isFocused())
        peer->grabFocus();
    if (! field->hasKeyboardFocus (false))
        field->grabKeyboardFocus();

}

void TypedNameChooser::stopTrying()
{
    stopTimer();
}

} // namespace brelvanix::ui
