// The installed plug-in as a Windows DAW meets it: found by a scan of the folders where Windows
// hosts look (Common Files\VST3), loaded, playing a note, and showing its editor in a window of the
// host's. Run by tests/windows/installer.sh after the installer, with BRELVANIX_INSTALLED_VST3
// naming the installed module; without it (the build tree's own run) there is nothing installed to
// test.
#include "common/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
juce::String installedModule()
{
    const char* path = std::getenv ("BRELVANIX_INSTALLED_VST3");
    return path != nullptr ? juce::String::fromUTF8 (path) : juce::String();
}

// A scan of the default VST 3 folders, as a DAW's first start makes it. JUCE 7.0.5 lists a bundle
// by its folder, which its Windows hosting then cannot load: the module inside it is what loads.
juce::StringArray scannedModules (juce::VST3PluginFormat& format)
{
    juce::StringArray modules;
    for (auto path : format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false))
    {
        const juce::File found (path);
        if (found.isDirectory())
            path = found.getChildFile ("Contents/x86_64-win").getChildFile (found.getFileName()).getFullPathName();
        modules.add (path);
    }
    return modules;
}
} // namespace

TEST (InstalledBundle, IsFoundLoadedPlaysANoteAndShowsItsEditor)
{
    const auto module = installedModule();
    if (module.isEmpty())
        GTEST_SKIP() << "no installed module named (BRELVANIX_INSTALLED_VST3)";

    juce::VST3PluginFormat format;
    const auto modules = scannedModules (format);
    ASSERT_TRUE (modules.contains (module, true))
        << "scanned " << format.getDefaultLocationsToSearch().toString() << ": "
        << modules.joinIntoString (", ") << "; expected " << module;

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module);
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, "Brelvanix");
    EXPECT_EQ (types[0]->manufacturerName, "Ostrevane Works");
    EXPECT_EQ (types[0]->version, "0.2.0");
    EXPECT_TRUE (types[0]->isInstrument);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    // A note, held for half a second.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    double energy = 0.0;
    bool finite = true;
    for (int block = 0; block < 47; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = buffer.getSample (c, i);
                finite = finite && std::isfinite (x);
                energy += (double) x * x;
            }
    }
    EXPECT_TRUE (finite);
    const double rms = std::sqrt (energy / (2.0 * 47 * 512));
    EXPECT_GT (rms, 0.01) << "the note is heard";

    // The editor, in a window of the host's on the desktop.
    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 400);
    EXPECT_GT (editor->getHeight(), 300);
    juce::DocumentWindow window ("Brelvanix in a host", juce::Colours::black, 0);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    EXPECT_TRUE (brelvanix::test::pumpUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    EXPECT_TRUE (brelvanix::test::deliverPending());
    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (window.getContentComponent(), editor.get());

    window.clearContentComponent();
    window.removeFromDesktop();
    editor.reset();
    plugin->releaseResources();
    plugin.reset();
}
