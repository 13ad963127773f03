// The editor's zoom as a VST 3 host sees it: the size of the plug-in's view, asked for through
// IPlugView::getSize and changed through IPlugFrame::resizeView. JUCE's own hosting layer plays
// the host; its editor window takes the size the plug-in reports.

#include "host/Vst3Module.h"

#include <gtest/gtest.h>

namespace
{
// The plug-in's own state block inside the host's: JUCE's host keeps what the plug-in's component
// wrote under "IComponent", base64-encoded; the instrument's framed XML comes first there.
juce::MemoryBlock withEditorZoom (const juce::MemoryBlock& hostState, const juce::String& zoom)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr)
        return {};

    auto* component = head->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock inner;
    if (! inner.fromBase64Encoding (component->getAllSubText()) || inner.getSize() < 9)
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    if (xml == nullptr)
        return {};

    // Whatever the plug-in's wrapper wrote after the instrument's block goes along unchanged.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (inner.getData()) + 4);
    const auto ownSize = 8 + length + 1;
    if (ownSize > inner.getSize())
        return {};

    xml->setAttribute ("editorZoom", zoom);
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);
    rewritten.append (static_cast<const char*> (inner.getData()) + ownSize, inner.getSize() - ownSize);

    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

juce::File userSettings()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrevane Works")
        .getChildFile ("Brelvanix")
        .getChildFile ("Brelvanix.settings");
}

// What the instrument writes when the user picks a zoom, written here by the host's own JUCE.
void rememberUserZoom (int percent)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.millisecondsBeforeSaving = -1;
    userSettings().getParentDirectory().createDirectory();
    juce::PropertiesFile settings (userSettings(), options);
    settings.setValue ("editorZoom", percent);
    ASSERT_TRUE (settings.save());
}

struct HostedEditorSize : HostedBrelvanix
{
    void TearDown() override { userSettings().deleteFile(); }
};
} // namespace

TEST_F (HostedEditorSize, WithoutAZoomTheViewIsTheDesignedSize)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1180);
    EXPECT_EQ (window->getHeight(), 742);
    window.reset();
}

TEST_F (HostedEditorSize, TheViewOpensAtTheProjectsZoomOverTheUsersChoice)
{
    rememberUserZoom (75);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto zoomed = withEditorZoom (state, "150");
    ASSERT_GT (zoomed.getSize(), 0u);

    auto reopened = create();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (zoomed.getData(), (int) zoomed.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> window (reopened->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1770);
    EXPECT_EQ (window->getHeight(), 1113);
    window.reset();

    // The host saves it again with the project.
    juce::MemoryBlock saved;
    reopened->getStateInformation (saved);
    auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (head, nullptr);
    juce::MemoryBlock inner;
    ASSERT_TRUE (inner.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editorZoom"), "150");
}

TEST_F (HostedEditorSize, AProjectWithoutAZoomOpensAtTheUsersChoice)
{
    rememberUserZoom (125);

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1475);
    EXPECT_EQ (window->getHeight(), 928);
    window.reset();
}

TEST_F (HostedEditorSize, TheHostsContentScaleMultipliesTheZoomAndTheViewAsksForTheNewSize)
{
    rememberUserZoom (125);

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);

    // Through IPlugViewContentScaleSupport; the plug-in answers with IPlugFrame::resizeView.
    window->setScaleFactor (1.5f);
    EXPECT_TRUE (settleUntil ([&] { return std::abs (window->getWidth() - 1180 * 1.25 * 1.5) <= 1.0; }))
        << "the view stayed " << window->getWidth() << " wide";
    EXPECT_NEAR (window->getWidth(), 1180 * 1.25 * 1.5, 1.0);
    EXPECT_NEAR (window->getHeight(), 742 * 1.25 * 1.5, 1.0);

    // Back at the host's 1.0 the wrapper rounds through the scaled size it had: within a pixel.
    window->setScaleFactor (1.0f);
    EXPECT_TRUE (settleUntil ([&] { return std::abs (window->getWidth() - 1475) <= 1; }))
        << "the view stayed " << window->getWidth() << " wide";
    EXPECT_NEAR (window->getWidth(), 1475, 1);
    EXPECT_NEAR (window->getHeight(), 928, 1);
    window.reset();
}
