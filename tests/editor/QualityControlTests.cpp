// The header's quality control: a button showing the project's quality, with a tooltip that says
// what High costs, and a menu of "Standard" and "High" whose pick reaches the processor, the
// project's state and the user's default for new instances.
#include "editor/BrelvanixEditor.h"
#include "editor/EditorTestSupport.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/QualityPreference.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace brelvanix::test;

namespace
{
void tick (BrelvanixEditor& editor)
{
    ((juce::Timer&) editor).timerCallback();
}

// Every test starts and ends with nothing remembered for the user.
class QualityControl : public ::testing::Test
{
protected:
    QualityControl() { settingsFile().deleteFile(); }
    ~QualityControl() override { settingsFile().deleteFile(); }

    juce::File settingsFile() { return brelvanix::UserSettings::fileBeside (processor.presetManager.getPresetFolder()); }

    BrelvanixProcessor processor;
};

TEST_F (QualityControl, TheHeaderShowsTheQualityAndSaysWhatItCosts)
{
    BrelvanixEditor editor (processor);
    auto* button = findButtonByText<juce::TextButton> (editor, "Standard");
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->isShowing() || button->isVisible());
    EXPECT_TRUE (button->getTooltip().contains ("High")) << button->getTooltip();
    EXPECT_TRUE (button->getTooltip().contains ("CPU")) << button->getTooltip();

    // A state restored while the window is open brings its quality along.
    processor.setOscillatorQuality (OscillatorQuality::high);
    tick (editor);
    EXPECT_EQ (button->getButtonText(), "High");
    EXPECT_EQ (findButtonByText<juce::TextButton> (editor, "Standard"), nullptr);
}

TEST_F (QualityControl, TheMenuPicksTheQualityForTheProjectAndTheUser)
{
    BrelvanixEditor editor (processor);
    juce::StringArray texts, ticked;
    std::vector<std::function<void()>> actions;
    const auto menu = editor.createQualityMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        if (item.isTicked)
            ticked.add (item.text);
        actions.push_back (item.action);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "Standard", "High" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "Standard" }));

    ASSERT_EQ (actions.size(), 2u);
    ASSERT_TRUE (actions[1] != nullptr);
    actions[1]();
    EXPECT_EQ (processor.getOscillatorQuality(), OscillatorQuality::high);
    EXPECT_EQ (brelvanix::QualityPreference (processor.presetManager).load(), OscillatorQuality::high);
    EXPECT_NE (findButtonByText<juce::TextButton> (editor, "High"), nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("quality"), "high");

    BrelvanixProcessor fresh;
    EXPECT_EQ (fresh.getOscillatorQuality(), OscillatorQuality::high) << "the user's default";

    editor.chooseQuality (OscillatorQuality::standard);
    EXPECT_EQ (processor.getOscillatorQuality(), OscillatorQuality::standard);
    EXPECT_EQ (brelvanix::QualityPreference (processor.presetManager).load(), OscillatorQuality::standard);
}
} // namespace
