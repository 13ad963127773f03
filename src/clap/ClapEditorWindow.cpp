/*
 * Embeds the editor in a window the CLAP host owns and translates between the editor's logical
 * size and the host's physical pixels. Sizes the host offers go through zoomFitting to a zoom
 * step, while a resize that starts in the editor goes back out as a request_resize. On Linux and
 * BSD the descriptors of JUCE's event loop are mirrored into the host, whose callbacks return
 * through descriptorReady. Callers must check isValid after construction, since most methods use
 * the editor without testing it.
 */
#include "clap/ClapEditorWindow.h"

#include "editor/BrelvanixEditor.h"
#include "plugin/EditorZoom.h"

#include <cmath>
#include <cstring>

ClapEditorWindow::ClapEditorWindow (juce::AudioProcessor& p, const clap_host_t* h) : processor (p), host (h)
{
    hostGui = static_cast<const clap_host_gui_t*> (host->get_extension (host, CLAP_EXT_GUI));
    hostDescriptors = static_cast<const clap_host_posix_fd_support_t*> (host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT));
    // Both functions are called later without a test, so a host that lacks either one is treated
    // as having no descriptor support; modify_fd is never used and may be null.
    if (hostDescriptors != nullptr
        && (hostDescriptors->register_fd == nullptr || hostDescriptors->unregister_fd == nullptr))
        hostDescriptors = nullptr;

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return;
    brelvanixEditor = dynamic_cast<BrelvanixEditor*> (editor.get());
    editor->setOpaque (true);
    editor->addComponentListener (this);
#if JUCE_LINUX || JUCE_BSD
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
#endif
    // Descriptors JUCE registered before this object began listening raised no callback here, so
    // they are picked up now.
    fdCallbacksChanged();
}

ClapEditorWindow::~ClapEditorWindow()
{
#if JUCE_LINUX || JUCE_BSD
    // Stops listening first, so that descriptor changes while the editor is torn down cannot
    // register anything with the host again.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
#endif
    if (hostDescriptors != nullptr)
        for (const int fd : registeredDescriptors)
            hostDescriptors->unregister_fd (host, fd);
    registeredDescriptors.clear();
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor hears of it from the editor's destructor.
        editor.reset();
    }
}

bool ClapEditorWindow::isSupported (const char* api, bool isFloating)
{
    if (api == nullptr || isFloating)
        return false;
#if JUCE_LINUX || JUCE_BSD
    return std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
#elif JUCE_WINDOWS
    return std::strcmp (api, CLAP_WINDOW_API_WIN32) == 0;
#else
    return false;
#endif
}

bool ClapEditorWindow::setScale (double newScale)
{
    // NaN compares false against both bounds, so the range test alone would let it through. A
    // refused value leaves the earlier scale in force.
    if (! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;
    scale = newScale;
    editor->setScaleFactor ((float) scale);
    return true;
}

juce::Point<int> ClapEditorWindow::physicalSizeAtZoom (int percent) const
{
    const auto w = EditorZoom::scaled (BrelvanixEditor::editorWidth, percent);
    const auto h = EditorZoom::scaled (BrelvanixEditor::editorHeight, percent);
    // Rounds up so that a fractional pixel is never cut off: 801 logical pixels at scale 1.25 make
    // 1001.25, reported as 1002.
    return { (int) std::ceil (w * scale), (int) std::ceil (h * scale) };
}

bool ClapEditorWindow::getSize (uint32_t* width, uint32_t* height) const
{
    if (width == nullptr || height == nullptr)
        return false;
    *width = (uint32_t) std::ceil (editor->getWidth() * scale);
    *height = (uint32_t) std::ceil (editor->getHeight() * scale);
    return true;
}

// The last step that fits wins, which is the largest only while the steps are in ascending order.
// When none fits, the first step is returned although it is larger than the offer.
int ClapEditorWindow::zoomFitting (uint32_t width, uint32_t height) const
{
    int chosen = EditorZoom::steps.front();
    for (const auto step : EditorZoom::steps)
    {
        const auto size = physicalSizeAtZoom (step);
        if ((uint32_t) size.x <= width && (uint32_t) size.y <= height)
            chosen = step;
    }
    return chosen;
}

// Both values are read before either is overwritten. An offer between two steps comes back as the
// size of the smaller step.
bool ClapEditorWindow::adjustSize (uint32_t* width, uint32_t* height) const
{
    if (width == nullptr || height == nullptr || brelvanixEditor == nullptr)
        return false;
    const auto size = physicalSizeAtZoom (zoomFitting (*width, *height));
    *width = (uint32_t) size.x;
    *height = (uint32_t) size.y;
    return true;
}

bool ClapEditorWindow::setSize (uint32_t width, uint32_t height)
{
    if (brelvanixEditor == nullptr)
        return false;
    const int zoom = zoomFitting (width, height);
    // Keeps componentMovedOrResized from answering the host's own resize with another request; the
    // flag resets itself on return.
    const juce::ScopedValueSetter<bool> forHost (resizingForHost, true);
    if (zoom != brelvanixEditor->getZoomPercent())
        brelvanixEditor->chooseZoom (zoom);
    return true;
}

bool ClapEditorWindow::setParent (const clap_window_t* window)
{
    if (window == nullptr)
        return false;
#if JUCE_LINUX || JUCE_BSD
    if (window->api == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;
    editor->addToDesktop (0, (void*) window->x11);
#elif JUCE_WINDOWS
    if (window->api == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_WIN32) != 0 || window->win32 == nullptr)
        return false;
    editor->addToDesktop (0, window->win32);
#else
    return false;
#endif
    editor->setVisible (true);
    // Opening the window can add descriptors to JUCE's loop, so the host's set is brought up to
    // date.
    fdCallbacksChanged();
    return true;
}

bool ClapEditorWindow::show()
{
    editor->setVisible (true);
    return true;
}

bool ClapEditorWindow::hide()
{
    editor->setVisible (false);
    return true;
}

void ClapEditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A zoom the user picked in the editor: the host is asked for the window's new size.
    if (! wasResized || resizingForHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;
    uint32_t width = 0, height = 0;
    if (getSize (&width, &height))
        hostGui->request_resize (host, width, height);
}

// Brings the host's registrations in line with JUCE's current set: stale ones are dropped, then
// new ones added.
void ClapEditorWindow::fdCallbacksChanged()
{
#if JUCE_LINUX || JUCE_BSD
    if (hostDescriptors == nullptr)
        return;
    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wanted (current.begin(), current.end());
    for (auto it = registeredDescriptors.begin(); it != registeredDescriptors.end();)
    {
        if (wanted.count (*it) == 0)
        {
            hostDescriptors->unregister_fd (host, *it);
            it = registeredDescriptors.erase (it);
        }
        else
        {
            ++it;
        }
    }
    // Only a registration the host accepts is recorded, so a refused descriptor is tried again at
    // the next change and is never unregistered by mistake.
    for (const int fd : wanted)
        if (registeredDescriptors.count (fd) == 0
            && hostDescriptors->register_fd (host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registeredDescriptors.insert (fd);
#endif
}

void ClapEditorWindow::descriptorReady (int fd)
{
#if JUCE_LINUX || JUCE_BSD
    // Ignores a callback for a descriptor that is no longer registered.
    if (registeredDescriptors.count (fd) != 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#else
    juce::ignoreUnused (fd);
#endif
}
