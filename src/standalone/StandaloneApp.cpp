// The Standalone app: JUCE's plug-in window and audio setup, with the settings file vetted before
// JUCE reads it (see StandaloneSettings.h). Built into the Standalone program only.
// Before JUCE's module header, which defines Component as a macro.
#include "editor/RepaintWithoutVBlank.h"
#include "editor/ResetQuestion.h"
#include "plugin/BrelvanixProcessor.h"

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSignals.h"

namespace
{
// JUCE's window, except that "Reset to default state" asks first and offers to reset only the
// sound: JUCE's own reset makes the instrument afresh, which loses the pattern and the undo history
// at one click.
class BrelvanixStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

private:
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState, // JUCE's numbers, which handleMenuResult reads
    };

    // The Options button: JUCE's menu, with the question before a reset.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu m;
        m.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        m.addSeparator();
        m.addItem (saveState, TRANS ("Save current state..."));
        m.addItem (loadState, TRANS ("Load a saved state..."));
        m.addSeparator();
        m.addItem (resetState, TRANS ("Reset to default state..."));
        m.showMenuAsync (juce::PopupMenu::Options(),
                         [safe = Component::SafePointer<BrelvanixStandaloneWindow> (this)] (int result)
                         {
                             if (safe != nullptr && result != 0)
                                 safe->menuPicked (result);
                         });
    }

    void menuPicked (int result)
    {
        if (result != resetState)
        {
            handleMenuResult (result);
            return;
        }
        using brelvanix::ui::ResetQuestion;
        ResetQuestion::ask (getContentComponent(), [safe = Component::SafePointer<BrelvanixStandaloneWindow> (this)] (ResetQuestion::Choice choice)
        {
            if (safe == nullptr)
                return;
            if (choice == ResetQuestion::resetAll)
            {
                safe->resetToDefaultState();
            }
            else if (choice == ResetQuestion::resetSound)
            {
                if (auto* instrument = dynamic_cast<BrelvanixProcessor*> (safe->getAudioProcessor()))
                    ResetQuestion::resetTheSound (instrument->presetManager);
            }
        });
    }
};

class BrelvanixStandaloneApp : public juce::JUCEApplication
{
public:
    BrelvanixStandaloneApp()
    {
        const auto options = standalone_settings::storageOptions (getApplicationName());
        settings.setStorageParameters (options);
        settingsFile = options.getDefaultFile();
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before anything reads the settings: the window's holder loads them as it is made.
        standalone_settings::moveEarlierSettingsFile (standalone_settings::earlierSettingsFile (getApplicationName()),
                                                      settingsFile);
        const auto vetting = standalone_settings::vetSettingsFile (settingsFile);

        window = std::make_unique<BrelvanixStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.getUserSettings(), false);
        window->setVisible (true);
        // Once there is an instrument whose state a quit can store.
        quitSignals = std::make_unique<StandaloneSignals>();
       #if JUCE_WINDOWS
        repaints = std::make_unique<RepaintWithoutVBlank> (*window);
       #endif

        if (vetting == standalone_settings::Vetting::setAside)
            juce::AlertWindow::showMessageBoxAsync (
                juce::MessageBoxIconType::WarningIcon, getApplicationName() + " settings",
                "The settings file " + settingsFile.getFullPathName() + " could not be read. It was set aside as \""
                    + standalone_settings::damagedCopyOf (settingsFile).getFileName() + "\", and "
                    + getApplicationName() + " started with its default audio settings.",
                {}, window.get());
    }

    void shutdown() override
    {
        repaints = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
        // Kept until everything is stored: a signal meanwhile finds the app quitting already.
        quitSignals = nullptr;
    }

    // As the window's close button: the instrument's state is stored, open dialogs are closed,
    // then the app quits.
    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }
        quit();
    }

private:
    juce::ApplicationProperties settings;
    juce::File settingsFile;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<StandaloneSignals> quitSignals;
    std::unique_ptr<RepaintWithoutVBlank> repaints; // Windows only
};
} // namespace

START_JUCE_APPLICATION (BrelvanixStandaloneApp)
