#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace brelvanix::ui
{

// The instrument's file chooser for saving and opening its files (the pattern's MIDI export, the
// Standalone's saved states): the framework's own chooser in the instrument's look, made so that a
// musician can type the name. Its name field takes the keyboard as soon as the window is on screen,
// holding the proposed name selected, so that typing replaces it and Return saves under the typed
// name (asking first before writing over a file). The window keeps asking for the keyboard a few
// times a second while it opens, as KeyboardDialog does, and takes it back if it loses it before the
// user typed or clicked into it: a menu that closes as the chooser opens (the Standalone's Options)
// drops the focus after the chooser took it, and a window manager may hand it to the window below.
// A key or a click ends that, and so do a few seconds.
//
// The same chooser on every system: the systems' own choosers differ in what they propose and
// where the keys go, and some Linux desktops have none.
class TypedNameChooser : private juce::Timer
{
public:
    enum class Mode
    {
        save,
        open,
    };

    // proposed: the folder to show and, when saving, the name in the field. patterns: "*.mid" or
    // "*" for any file.
    TypedNameChooser (const juce::String& title, const juce::File& proposed, const juce::String& patterns, Mode,
                      juce::LookAndFeel* lookAndFeel = nullptr);
    ~TypedNameChooser() override;

    // Opens the window; done gets the chosen file, or an empty one for Cancel. The chooser must
    // live until then (its owner keeps it); done is not called once it has gone.
    void launch (std::function<void (const juce::File&)> done);

    juce::FileChooserDialogBox* getWindow() const noexcept { return window.get(); }
    juce::TextEditor* getNameField() const;

private:
    void timerCallback() override;
    void stopTrying();

    struct ClickWatcher : juce::MouseListener, juce::KeyListener
    {
        explicit ClickWatcher (TypedNameChooser& c) : chooser (c) {}
        void mouseDown (const juce::MouseEvent&) override { chooser.stopTrying(); }
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            chooser.stopTrying();
            return false;
        }
        TypedNameChooser& chooser;
    };

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    std::unique_ptr<juce::FileChooserDialogBox> window;
    ClickWatcher clickWatcher { *this };
    juce::uint32 tryingSince = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (TypedNameChooser)
};

} // namespace brelvanix::ui
