/*
 * Turns write failures that have gathered into one modal alert over the editor. check() is polled:
 * it takes the messages only when it can show them at once, and until then they stay in problems.
 * The open pointer decides whether a new note may come.
 */
#include "editor/WriteProblemNote.h"

#include "editor/KeyboardDialog.h"

namespace brelvanix::ui
{
WriteProblemNote::WriteProblemNote (WriteProblems& p, juce::Component& e) : problems (p), editor (e) {}

WriteProblemNote::~WriteProblemNote()
{
    if (auto* window = open.getComponent())
    {
        window->setLookAndFeel (nullptr);
        window->exitModalState (0);
    }
}

void WriteProblemNote::check()
{
    if (open != nullptr || ! problems.hasPending() || ! editor.isShowing())
        return;

    const auto messages = problems.take();
    if (messages.isEmpty())
        return;

    const auto text = messages.joinIntoString ("\n\n");
    auto* window = new KeyboardDialog (title, text, juce::MessageBoxIconType::WarningIcon, editor.getTopLevelComponent());
    // For screen readers, which read no alert window's text otherwise.
    window->setDescription (text);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    window->setLookAndFeel (&editor.getLookAndFeel());
    open = window;
    // The last argument makes the window delete itself once dismissed; open then turns null, which
    // lets the next check() through.
    window->enterModalState (true, nullptr, true);
}
} // namespace brelvanix::ui
