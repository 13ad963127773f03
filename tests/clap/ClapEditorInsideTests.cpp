// The editor of a CLAP instance in a host's X11 window, driven as a user drives it, with the wrapper
// built into this program so that the test finds the editor's controls: a knob dragged with the
// (virtual) display's own pointer reaches the host as one gesture, and a zoom picked in the
// editor's menu asks the host for the window's new size.
#include "clap/ClapInstance.h"
#include "clap/ClapTestHost.h"
#include "editor/BrelvanixEditor.h"
#include "plugin/EditorZoom.h"

#include <gtest/gtest.h>

// Xlib last: its macros would rename what the headers above declare.
#include "clap/ClapHostWindow.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

namespace
{
// Each scaled side is rounded up on its own, so a side that scales to 600.25 counts as 601 pixels.
// open() and the zoom test compare against this pair exactly, so the rounding has to agree with
// what the editor's window and get_size report.
std::pair<int, int> sizeAt (int percent)
{
    return { (int) std::ceil (EditorZoom::scaled (BrelvanixEditor::editorWidth, percent)),
             (int) std::ceil (EditorZoom::scaled (BrelvanixEditor::editorHeight, percent)) };
}

// Walks the component tree depth first, adding a slider before anything nested in it. It appends
// without clearing, and the pointers stay owned by the tree, so they are good only while the
// editor lives.
void findSliders (juce::Component& parent, std::vector<juce::Slider*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            found.push_back (slider);
        findSliders (*child, found);
    }
}

struct BrelvanixClapEditorInside : ::testing::Test
{
    clap_test::Host host;
    // The host and its window are declared before the instance, so they are destroyed after it;
    // the instance is built on a reference to the host.
    clap_test::HostWindow hostWindow;
    std::unique_ptr<clap_test::Instance> instance;
    juce::AudioProcessor* processor = nullptr;
    const clap_plugin_gui_t* gui = nullptr;

    void SetUp() override
    {
        // Both branches return from SetUp before the instance exists, so processor and gui stay
        // null. A missing display skips the test unless BRELVANIX_REQUIRE_DISPLAY is set, which
        // turns it into a failure.
        if (hostWindow.display == nullptr)
        {
            if (std::getenv ("BRELVANIX_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display";
            GTEST_SKIP() << "no display";
        }
        // The concrete pointer is kept for audioProcessor(), which the plain CLAP interface taken
        // by the harness does not offer.
        auto* made = new ClapInstance (host.clapHost());
        instance = std::make_unique<clap_test::Instance> (made->plugin(), host);
        ASSERT_TRUE (instance->isValid());
        processor = made->audioProcessor();
        gui = instance->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp skipped or failed, hence the null checks. The
        // GUI has to go first, because gui and the plug-in it is called with belong to the
        // instance reset below.
        if (gui != nullptr && instance != nullptr && instance->isValid())
            gui->destroy (instance->plugin);
        instance.reset();
    }

    // The host's main loop, one turn: the plug-in's descriptors that are ready, and its timers.
    void turn() const
    {
        instance->runDescriptors();
        instance->runTimers();
    }

    // Opens the editor in the host's window and runs the host's loop until it is shown there.
    BrelvanixEditor* open()
    {
        // The calls follow CLAP's order for an embedded editor: create (false means not floating),
        // scale, parent, show. These are EXPECTs because an ASSERT cannot be used in a function
        // that returns a value, so callers check the returned pointer themselves.
        EXPECT_TRUE (gui->create (instance->plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (gui->set_scale (instance->plugin, 1.0));
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = hostWindow.window;
        EXPECT_TRUE (gui->set_parent (instance->plugin, &parent));
        EXPECT_TRUE (gui->show (instance->plugin));
        // Waits until a child window has the 100 % size, for at most 400 turns with 10 ms sleeps,
        // about four seconds. Running out of turns is not reported here.
        for (int i = 0; i < 400; ++i)
        {
            turn();
            const auto sizes = hostWindow.childSizes();
            if (std::find (sizes.begin(), sizes.end(), sizeAt (100)) != sizes.end())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        auto* editor = dynamic_cast<BrelvanixEditor*> (processor->getActiveEditor());
        EXPECT_NE (editor, nullptr);
        EXPECT_FALSE (hostWindow.shownChildren().empty()) << "the editor's window is not in the host's";
        return editor;
    }

    // What the instance tells the host through flushes (it does not process here), over a few turns.
    void collect (std::vector<clap_test::OutputEvent>& heard, int turns)
    {
        for (int i = 0; i < turns; ++i)
        {
            turn();
            if (host.flushRequests > 0)
            {
                // Reset before the flush, so that a request raised during it is still counted and
                // served on the next turn.
                host.flushRequests = 0;
                instance->flush ({});
                heard.insert (heard.end(), instance->outputEvents.begin(), instance->outputEvents.end());
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
};
} // namespace

TEST_F (BrelvanixClapEditorInside, AKnobDraggedWithThePointerReachesTheHostAsOneGesture)
{
    auto* editor = open();
    ASSERT_NE (editor, nullptr);
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE (XQueryExtension (hostWindow.display, "XTEST", &opcode, &event, &error)
                 && XTestQueryExtension (hostWindow.display, &event, &error, &major, &minor))
        << "the display has no XTEST extension to move its pointer with";

    // A rotary knob on show, whatever section it sits in.
    std::vector<juce::Slider*> sliders;
    findSliders (*editor, sliders);
    juce::Slider* knob = nullptr;
    for (auto* s : sliders)
        if (s->isShowing() && s->isEnabled() && s->isRotary() && s->getWidth() >= 20 && s->getHeight() >= 20)
        {
            knob = s;
            break;
        }
    ASSERT_NE (knob, nullptr) << "no knob on show among " << sliders.size() << " sliders";
    // The knob's centre in the editor's coordinates; the window's origin on the screen is added to
    // it further down.
    const auto centre = editor->getLocalArea (knob, knob->getLocalBounds()).getCentre();

    // Where the editor's window is on the screen (the design at 100 % has no transform).
    const auto children = hostWindow.shownChildren();
    // With exactly one child on show, children[0] can only be the editor's window.
    ASSERT_EQ (children.size(), 1u);
    int originX = 0, originY = 0;
    Window ignored = 0;
    ASSERT_TRUE (XTranslateCoordinates (hostWindow.display, children[0], DefaultRootWindow (hostWindow.display), 0, 0,
                                        &originX, &originY, &ignored));
    std::vector<clap_test::OutputEvent> heard;
    // Lets whatever the editor reports on opening come out first and drops it, so that heard holds
    // only events from the drag.
    collect (heard, 20);
    heard.clear();
    const auto* params = instance->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // Every parameter's value is recorded, since which one the knob drives is known only from the
    // events it causes.
    std::map<clap_id, double> before;
    for (uint32_t i = 0; i < params->count (instance->plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (instance->plugin, i, &info));
        before[info.id] = instance->parameterValue (info.id);
    }

    auto* d = hostWindow.display;
    const int x = originX + centre.x, y = originY + centre.y;
    // Screen -1 means the one the pointer is on, and CurrentTime is 0, here a delay of none. Xlib
    // buffers requests, so without the flush the server might not see the move while the loop
    // runs.
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XFlush (d);
    collect (heard, 10);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XFlush (d);
    collect (heard, 10);
    // Screen y grows downwards, so the pointer goes right and up: step 1 is at (x + 3, y - 6),
    // step 12 at (x + 36, y - 72). The turns between steps let the editor handle the moves one by
    // one.
    for (int step = 1; step <= 12; ++step)
    {
        XTestFakeMotionEvent (d, -1, x + step * 3, y - step * 6, CurrentTime);
        XFlush (d);
        collect (heard, 4);
    }
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XFlush (d);
    XTestFakeMotionEvent (d, -1, 5, 5, CurrentTime);
    XFlush (d);
    // Stops at the first gesture end. If none comes, the comparison of kinds below fails.
    for (int i = 0; i < 100; ++i)
    {
        collect (heard, 1);
        if (std::any_of (heard.begin(), heard.end(), [] (const auto& e) { return e.type == CLAP_EVENT_PARAM_GESTURE_END; }))
            break;
    }

    ASSERT_FALSE (heard.empty()) << "the host heard nothing of the drag";
    const auto id = heard.front().paramId;
    std::vector<uint16_t> kinds;
    int values = 0;
    double last = 0.0;
    for (const auto& e : heard)
    {
        EXPECT_EQ (e.paramId, id) << "the drag moved a second parameter";
        // Runs of one type collapse to a single entry: begin, value, value, value, end becomes
        // begin, value, end. The number of values is thus free, while a second gesture or a value
        // outside the gesture breaks the comparison.
        if (kinds.empty() || kinds.back() != e.type)
            kinds.push_back (e.type);
        if (e.type == CLAP_EVENT_PARAM_VALUE)
        {
            ++values;
            last = e.value;
        }
    }
    EXPECT_EQ (kinds, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
    EXPECT_GE (values, 1);
    EXPECT_EQ (last, instance->parameterValue (id)) << "the host's last value is the parameter's";
    // Must come before the lookup below, as operator[] would insert 0.0 for an unknown id and
    // compare against that.
    ASSERT_EQ (before.count (id), 1u) << "the gesture names no parameter of the list";
    EXPECT_NE (last, before[id]) << "the drag did not move the knob";
}

TEST_F (BrelvanixClapEditorInside, AZoomPickedInTheEditorsMenuAsksTheHostForItsSize)
{
    auto* editor = open();
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getZoomPercent(), 100);
    EXPECT_TRUE (host.resizeRequests.empty());

    // The menu's own items, picked as the user picks them.
    auto pick = [&] (int percent) {
        auto menu = editor->createZoomMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        while (items.next())
        {
            auto& item = items.getItem();
            if (item.text == juce::String (percent) + "%")
            {
                EXPECT_TRUE (item.isEnabled) << percent << " % does not fit the screen";
                // Inside the lambda a failed ASSERT leaves only pick, and the test goes on to the
                // checks after it.
                ASSERT_TRUE (item.action != nullptr);
                item.action();
                return;
            }
        }
        ADD_FAILURE() << "no item for " << percent << " %";
    };
    // The editor starts at 100 %, so each pick in this order is a real change, and the last brings
    // it back to the start.
    for (const int percent : { 75, 125, 100 })
    {
        SCOPED_TRACE (percent);
        // Requests pile up in the host over the whole loop, so each pick is judged by the growth
        // from this count.
        const auto before = host.resizeRequests.size();
        pick (percent);
        for (int i = 0; i < 20; ++i)
            turn();
        EXPECT_EQ (editor->getZoomPercent(), percent);
        ASSERT_EQ (host.resizeRequests.size(), before + 1) << "one request for each pick";
        EXPECT_EQ (host.resizeRequests.back(), (std::pair<uint32_t, uint32_t> (sizeAt (percent).first, sizeAt (percent).second)));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
        EXPECT_EQ (std::make_pair ((int) width, (int) height), sizeAt (percent)) << "the size the host then reads";
    }
}
