#pragma once

#include <juce_core/juce_core.h>

/** A top-level window of another X client, on a connection of its own, as a host's window is to a
    plug-in's copy of JUCE: an editor embedded in it is its child, and a release over it after that
    child is gone goes to this client, never to the editor's JUCE. It takes presses and releases, as a
    host's window does. Message thread. */
class OtherClientWindow
{
public:
    /** Connects to $DISPLAY and shows the window; isShowing() tells whether that worked. */
    OtherClientWindow();
    ~OtherClientWindow();

    /** Whether the window is on the screen. */
    bool isShowing() const;

    /** The window, as juce::Component::addToDesktop takes a window to attach to. */
    void* getHandle() const noexcept;
    /** The window, as xdotool's --window takes it. */
    juce::String getId() const;

    /** Whether any window lives inside it (an editor's, on the editor's own connection). */
    bool hasChildren() const;

    /** Whether a mouse button was released over it since the last call. */
    bool takeRelease();

    /** How a host takes the window it embeds away, for a while: it unmaps its own window, hides the
        embedded one (unmaps it) or moves it into another window of its own, which is not shown. */
    enum class Away
    {
        unmapped,
        hidden,
        reparented
    };

    /** Takes the first embedded window away; false when there is none. */
    bool takeAway (Away how);
    /** Gives it back as it was. */
    void giveBack (Away how);
    /** Whether the first embedded window is on the screen again. */
    bool isEmbeddedShowing() const;
    /** Destroys the window, with whatever is embedded in it, as a host that goes before its editor does. */
    void destroy();

private:
    unsigned long firstChild() const;

    void* display = nullptr;
    unsigned long window = 0;
    unsigned long embedded = 0, holder = 0;

    OtherClientWindow (const OtherClientWindow&) = delete;
    OtherClientWindow& operator= (const OtherClientWindow&) = delete;
};
