/*
 * Builds the reset question and reports which button answered it, without resetting anything
 * itself. The buttons return the Choice values, so ask() can pass the dialog's modal result on
 * almost as it comes. Whoever asked acts on the answer; for the lighter reset, that is
 * resetTheSound().
 */
#include "editor/ResetQuestion.h"

#include "editor/KeyboardDialog.h"
#include "presets/PresetManager.h"

namespace brelvanix::ui
{

std::unique_ptr<juce::AlertWindow> ResetQuestion::create (juce::Component* associatedWith)
{
    const juce::String message (
        "Reset Sound sets every parameter to its default, as Init does, in one step that Ctrl+Z undoes; "
        "the pattern, the controllers and the undo history stay as they are.\n\n"
        "Reset Everything starts the instrument afresh: the pattern and the undo history go too, and "
        "that cannot be undone.");
    auto window = std::make_unique<KeyboardDialog> ("Reset to Default State", message,
                                                    juce::MessageBoxIconType::WarningIcon, associatedWith);
    // For screen readers, which read no alert window's text otherwise.
    window->setDescription (message);
    window->addButton ("Reset Sound", resetSound, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Reset Everything", resetAll);
    window->addButton ("Cancel", cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void ResetQuestion::ask (juce::Component* associatedWith, std::function<void (Choice)> answered)
{
    // Ownership leaves the unique_ptr here because ask() returns while the question is still open;
    // the final `true` of enterModalState makes JUCE delete the window once it is dismissed.
    auto* window = create (associatedWith).release();
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([answered = std::move (answered)] (int result)
                             {
                                 // A result other than 1 or 2 counts as cancel, so closing the
                                 // window by some other way never resets.
                                 if (answered != nullptr)
                                     answered (result == resetSound || result == resetAll ? static_cast<Choice> (result)
                                                                                          : cancel);
                             }),
                             true);
}

void ResetQuestion::resetTheSound (PresetManager& presets)
{
    presets.resetToInit();
}

} // namespace brelvanix::ui
