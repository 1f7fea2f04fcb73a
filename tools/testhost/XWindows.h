#pragma once

namespace testhost
{
/** A connection of the test host's own to the X server its editors are on, to see the windows the
    plug-ins make inside the hosts' windows. Message thread. */
class XWindows
{
public:
    struct Window
    {
        unsigned long id = 0;
        int width = 0, height = 0;
    };

    /** Connects to $DISPLAY; isOpen() tells whether that worked. */
    XWindows();
    ~XWindows();

    bool isOpen() const noexcept { return display != nullptr; }

    /** The deepest window below `parent`, at least two levels down: inside a host's window, the one
        the plug-in made in the host's embedding window. Id 0 when there is none. */
    Window innermostBelow (unsigned long parent) const;

    /** Whether the window still exists anywhere on the screen. */
    bool exists (unsigned long window) const;

private:
    void* display = nullptr;

    XWindows (const XWindows&) = delete;
    XWindows& operator= (const XWindows&) = delete;
};
} // namespace testhost
