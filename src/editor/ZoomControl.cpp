#include "editor/ZoomControl.h"

#include "editor/ZoomPreference.h"
#include "editor/panels/HeaderPanel.h"
#include "plugin/BrelvanixProcessor.h"
#include "plugin/EditorZoom.h"

namespace brelvanix::ui
{

namespace
{
juce::String zoomText (int percent)
{
    return juce::String (percent) + "%";
}
} // namespace

ZoomControl::ZoomControl (juce::Component& w, juce::Component& d, HeaderPanel& h, BrelvanixProcessor& p,
                          juce::Point<int> size)
    : window (w), design (d), header (h), processor (p), designSize (size)
{
}

void ZoomControl::open (int belowDesign)
{
    belowDesignHeight = belowDesign;

    const auto projectZoom = processor.editorZoomPercent.load();
    const auto userZoom = ZoomPreference (processor.presetManager).load();
    // A zoom too big for the screen opens at the largest that fits; the choice itself is kept, for
    // a larger screen. The screen is known once the editor is in a window (fitToScreenOnceShown).
    shownProjectZoom = projectZoom;
    apply (EditorZoom::isStep (projectZoom) ? projectZoom : EditorZoom::isStep (userZoom) ? userZoom : 100);
}

void ZoomControl::fitToScreenOnceShown()
{
    if (fittedToScreen || window.getPeer() == nullptr)
        return;

    fittedToScreen = true;
    if (const auto best = fitting (percent); best != percent)
        apply (best);
}

void ZoomControl::apply (int newPercent)
{
    percent = newPercent;
    header.setZoomText (zoomText (newPercent));

    // One transform for the whole design: everything is drawn as vectors at the target size, so it
    // stays sharp at every zoom. At 100 % there is no transform at all.
    design.setTransform (juce::AffineTransform::scale ((float) newPercent / 100.0f));

    // The wrappers follow the editor's size: VST 3 and the Standalone hear of it through the
    // editor's bounds, LV2 through its resize request.
    // The Standalone's audition keyboard sits below the design and zooms with it.
    // The screen the window is on before it grows: a step that reaches past it moves the window.
    auto* top = movableWindow();
    const auto* display = top != nullptr ? juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds())
                                         : nullptr;
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int>();

    const auto size = windowSizeAt (newPercent);
    window.setSize (size.x, size.y);

    if (top != nullptr && ! area.isEmpty())
        keepWithin (*top, area);
}

juce::Component* ZoomControl::movableWindow() const
{
    auto* top = window.getTopLevelComponent();
    auto* peer = top->getPeer();
    // A window of its own on the desktop (a view a host embeds has no place on the taskbar), and
    // either the editor itself or the Standalone's window around it.
    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar) == 0)
        return nullptr;
    if (top != &window && processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;
    return top;
}

void ZoomControl::keepWithin (juce::Component& top, juce::Rectangle<int> area) const
{
    // The window's own size follows the editor's at once (the Standalone's resizes to its content);
    // the frame the window manager or Windows draws around it counts as part of it.
    auto outer = top.getScreenBounds();
    if (auto* peer = top.getPeer())
        if (const auto border = peer->getFrameSizeIfPresent())
            outer = border->addedTo (outer);

    // Shifted, not shrunk: too big a window keeps its top left corner (its title bar) on screen.
    const auto inside = outer.constrainedWithin (area);
    if (const auto shift = inside.getPosition() - outer.getPosition(); ! shift.isOrigin())
        top.setTopLeftPosition (top.getPosition() + shift);
}

juce::Point<int> ZoomControl::windowSizeAt (int zoom) const
{
    const auto below = belowDesignHeight > 0 ? EditorZoom::scaled (belowDesignHeight, zoom) : 0;
    return { EditorZoom::scaled (designSize.x, zoom), EditorZoom::scaled (designSize.y, zoom) + below };
}

int ZoomControl::fitting (int wanted) const
{
    if (fitsScreen (wanted))
        return wanted;

    int best = EditorZoom::steps.front();
    for (const auto step : EditorZoom::steps)
        if (step <= wanted && fitsScreen (step))
            best = step;
    return best;
}

bool ZoomControl::fitsScreen (int zoom) const
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return true;

    const auto* top = window.getTopLevelComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
    if (display == nullptr || display->userArea.isEmpty())
        return true;

    // What the window adds around the editor: the frame the window manager draws, and in the
    // Standalone the title bar and borders of its own window, taken as even at the sides and
    // bottom as at the left.
    const auto offset = top->getLocalArea (&window, window.getLocalBounds()).getPosition();
    juce::Point<int> frame { 2 * std::max (offset.x, 0), std::max (offset.y, 0) + std::max (offset.x, 0) };
    if (const auto border = peer->getFrameSizeIfPresent())
        frame += { border->getLeftAndRight(), border->getTopAndBottom() };

    // The host's scale (a transform on the editor or above it) enlarges the window too.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&window);
    const auto size = windowSizeAt (zoom).toFloat() * scale + frame.toFloat();
    return size.x <= (float) display->userArea.getWidth() + 0.5f && size.y <= (float) display->userArea.getHeight() + 0.5f;
}

void ZoomControl::choose (int newPercent)
{
    if (! EditorZoom::isStep (newPercent))
        return;

    shownProjectZoom = newPercent;
    processor.editorZoomPercent.store (newPercent);
    processor.writeProblems.record (ZoomPreference (processor.presetManager).save (newPercent), WriteProblems::Kind::setting,
                                    processor.getUserSettingsFile(), "the editor's zoom");

    if (newPercent != percent)
        apply (newPercent);

    // The project now holds something new to save, though no parameter moved.
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

juce::PopupMenu ZoomControl::createMenu()
{
    juce::PopupMenu menu;
    // The window owns this control: while it is there, so is the control.
    juce::Component::SafePointer<juce::Component> self (&window);

    for (const auto step : EditorZoom::steps)
        menu.addItem (zoomText (step), step == percent || fitsScreen (step), step == percent, [this, self, step]
        {
            if (self != nullptr)
                choose (step);
        });

    return menu;
}

void ZoomControl::showMenu()
{
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.getZoomButton()));
}

void ZoomControl::followProject()
{
    const auto projectZoom = processor.editorZoomPercent.load();
    if (EditorZoom::isStep (projectZoom) && projectZoom != shownProjectZoom)
    {
        shownProjectZoom = projectZoom;
        if (const auto best = fitting (projectZoom); best != percent)
            apply (best);
    }
}

} // namespace brelvanix::ui
