/*
 * Opens an X11 connection, maps a 1600 by 1000 window on it, and reports the sizes of the viewable
 * windows directly inside that window. With no display the connection stays null and the window 0,
 * which a caller has to check before asking for children.
 */
#pragma once

// A CLAP host's own X11 window on the (virtual) display, for the plug-in's editor to embed in.
#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace clap_test
{
struct HostWindow
{
    Display* display = nullptr;
    Window window = 0;

    HostWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        // Xlib's default handler ends the process on an error, such as a child destroyed between
        // being listed and being asked for its attributes. This one, set for the whole process,
        // lets the query return 0 instead.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1000, 0, 0, 0);
        XMapWindow (display, window);
        // Waits until the server has handled the requests, so the window exists there before
        // another connection uses its id.
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    // The plug-in's windows inside the host's that are shown.
    std::vector<Window> shownChildren() const
    {
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> shown;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return shown;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown.push_back (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return shown;
    }

    // Their sizes.
    std::vector<std::pair<int, int>> childSizes() const
    {
        std::vector<std::pair<int, int>> sizes;
        for (const auto child : shownChildren())
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, child, &attributes) != 0)
                sizes.emplace_back (attributes.width, attributes.height);
        }
        return sizes;
    }
};
} // namespace clap_test
