#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrelvanixProcessor;

namespace brelvanix::ui
{

class HeaderPanel;

// The editor's zoom: which of the zoom steps the design is shown at, the window's size that
// follows from it, the header's zoom button and menu, and what a choice is kept as (the project's
// zoom and this user's default). A zoom that would not fit the screen the window is on gives way
// to the largest step that does; the choice itself is kept, for a larger screen. A window the
// editor may move (the Standalone's, or one the editor is the top level of) is moved, where a step
// makes it reach past the screen's user area, back inside it; a host places its own windows.
class ZoomControl
{
public:
    // window: the editor, which takes the zoomed size; design: the child the zoom scales.
    ZoomControl (juce::Component& window, juce::Component& design, HeaderPanel& header, BrelvanixProcessor& processor,
                 juce::Point<int> designSize);

    // Shows the design at the project's own zoom, else the one this user picked last, else the
    // designed size. belowDesign is the height (in design pixels) of what the window shows below
    // the design (the Standalone's keyboard), which zooms with it.
    void open (int belowDesign);

    // The zoom in percent the design is shown at, one of EditorZoom::steps.
    int getPercent() const noexcept { return percent; }

    // What picking a zoom in the menu does: the window takes that size, the project keeps it, and
    // this user's new editors open with it. Anything but a zoom step is ignored.
    void choose (int percent);

    // The zoom menu (apart from showing it): one item per zoom step, the current one ticked, and
    // those whose window would not fit the screen disabled.
    juce::PopupMenu createMenu();
    // The menu, below the header's zoom button.
    void showMenu();

    // Whether the window at that zoom fits the user area of the screen it is on, with the window's
    // frame, the host's scale and what is below the design. Off screen everything fits: the check is
    // made again once the window is shown (fitToScreenOnceShown).
    bool fitsScreen (int percent) const;

    // Once the window is on a screen: a zoom too big for it gives way to the largest that fits.
    void fitToScreenOnceShown();

    // Once per editor tick: a state restored while the window is open brings the project's zoom along.
    void followProject();

private:
    void apply (int percent);
    // The zoom a remembered or restored choice opens at: the largest step up to it that fits.
    int fitting (int wanted) const;
    // The window a zoom step moves back onto its screen, or nullptr in a host.
    juce::Component* movableWindow() const;
    // Moves that window, frame and all, within area where the new size reaches past it.
    void keepWithin (juce::Component& top, juce::Rectangle<int> area) const;
    juce::Point<int> windowSizeAt (int percent) const;

    juce::Component& window;
    juce::Component& design;
    HeaderPanel& header;
    BrelvanixProcessor& processor;
    const juce::Point<int> designSize;
    int belowDesignHeight = 0;

    int percent = 100;
    int shownProjectZoom = 0;    // the project's zoom last acted on (0: none)
    bool fittedToScreen = false; // the opening zoom was checked against a real screen
};

} // namespace brelvanix::ui
