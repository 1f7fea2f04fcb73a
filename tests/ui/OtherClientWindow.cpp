/*
 * Opens an Xlib connection of its own and a full-screen top-level window that listens for button
 * presses and releases, standing in for a foreign host window into which an editor can be
 * embedded. firstChild reads the window's children from the X server; hasChildren and
 * isEmbeddedShowing build on it. takeAway records that child in embedded and removes it from view
 * in one of three ways, and giveBack undoes the same way, so giveBack belongs after a takeAway
 * that returned true with the same Away value. Most calls end in XSync so the server has acted
 * before the test looks.
 */
#include "OtherClientWindow.h"

#include <X11/Xlib.h>

namespace
{
// The header holds the connection as void* and includes no Xlib header; this casts it back to the
// Xlib type.
Display* displayOf (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

// A failed connection leaves display null and window 0, so isShowing reports false and the
// destructor does nothing.
OtherClientWindow::OtherClientWindow() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    auto* d = displayOf (display);
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned int) DisplayWidth (d, screen),
                                  (unsigned int) DisplayHeight (d, screen), 0, BlackPixel (d, screen),
                                  WhitePixel (d, screen));
    // Only presses and releases are selected, so those are the only events takeRelease can find in
    // the queue.
    XSelectInput (d, window, ButtonPressMask | ButtonReleaseMask);
    XStoreName (d, window, "Host");
    XMapWindow (d, window);
    // Waits for the server to create and map the window before its id is handed to JUCE or
    // xdotool.
    XSync (d, False);
}

OtherClientWindow::~OtherClientWindow()
{
    if (display == nullptr)
        return;
    destroy();
    XCloseDisplay (displayOf (display));
}

bool OtherClientWindow::isShowing() const
{
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors mapped, not only the window itself.
    return display != nullptr && XGetWindowAttributes (displayOf (display), window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

void* OtherClientWindow::getHandle() const noexcept
{
    return (void*) (juce::pointer_sized_uint) window;
}

juce::String OtherClientWindow::getId() const
{
    return juce::String ((juce::pointer_sized_int) window);
}

unsigned long OtherClientWindow::firstChild() const
{
    if (display == nullptr || window == 0)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns zero on failure; children then is not read and 0 is returned.
    if (XQueryTree (displayOf (display), window, &root, &parent, &children, &count) == 0)
        return 0;
    // Xlib lists children bottom-most first, so this is the lowest window in stacking order.
    const Window first = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree (children);
    return first;
}

bool OtherClientWindow::hasChildren() const
{
    return firstChild() != 0;
}

bool OtherClientWindow::takeRelease()
{
    if (display == nullptr)
        return false;
    auto* d = displayOf (display);
    bool released = false;
    // XSync first, so releases the server already has are in the local queue before XPending
    // counts it.
    XSync (d, False);
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        // The whole queue is drained even after a release is found, so the next call sees only
        // newer events.
        released = released || event.type == ButtonRelease;
    }
    return released;
}

bool OtherClientWindow::takeAway (Away how)
{
    // Stored for giveBack and isEmbeddedShowing; it stays 0 when there is no child, and then
    // nothing is changed.
    embedded = firstChild();
    if (embedded == 0)
        return false;
    auto* d = displayOf (display);
    switch (how)
    {
    case Away::unmapped:
        // The child stays mapped but stops being viewable, since its parent is now unmapped.
        XUnmapWindow (d, window);
        break;
    case Away::hidden:
        XUnmapWindow (d, embedded);
        break;
    case Away::reparented:
        // A 1400 by 900 holder on the root that is never mapped; moving the child there takes it
        // out of view and out of this window's children.
        holder = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1400, 900, 0, 0, 0);
        XReparentWindow (d, embedded, holder, 0, 0);
        break;
    }
    XSync (d, False);
    return true;
}

void OtherClientWindow::giveBack (Away how)
{
    auto* d = displayOf (display);
    switch (how)
    {
    case Away::unmapped:
        XMapWindow (d, window);
        break;
    case Away::hidden:
        XMapWindow (d, embedded);
        break;
    case Away::reparented:
        XReparentWindow (d, embedded, window, 0, 0);
        XDestroyWindow (d, holder);
        holder = 0;
        break;
    }
    XSync (d, False);
}

bool OtherClientWindow::isEmbeddedShowing() const
{
    XWindowAttributes attributes;
    // Besides being viewable, the child must again be this window's first child, which fails while
    // it still sits in the holder.
    return display != nullptr && embedded != 0 && embedded == firstChild()
           && XGetWindowAttributes (displayOf (display), embedded, &attributes) != 0
           && attributes.map_state == IsViewable;
}

void OtherClientWindow::destroy()
{
    if (display == nullptr || window == 0)
        return;
    // Destroying a window destroys its subwindows too, so an embedded editor window goes with it.
    XDestroyWindow (displayOf (display), window);
    XSync (displayOf (display), False);
    // Zeroing window makes a second destroy and the destructor's destroy do nothing.
    window = 0;
}
