// The Standalone app: JUCE's plug-in window and audio setup, with the settings file vetted before
// JUCE reads it (see StandaloneSettings.h). Built into the Standalone program only.
// Before JUCE's module header (StandaloneWindow.h brings it), which defines Component as a macro.
#include "editor/RepaintWithoutVBlank.h"
#include "standalone/StandaloneWindow.h"

#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSignals.h"

namespace
{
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
    std::unique_ptr<BrelvanixStandaloneWindow> window;
    std::unique_ptr<StandaloneSignals> quitSignals;
    std::unique_ptr<RepaintWithoutVBlank> repaints; // Windows only
};
} // namespace

START_JUCE_APPLICATION (BrelvanixStandaloneApp)
