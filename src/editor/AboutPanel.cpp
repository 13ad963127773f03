/*
 * Puts together the text of the About panel and lays out the widgets that show it. The static
 * functions each return one part of the text and need no panel; the constructor joins them under
 * headings in one read-only editor and wires the two buttons. Nothing is rebuilt afterwards: paint
 * only draws the ground and frame, and resized only places the children.
 */
#include "editor/AboutPanel.h"

#include "editor/Palette.h"
#include "editor/PresetShortcuts.h"

namespace brelvanix::ui
{
namespace
{
constexpr int margin = 12;
} // namespace

juce::String AboutPanel::versionLine()
{
    return juce::String ("Acid bass & lead synthesizer, version ") + JucePlugin_VersionString + " by Ostrevane Works";
}

juce::String AboutPanel::shortcutsText()
{
    juce::String lines;
    // A shortcut added to presetShortcuts() appears here by itself, while the undo, redo and
    // browser lines below are written out and must be changed by hand.
    for (const auto& shortcut : presetShortcuts())
        lines << "  " << shortcut.describe() << ":  " << shortcut.what << "\n";
    lines << "  " << PresetShortcut::describeWithCommand ("Z") << ":  Undo;  "
          << PresetShortcut::describeWithCommand ("Shift+Z") << ":  Redo\n"
          << "  In the preset browser: type to search, Up and Down audition, Return loads, Esc closes\n";
    return lines;
}

juce::String AboutPanel::licencesText()
{
    // The framework reports its version as a name with "v" before the number, so "JUCE v1.2.3"
    // would give "1.2.3" here.
    return "Brelvanix is free software under the GNU General Public License, version 3. Compiled into it:\n"
           "  JUCE " + juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("v", false, false)
           + " (Raw Material Software), used under the GNU GPL v3, with the VST 3 SDK it carries (GPL v3, its "
             "\"base\" part under the BSD 3-clause licence) and the LV2 headers (ISC licence)\n"
             "  DejaVu Sans fonts, regular, bold and bold oblique: Bitstream Vera licence (DejaVu's changes are "
             "in the public domain; Bitstream Vera is a trademark of Bitstream, Inc.)\n"
             "  pugixml (Arseny Kapoulkine), which reads every XML file: MIT licence\n"
             "  xsimd (Johan Mabille, Sylvain Corlay and the QuantStack team), the vector maths: BSD 3-clause licence\n";
}

AboutPanel::AboutPanel (juce::File folder) : presetFolder (std::move (folder))
{
    title.setFont (juce::Font (22.0f, juce::Font::bold | juce::Font::italic));
    title.setColour (juce::Label::textColourId, Palette::accent.brighter (0.2f));
    addAndMakeVisible (title);

    version.setText (versionLine(), juce::dontSendNotification);
    version.setFont (juce::Font (12.5f));
    version.setColour (juce::Label::textColourId, Palette::text);
    addAndMakeVisible (version);

    // A File without a path stands for "no folder", and the panel then says so instead of showing
    // a blank line.
    const auto folderText = presetFolder.getFullPathName().isNotEmpty() ? presetFolder.getFullPathName()
                                                                         : juce::String ("(no application-data folder: presets cannot be kept)");
    text.setMultiLine (true, true);
    // Read-only stops typing, not insertTextAtCaret, so the text can still be filled in below.
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (true);
    text.setFont (juce::Font (12.5f));
    text.setColour (juce::TextEditor::backgroundColourId, Palette::panel.darker (0.35f));
    text.setColour (juce::TextEditor::outlineColourId, Palette::outline);
    // Headings in the accent colour, the rest in the text colour.
    const auto add = [this] (const juce::String& part, bool heading)
    {
        // Font and colour apply to text inserted from now on and leave earlier parts as they are,
        // so both must be set before each insertion.
        text.setFont (juce::Font (12.5f, heading ? juce::Font::bold : juce::Font::plain));
        text.setColour (juce::TextEditor::textColourId, heading ? Palette::accent : Palette::text);
        text.moveCaretToEnd();
        text.insertTextAtCaret (part);
    };
    add ("YOUR PRESETS\n", true);
    add ("  " + folderText + "\n  (the factory's in Factory/; your settings, Brelvanix.settings, beside the folder)\n\n", false);
    add ("KEYBOARD\n", true);
    add (shortcutsText() + "\n", false);
    add ("LICENCES\n", true);
    add (licencesText(), false);
    // The insertions left the caret at the end; without this the panel would open scrolled to the
    // licences.
    text.moveCaretToTop (false);
    addAndMakeVisible (text);

    showFolderButton.setTooltip ("Open the folder of your presets in the file manager");
    // Looked up once, so a folder created while the panel is open does not enable the button.
    showFolderButton.setEnabled (presetFolder.isDirectory());
    showFolderButton.onClick = [this] { presetFolder.revealToUser(); };
    closeButton.setTooltip ("Close (Esc)");
    // Tested at the click, so the owner may set onClose after construction.
    closeButton.onClick = [this] { if (onClose != nullptr) onClose(); };
    addAndMakeVisible (showFolderButton);
    addAndMakeVisible (closeButton);
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::popup);
    g.setColour (Palette::accent.withAlpha (0.5f));
    g.drawRect (getLocalBounds(), 1);
}

void AboutPanel::resized()
{
    // Each removeFrom call shrinks r, so the strips come off first and the text takes what is
    // left: 576 by 326 at the preferred 600 by 420.
    auto r = getLocalBounds().reduced (margin);
    auto top = r.removeFromTop (30);
    title.setBounds (top.removeFromLeft (150));
    version.setBounds (top);
    r.removeFromTop (6);

    auto bottom = r.removeFromBottom (26);
    closeButton.setBounds (bottom.removeFromRight (70));
    showFolderButton.setBounds (bottom.removeFromLeft (150));
    r.removeFromBottom (8);
    text.setBounds (r);
}
} // namespace brelvanix::ui
