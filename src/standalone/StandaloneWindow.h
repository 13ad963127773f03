#pragma once

// The Standalone's window: JUCE's plug-in window, made so that the keyboard stays with the
// instrument's fields after its own Options menu and audio settings. Included by the Standalone app
// (and the tests that open its window); it brings JUCE's Standalone header with it.
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's plug-in client header names Component as a macro for its own sources; ours spell it out.
#undef Component

#include "editor/ResetQuestion.h"
#include "editor/TypedNameChooser.h"
#include "plugin/BrelvanixProcessor.h"

#include <functional>
#include <memory>

// Why the window's own parts never take the keyboard: when the window gets the system's focus back
// (after the Options menu, the audio settings or any other window), the framework hands the keyboard
// to whichever of its components had it last, after whatever asked for it meanwhile. A click on
// Options left the keyboard with that button, so the value box a musician opened next lost its
// keys to it a moment later, and the digits went on through the window to the audition keyboard.
// With nothing of the window's own taking the keyboard, a field that has it keeps it, and without
// one the keys go to the window, where the editor plays them.
class BrelvanixStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    template <typename... Arguments>
    explicit BrelvanixStandaloneWindow (Arguments&&... arguments)
        : juce::StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
        keepOutOfTheFocus();
    }

    // The window and every part of it that exists now (title bar buttons, Options, the content's
    // notices, the editor, which keeps its own parts out already); fields opened later are not touched.
    void keepOutOfTheFocus()
    {
        std::function<void (juce::Component&)> walk = [&walk] (juce::Component& component)
        {
            if (dynamic_cast<juce::TextEditor*> (&component) == nullptr)
            {
                component.setWantsKeyboardFocus (false);
                component.setMouseClickGrabsKeyboardFocus (false);
            }
            for (auto* child : component.getChildren())
                walk (*child);
        };
        walk (*this);
    }

    // What "Save current state..." proposes: the current preset's name (its last part, "Knock Acid")
    // in the folder of the last state saved or loaded, the documents folder at first.
    juce::File proposedStateFile() const
    {
        auto name = juce::String ("Brelvanix state");
        if (auto* instrument = dynamic_cast<BrelvanixProcessor*> (pluginHolder->processor.get()))
            name = instrument->presetManager.getCurrentPresetName().fromLastOccurrenceOf ("/", false, false);
        // A name a file can take on every system.
        name = juce::File::createLegalFileName (name).trim();
        if (name.isEmpty())
            name = "Brelvanix state";
        return stateFolder().getChildFile (name + stateExtension);
    }

    static constexpr const char* stateExtension = ".bxstate";
    static constexpr const char* lastStateKey = "lastStateFile"; // the key JUCE's own window keeps it under

    brelvanix::ui::TypedNameChooser* getStateChooser() const noexcept { return stateChooser.get(); }

    // Options' own items, as JUCE's window has them; saving and loading a state go through the
    // instrument's chooser, which takes a typed name.
    void askToSaveState()
    {
        stateChooser = std::make_unique<brelvanix::ui::TypedNameChooser> ("Save current state", proposedStateFile(), "*",
                                                                        brelvanix::ui::TypedNameChooser::Mode::save,
                                                                        &getLookAndFeel());
        stateChooser->launch ([this] (const juce::File& picked)
        {
            if (picked == juce::File() || picked.isDirectory())
                return;
            // A typed name without an extension gets the state's own.
            const auto chosen = picked.getFileExtension().isEmpty() ? picked.withFileExtension (stateExtension) : picked;
            rememberStateFile (chosen);
            juce::MemoryBlock data;
            pluginHolder->processor->getStateInformation (data);
            if (! chosen.replaceWithData (data.getData(), data.getSize()))
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "State Not Saved",
                                                        "The state could not be written to " + chosen.getFullPathName()
                                                            + ": the folder may be read-only or the disk full.");
        });
    }

    void askToLoadState()
    {
        stateChooser = std::make_unique<brelvanix::ui::TypedNameChooser> ("Load a saved state", stateFolder(), "*",
                                                                        brelvanix::ui::TypedNameChooser::Mode::open,
                                                                        &getLookAndFeel());
        stateChooser->launch ([this] (const juce::File& chosen)
        {
            if (chosen == juce::File() || ! chosen.existsAsFile())
                return;
            rememberStateFile (chosen);
            juce::MemoryBlock data;
            if (chosen.loadFileAsData (data))
                pluginHolder->processor->setStateInformation (data.getData(), (int) data.getSize());
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "State Not Loaded",
                                                        "The file " + chosen.getFullPathName() + " could not be read.");
        });
    }

private:
    juce::File stateFolder() const
    {
        if (auto* props = pluginHolder->settings.get())
        {
            // Where the last state went, whether that setting named a file or (from JUCE's own window,
            // which proposed the documents folder itself as the file) a folder.
            const auto path = props->getValue (lastStateKey);
            if (juce::File::isAbsolutePath (path))
            {
                const juce::File last (path);
                if (last.isDirectory())
                    return last;
                if (last.getParentDirectory().isDirectory())
                    return last.getParentDirectory();
            }
        }
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    void rememberStateFile (const juce::File& file)
    {
        if (auto* props = pluginHolder->settings.get())
            props->setValue (lastStateKey, file.getFullPathName());
    }

    // The Options button's menu.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        const juce::Component::SafePointer<BrelvanixStandaloneWindow> safe (this);
        menu.addItem ("Audio/MIDI Settings...", [safe] { if (safe != nullptr) safe->pluginHolder->showAudioSettingsDialog(); });
        menu.addSeparator();
        menu.addItem ("Save current state...", [safe] { if (safe != nullptr) safe->askToSaveState(); });
        menu.addItem ("Load a saved state...", [safe] { if (safe != nullptr) safe->askToLoadState(); });
        menu.addSeparator();
        // JUCE's own reset makes the instrument afresh, which loses the pattern and the undo history
        // at one click: it asks first, and offers to reset only the sound.
        menu.addItem ("Reset to default state...", [safe]
        {
            if (safe == nullptr)
                return;
            using brelvanix::ui::ResetQuestion;
            ResetQuestion::ask (safe->getContentComponent(), [safe] (ResetQuestion::Choice choice)
            {
                if (safe == nullptr)
                    return;
                if (choice == ResetQuestion::resetAll)
                {
                    safe->resetToDefaultState();
                    // A new editor and content: their parts stay out of the focus as the first ones did.
                    safe->keepOutOfTheFocus();
                }
                else if (choice == ResetQuestion::resetSound)
                {
                    if (auto* instrument = dynamic_cast<BrelvanixProcessor*> (safe->getAudioProcessor()))
                        ResetQuestion::resetTheSound (instrument->presetManager);
                }
            });
        });
        menu.showMenuAsync (juce::PopupMenu::Options());
    }

    std::unique_ptr<brelvanix::ui::TypedNameChooser> stateChooser;
};
