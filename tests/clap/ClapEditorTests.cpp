// The editor of the built Brelvanix.clap embedded in a host's X11 window, as a CLAP host shows it:
// the host's own window on a (virtual) display, the plug-in's window inside it at the size the
// plug-in reports in physical pixels, resized by the host to the editor's zoom steps, and JUCE's
// events carried by the host's timer and file-descriptor callbacks.
#include "clap/ClapTestHost.h"
#include "plugin/EditorZoom.h"

#include <gtest/gtest.h>

// Xlib last: its macros would rename what the headers above declare.
#include "clap/ClapHostWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
constexpr const char* pluginId = "works.ostrevane.brelvanix";
constexpr int designWidth = 1180, designHeight = 742;

std::pair<int, int> sizeAt (int percent, double scale = 1.0)
{
    return { (int) std::ceil (EditorZoom::scaled (designWidth, percent) * scale),
             (int) std::ceil (EditorZoom::scaled (designHeight, percent) * scale) };
}

struct BrelvanixClapEditor : ::testing::Test
{
    clap_test::Module module { BRELVANIX_CLAP_MODULE };
    clap_test::Host host;
    clap_test::HostWindow hostWindow;

    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.error();
        if (hostWindow.display == nullptr)
        {
            if (std::getenv ("BRELVANIX_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display";
            GTEST_SKIP() << "no display";
        }
    }

    // Runs the host's main loop until the plug-in's window inside the host's has the size, or a
    // generous number of turns has passed; gives the sizes seen last.
    std::vector<std::pair<int, int>> runUntilChildIs (clap_test::Instance& instance, std::pair<int, int> size)
    {
        std::vector<std::pair<int, int>> seen;
        for (int turn = 0; turn < 400; ++turn)
        {
            instance.runDescriptors();
            instance.runTimers();
            seen = hostWindow.childSizes();
            if (std::find (seen.begin(), seen.end(), size) != seen.end())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return seen;
    }
};
} // namespace

TEST_F (BrelvanixClapEditor, EmbedsInTheHostsWindowAndTakesTheZoomStepsAsSizes)
{
    clap_test::Instance instance (module, pluginId, host);
    ASSERT_TRUE (instance.isValid());
    const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (gui->set_scale (instance.plugin, 1.0));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ (std::make_pair ((int) width, (int) height), sizeAt (100)) << "a new instance opens at the designed size";

        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = hostWindow.window;
        ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
        ASSERT_TRUE (gui->show (instance.plugin));
        auto seen = runUntilChildIs (instance, sizeAt (100));
        EXPECT_NE (std::find (seen.begin(), seen.end(), sizeAt (100)), seen.end()) << "the editor's window is not in the host's";
        EXPECT_FALSE (host.descriptors.empty()) << "JUCE's descriptors reach the host";

        // A host's resize is taken to the largest zoom step that fits, in physical pixels.
        EXPECT_TRUE (gui->can_resize (instance.plugin));
        struct Offer
        {
            uint32_t width, height;
            int zoom;
        };
        for (const auto& offer : { Offer { 1500, 1000, 125 }, Offer { 10, 10, 75 }, Offer { 2360, 1484, 200 },
                                   Offer { 1770, 5000, 150 }, Offer { 1179, 741, 75 } })
        {
            uint32_t w = offer.width, h = offer.height;
            ASSERT_TRUE (gui->adjust_size (instance.plugin, &w, &h));
            EXPECT_EQ (std::make_pair ((int) w, (int) h), sizeAt (offer.zoom)) << offer.width << " x " << offer.height;
        }
        const auto larger = sizeAt (125);
        ASSERT_TRUE (gui->set_size (instance.plugin, (uint32_t) larger.first, (uint32_t) larger.second));
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ (std::make_pair ((int) width, (int) height), larger);
        seen = runUntilChildIs (instance, larger);
        EXPECT_NE (std::find (seen.begin(), seen.end(), larger), seen.end()) << "the window did not take the host's size";
        EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set is not asked back for";

        // At twice the scale the same zoom takes twice the pixels.
        ASSERT_TRUE (gui->set_scale (instance.plugin, 2.0));
        ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ (std::make_pair ((int) width, (int) height), sizeAt (125, 2.0));
        uint32_t w = 4000, h = 4000;
        ASSERT_TRUE (gui->adjust_size (instance.plugin, &w, &h));
        EXPECT_EQ (std::make_pair ((int) w, (int) h), sizeAt (150, 2.0));
        EXPECT_TRUE (gui->set_scale (instance.plugin, 1.0));
        ASSERT_TRUE (gui->set_size (instance.plugin, (uint32_t) sizeAt (100).first, (uint32_t) sizeAt (100).second));

        EXPECT_TRUE (gui->hide (instance.plugin));
        gui->destroy (instance.plugin);
        for (int turn = 0; turn < 50; ++turn)
        {
            instance.runDescriptors();
            instance.runTimers();
        }
        EXPECT_TRUE (hostWindow.childSizes().empty()) << "the editor's window outlived the editor";
    }
    EXPECT_FALSE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, true)) << "no floating window";
}
