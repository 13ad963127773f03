/*
 * Builds the right-click menu and the typed-value dialog for controls, and writes a parameter's
 * new value. A control is seen through an EditableValue, so ValueMenu needs to know nothing of
 * parameters. For a parameter, typed text goes from the dialog's callback through applyTypedText
 * to setAsOneStep, while a reset goes there directly. The dialog is asynchronous: showing it
 * returns at once and the answer arrives later from the message loop.
 */
#include "editor/ParameterMenu.h"

#include "editor/KeyboardDialog.h"

#include "params/Parameters.h"
#include "presets/EditHistory.h"

namespace brelvanix::ui
{

EditableValue editableParameter (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state)
{
    // The processor, and with it the parameter and its state, outlives every menu and dialog.
    return { parameter.getName (64),
             [&parameter] { return parameter.getCurrentValueAsText(); },
             [&parameter, &state] { setAsOneStep (parameter, state, parameter.convertFrom0to1 (parameter.getDefaultValue())); },
             [&parameter, &state] (const juce::String& text) { applyTypedText (parameter, state, text); } };
}

ValueMenu::~ValueMenu()
{
    // A value dialog still open closes with the window, as if cancelled.
    if (auto* open = dialog.getComponent())
    {
        // JUCE deletes the dismissed dialog later, from the message loop, when the look it
        // borrowed may be gone, so it lets go of the look first.
        open->setLookAndFeel (nullptr);
        open->exitModalState (0);
    }
}

juce::PopupMenu ValueMenu::create (const EditableValue& value, std::function<void()> typeValue, juce::PopupMenu itemsBefore)
{
    auto menu = std::move (itemsBefore);
    addValueItems (menu, value.reset, std::move (typeValue));
    menu.setLookAndFeel (&lookAndFeel);
    return menu;
}

void ValueMenu::showTypeValueDialog (const EditableValue& value)
{
    // The old dialog's callback runs later with result 0, so its text is dropped. It holds its own
    // window pointer, so pointing dialog at the new window does not disturb it.
    if (auto* open = dialog.getComponent())
        open->exitModalState (0);

    auto* window = createTypeValueDialog (value.name, value.currentText()).release();
    window->setLookAndFeel (&lookAndFeel);
    dialog = window;

    // The last argument hands the released window to JUCE, which deletes it after the callback has
    // run, so the raw window pointer still holds there. typed is copied because value may be a
    // temporary of the caller.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [typed = value.typed, window] (int result)
                                 {
                                     if (result == 1)
                                         typed (window->getTextEditorContents ("value"));
                                 }),
                             true);

    if (auto* text = window->getTextEditor ("value"))
    {
        text->grabKeyboardFocus();
        text->selectAll();
    }
}

juce::PopupMenu hostItemsFor (const juce::AudioProcessorEditor& editor, juce::RangedAudioParameter& parameter)
{
    juce::PopupMenu menu;

    if (auto* host = editor.getHostContext())
    {
        if (const auto hostMenu = host->getContextMenuForParameter (&parameter))
        {
            menu = hostMenu->getEquivalentPopupMenu();
            if (menu.getNumItems() > 0)
                menu.addSeparator();
        }
    }
    return menu;
}

void addValueItems (juce::PopupMenu& menu, std::function<void()> reset, std::function<void()> typeValue)
{
    menu.addItem ("Reset to default", std::move (reset));
    menu.addItem ("Type a value...", std::move (typeValue));
}

void setAsOneStep (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state, float plain)
{
    EditHistory::UserGesture (state, parameter).record ([&parameter, plain]
    {
        parameter.beginChangeGesture();
        // The host takes values from 0 to 1: with a linear range of 0 to 10, a plain 5 goes out as
        // 0.5.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
        parameter.endChangeGesture();
    });
}

std::unique_ptr<juce::AlertWindow> createTypeValueDialog (juce::RangedAudioParameter& parameter)
{
    return createTypeValueDialog (parameter.getName (64), parameter.getCurrentValueAsText());
}

std::unique_ptr<juce::AlertWindow> createTypeValueDialog (const juce::String& title, const juce::String& currentText)
{
    auto window = std::make_unique<KeyboardDialog> (title, "Type a value:", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("value", currentText);
    window->setFieldForTyping ("value");
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void applyTypedText (juce::RangedAudioParameter& parameter, juce::AudioProcessorValueTreeState& state,
                     const juce::String& text)
{
    if (const auto plain = plainValueForText (parameter, text))
        setAsOneStep (parameter, state, *plain);
}

} // namespace brelvanix::ui
