// A file chooser's rows in the instrument's look: name, size and date readable on the row's own
// background, selected or not.

#include "editor/AcidLookAndFeel.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The largest difference in brightness between the row's background and any pixel of the area.
float contrastIn (const juce::Image& row, juce::Rectangle<int> area, juce::Colour background)
{
    float most = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = std::max (most, std::abs (row.getPixelAt (x, y).getPerceivedBrightness() - background.getPerceivedBrightness()));
    return most;
}
} // namespace

TEST (FileChooserRowTest, SizeAndDateAreReadableOnSelectedAndPlainRows)
{
    AcidLookAndFeel lnf;
    juce::WildcardFileFilter filter ("*", "*", "Files");
    juce::TimeSliceThread thread ("file list");
    juce::DirectoryContentsList contents (&filter, thread); // never scanned: only the list's colours are read
    juce::FileListComponent list (contents);
    list.setLookAndFeel (&lnf);

    constexpr int width = 600, height = 20;
    const auto sizeArea = juce::Rectangle<int> (juce::roundToInt (width * 0.7f), 0, juce::roundToInt (width * 0.1f) - 8, height);
    const auto dateArea = juce::Rectangle<int> (juce::roundToInt (width * 0.8f), 0, width - 8 - juce::roundToInt (width * 0.8f), height);

    for (const bool selected : { false, true })
    {
        const auto background = selected ? Palette::popup.overlaidWith (list.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId))
                                         : Palette::popup;
        juce::Image row (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (row);
            g.fillAll (Palette::popup);
            lnf.drawFileBrowserRow (g, width, height, juce::File(), "Brelvanix pattern.mid", nullptr, "1.2 KB",
                                    "3 Jan 2027 10:24", false, selected, 0, list);
        }
        // Text at least as far from its background as the dim captions are from the panels.
        const auto wanted = std::abs (Palette::textDim.getPerceivedBrightness() - Palette::panel.getPerceivedBrightness()) * 0.8f;
        EXPECT_GT (contrastIn (row, sizeArea, background), wanted) << (selected ? "selected" : "plain") << " size";
        EXPECT_GT (contrastIn (row, dateArea, background), wanted) << (selected ? "selected" : "plain") << " date";
        EXPECT_GT (contrastIn (row, { 40, 0, 200, height }, background), wanted) << (selected ? "selected" : "plain") << " name";
    }
    list.setLookAndFeel (nullptr);
}
