/*
 * Keeps one zoom step as text in the user's settings file. Reading and writing both pass through
 * EditorZoom::isStep, so a value edited by hand or left from other steps is treated as no choice.
 */
#include "editor/ZoomPreference.h"

#include "io/NumberText.h"
#include "plugin/EditorZoom.h"
#include "presets/PresetManager.h"
#include "settings/UserSettings.h"

namespace brelvanix::ui
{
namespace
{
const juce::String zoomKey { "editorZoom" };

int zoomFromText (const juce::String& text)
{
    // Digits only, so "-100" and "100%" end here, and at most four of them, which keeps the number
    // small.
    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789"))
        return EditorZoom::none;

    const auto percent = NumberText::toInt (text.toStdString()).value_or (EditorZoom::none);
    return EditorZoom::isStep (percent) ? percent : EditorZoom::none;
}
} // namespace

ZoomPreference::ZoomPreference (const PresetManager& presets)
    : file (UserSettings::fileBeside (presets.getPresetFolder()))
{
}

ZoomPreference::ZoomPreference (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

int ZoomPreference::load() const
{
    return zoomFromText (UserSettings (file).get (zoomKey).value_or (juce::String()));
}

bool ZoomPreference::save (int percent) const
{
    return EditorZoom::isStep (percent) && UserSettings (file).set (zoomKey, juce::String (percent));
}
} // namespace brelvanix::ui
