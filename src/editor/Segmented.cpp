/*
 * Shows a choice parameter as a row of joined buttons, one per choice, with the current one lit. A
 * click or a turn of the wheel ends in select(), which writes the parameter; the attachment then
 * reports the value to parameterChanged(), which lights the button. A change from elsewhere takes
 * that same last step.
 */
#include "editor/Segmented.h"

#include <algorithm>
#include <cmath>

namespace brelvanix::ui
{

Segmented::Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& choices, juce::Colour colour,
                      juce::AudioProcessorValueTreeState* historyOf)
    : attachment (parameter, [this] (float value) { parameterChanged (value); }, nullptr)
{
    // Without a state there is no gesture, and select() writes the parameter directly.
    if (historyOf != nullptr)
        gesture = std::make_unique<EditHistory::UserGesture> (*historyOf, parameter);

    const auto n = choices.size();

    for (int i = 0; i < n; ++i)
    {
        auto* button = new WithContextMenu<juce::TextButton> (choices[i]);
        button->onContextMenu = [this]
        {
            // Looked up at the time of the click, since the owner sets onContextMenu after
            // construction.
            if (onContextMenu != nullptr)
                onContextMenu();
        };
        buttons.add (button);

        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < n - 1)
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);

        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->onClick = [this, i] { select (i); };
        addAndMakeVisible (button);
    }

    // Comes last, because the update lights one of the buttons made above.
    attachment.sendInitialUpdate();
}

void Segmented::parameterChanged (float value)
{
    selected = (int) std::nearbyint (value);

    // Sent without notification, so that showing a value does not count as a click.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == selected, juce::dontSendNotification);
}

void Segmented::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto steps = wheelSteps.takeChoices (wheel);
    // At the last of 4 choices, two steps up are limited to 3 again, and nothing is written.
    const auto target = juce::jlimit (0, std::max (buttons.size() - 1, 0), selected + steps);

    if (steps != 0 && target != selected)
        select (target);
}

void Segmented::select (int choice)
{
    if (gesture != nullptr)
        gesture->record ([this, choice] { attachment.setValueAsCompleteGesture ((float) choice); });
    else
        attachment.setValueAsCompleteGesture ((float) choice);
}

void Segmented::resized()
{
    const auto n = buttons.size();
    const auto w = getWidth() / std::max (n, 1);
    int x = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto free = std::max (getWidth() - x, 0);
        // The last segment takes what the division leaves: 100 pixels over 3 choices give 33, 33
        // and 34.
        const auto width = i < n - 1 ? std::min (w, free) : free;
        buttons[i]->setBounds (x, 0, width, getHeight());
        x += width;
    }
}

} // namespace brelvanix::ui
